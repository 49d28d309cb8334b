#pragma once
// Saved database profiles in the settings store: group "/Databases", one subgroup per profile
// numbered densely 0 .. count - 1, each with the text keys Title, Host, Port, Database, User,
// Pass and Timeout.

#include <wx/string.h>

class wxConfigBase;

struct kcProfile {
    wxString title;
    wxString host;
    wxString port;
    wxString database;
    wxString user;
    wxString pass;
    wxString timeout;  // seconds a statement may wait for the server; empty: the default
};

namespace profiles {
inline constexpr const char* kGroup = "/Databases";

// Each function sets the store's path to "/Databases" first and leaves it there.
unsigned Count(wxConfigBase& store);
// Absent keys read as empty text.
kcProfile Read(wxConfigBase& store, unsigned number);
void Write(wxConfigBase& store, unsigned number, const kcProfile& profile);
// Deletes profile `number` and moves the later ones down by one, then flushes.
void Delete(wxConfigBase& store, unsigned number);

// The port of a profile: its text as an unsigned decimal number, or 0 (the client library's
// default port) when the whole text is not one.
unsigned ParsePort(const wxString& text);

// The statement timeout of a profile in seconds: its text as an unsigned decimal number
// (0: no limit), or kcDatabase's default when the text is empty or not such a number.
unsigned ParseTimeout(const wxString& text);
// True for a Timeout text ParseTimeout takes as written: blanks around it aside, empty (the
// default) or a number of up to kMaxTimeoutDigits digits. Anything else would silently be
// the default.
inline constexpr unsigned kMaxTimeoutDigits = 9;
bool IsTimeoutText(const wxString& text);

// The values of the profile last passed to Connect, whether it connected or not; empty at
// first. Backup and restore build their command lines from these.
const kcProfile& Current();
void SetCurrent(const kcProfile& profile);
}  // namespace profiles
