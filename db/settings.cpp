#include "db/settings.h"

#include <wx/config.h>

namespace settings {

wxString ReadRoot(wxConfigBase& store, const wxString& key)
{
    store.SetPath("/");
    wxString value;
    store.Read(key, &value);
    return value;
}

void WriteRoot(wxConfigBase& store, const wxString& key, const wxString& value)
{
    store.SetPath("/");
    store.Write(key, value);
    store.Flush();
}

}  // namespace settings
