#include "app/batchProfile.h"

#include <wx/config.h>

namespace {
const char* const kProfilesGroup = "/Databases";

wxString ReadKey(wxConfigBase& store, unsigned number, const char* key)
{
    wxString value;
    store.Read(wxString::Format("%u/%s", number, key), &value);
    return value;
}
}  // namespace

unsigned ProfilePort(const wxString& text)
{
    if (text.empty() || text.length() > 10)
        return 0;
    unsigned long long value = 0;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(c.GetValue() - '0');
    }
    return value > 0xFFFFFFFFull ? 0 : static_cast<unsigned>(value);
}

bool FindProfileByTitle(wxConfigBase& store, const wxString& title, BatchProfile* profile)
{
    store.SetPath(kProfilesGroup);
    const unsigned count = static_cast<unsigned>(store.GetNumberOfGroups());
    for (unsigned n = 0; n < count; ++n) {
        if (ReadKey(store, n, "Title") != title)
            continue;
        profile->number = n;
        profile->title = title;
        profile->host = ReadKey(store, n, "Host");
        profile->port = ReadKey(store, n, "Port");
        profile->database = ReadKey(store, n, "Database");
        profile->user = ReadKey(store, n, "User");
        profile->pass = ReadKey(store, n, "Pass");
        return true;
    }
    return false;
}
