#pragma once
// The current user record. Nobody signs in separately: a user counts as signed in once a
// connection made with a chosen profile works.

#include <wx/font.h>

#include <iosfwd>

class KAVOUser {
public:
    // A signed-out record.
    KAVOUser() = default;
    // A signed-in record with the font pages are shown in.
    explicit KAVOUser(const wxFont& font) : m_signedIn(true), m_font(font) {}

    bool IsSignedIn() const { return m_signedIn; }
    void SignOut() { m_signedIn = false; }
    const wxFont& GetFont() const { return m_font; }

    // The one record of the process, or null before the first command; the main frame
    // deletes it.
    static KAVOUser* Current();
    // Installs `user` as the current record and deletes the previous one.
    static void SetCurrent(KAVOUser* user);

    void Dump(std::ostream& out) const;

private:
    bool m_signedIn = false;
    wxFont m_font;
};
