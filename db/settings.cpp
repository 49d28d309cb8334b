/*
 * Reads and writes single text values at the root of a config store, and builds on that to keep
 * the last folder and the viewer's zoom. Those two use the global store through Get(false), which
 * gives null instead of creating one; reads then fall back to a default and writes are skipped.
 */
#include "db/settings.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace settings {

wxString ReadRoot(wxConfigBase& store, const wxString& key)
{
    // Relative keys resolve against the store's current group, which another caller may have
    // moved.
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

namespace settings {

namespace {
const char* const kLastFolderKey = "LastFolder";
}

wxString StartFolder()
{
    if (wxConfigBase* store = wxConfigBase::Get(false)) {
        const wxString folder = ReadRoot(*store, kLastFolderKey);
        if (!folder.empty() && wxFileName::DirExists(folder))
            return folder;
    }
    return wxGetHomeDir();
}

void RememberFolder(const wxString& path)
{
    wxConfigBase* store = wxConfigBase::Get(false);
    if (!store || path.empty())
        return;
    // "/data/r.pdf" keeps "/data"; a bare "r.pdf" has no folder, so the older value stays.
    const wxString folder = wxFileName(path).GetPath();
    if (!folder.empty())
        WriteRoot(*store, kLastFolderKey, folder);
}

}  // namespace settings

namespace settings {

namespace {
const char* const kViewerZoomKey = "Viewer/Zoom";
}

wxString ViewerZoom()
{
    wxConfigBase* store = wxConfigBase::Get(false);
    return store ? ReadRoot(*store, kViewerZoomKey) : wxString();
}

bool RememberViewerZoom(const wxString& zoom)
{
    wxConfigBase* store = wxConfigBase::Get(false);
    if (!store)
        return false;
    store->SetPath("/");
    return store->Write(kViewerZoomKey, zoom) && store->Flush();
}

}  // namespace settings
