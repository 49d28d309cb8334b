/*
 * Maps numbered profiles to subgroups of the settings store and turns their port and timeout texts
 * into numbers. The texts are stored as typed and checked only by the parsing functions. The group
 * count doubles as the profile count, so Delete has to close the gap it makes. The current profile
 * is a separate copy in memory that the store functions never touch.
 */
#include "db/kcProfile.h"

#include "db/kcDatabase.h"

#include <wx/config.h>

#include <climits>

namespace profiles {
namespace {
kcProfile g_current;

wxString Key(unsigned number, const char* name)
{
    // The key is relative, 2 and "Host" giving "2/Host", so the store's path must already be
    // kGroup.
    return wxString::Format("%u/%s", number, name);
}

wxString ReadKey(wxConfigBase& store, unsigned number, const char* name)
{
    wxString value;
    store.Read(Key(number, name), &value);
    return value;
}
}  // namespace

unsigned Count(wxConfigBase& store)
{
    store.SetPath(kGroup);
    return static_cast<unsigned>(store.GetNumberOfGroups());
}

kcProfile Read(wxConfigBase& store, unsigned number)
{
    store.SetPath(kGroup);
    kcProfile p;
    // Reading a key of a missing group would create the group in the file-based store,
    // and with it a phantom profile.
    if (!store.HasGroup(wxString::Format("%u", number)))
        return p;
    p.title = ReadKey(store, number, "Title");
    p.host = ReadKey(store, number, "Host");
    p.port = ReadKey(store, number, "Port");
    p.database = ReadKey(store, number, "Database");
    p.user = ReadKey(store, number, "User");
    p.pass = ReadKey(store, number, "Pass");
    p.timeout = ReadKey(store, number, "Timeout");
    return p;
}

void Write(wxConfigBase& store, unsigned number, const kcProfile& p)
{
    store.SetPath(kGroup);
    store.Write(Key(number, "Title"), p.title);
    store.Write(Key(number, "Host"), p.host);
    store.Write(Key(number, "Database"), p.database);
    store.Write(Key(number, "User"), p.user);
    store.Write(Key(number, "Pass"), p.pass);
    store.Write(Key(number, "Port"), p.port);
    store.Write(Key(number, "Timeout"), p.timeout);
    store.Flush();
}

void Delete(wxConfigBase& store, unsigned number)
{
    // Counted before the deletion, since the loop needs the old upper end; Count also sets the
    // path that the relative group names depend on.
    const unsigned count = Count(store);
    store.DeleteGroup(wxString::Format("%u", number));
    // Goes upwards because a rename needs its target name free: of 0 to 3 with 1 deleted, 2
    // becomes 1, then 3 becomes 2.
    for (unsigned i = number + 1; i < count; ++i)
        store.RenameGroup(wxString::Format("%u", i), wxString::Format("%u", i - 1));
    store.Flush();
}

unsigned ParsePort(const wxString& text)
{
    if (text.empty() || text.length() > 10)
        return 0;
    unsigned long value = 0;
    // Nothing is trimmed here, unlike the timeout: "3306" gives 3306, but "3306 " gives 0.
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value > UINT_MAX ? 0 : static_cast<unsigned>(value);
}

bool IsTimeoutText(const wxString& text)
{
    // Trim changes the string in place, so it works on a copy.
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    if (trimmed.length() > kMaxTimeoutDigits)
        return false;
    for (wxUniChar c : trimmed)
        if (c < '0' || c > '9')
            return false;
    return true;
}

unsigned ParseTimeout(const wxString& text)
{
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    // Empty text passes IsTimeoutText and is tested apart, or it would come out as 0, no limit. So
    // " 30 " gives 30, "0" gives 0 and "30s" the default. With at most nine digits the sum below
    // cannot overflow.
    if (trimmed.empty() || !IsTimeoutText(trimmed))
        return kcDatabase::kDefaultTimeoutSeconds;
    unsigned long value = 0;
    for (wxUniChar c : trimmed)
        value = value * 10 + (c - '0');
    return static_cast<unsigned>(value);
}

const kcProfile& Current() { return g_current; }

void SetCurrent(const kcProfile& profile) { g_current = profile; }
}  // namespace profiles
