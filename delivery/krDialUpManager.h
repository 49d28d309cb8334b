#pragma once
// Going online before a report is sent. The toolkit's own dial-up manager probes hosts on the
// internet to guess the state of the line; this program never contacts anything but the
// servers it is given, so it asks the platform instead. Linux has no dial-up networking of
// its own: the computer counts as always online, and nothing is ever dialled or hung up.

#include <wx/string.h>

#include <iosfwd>

class krDialUpManager {
public:
    virtual ~krDialUpManager() = default;

    virtual bool IsAlwaysOnline() const;
    virtual bool IsOnline() const;
    // Dials synchronously; true when the line is up afterwards.
    virtual bool Dial(const wxString& isp, const wxString& user, const wxString& password);
    virtual bool HangUp();

    void Dump(std::ostream& out) const;

    // The manager the outputs use: the one installed with Install, otherwise a process-wide
    // platform manager.
    static krDialUpManager& Get();
    // Makes `manager` the one Get returns (nullptr: back to the platform manager) and returns
    // the previous one. The caller keeps ownership.
    static krDialUpManager* Install(krDialUpManager* manager);
};
