/*
 * Tries the stored path first, then alternates between asking and testing; only a path that came
 * from an answer is saved.
 */
#include "db/programPath.h"

#include "db/settings.h"

namespace programPath {

wxString Locate(wxConfigBase& store, const wxString& key, const Usable& usable, const Ask& ask)
{
    wxString path = settings::ReadRoot(store, key);
    bool asked = false;
    while (!usable(path)) {
        if (!ask(path))
            return wxString();
        asked = true;
    }
    if (asked)
        settings::WriteRoot(store, key, path);
    return path;
}

}  // namespace programPath
