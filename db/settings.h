#pragma once
// Single values under the root of a settings store (tool paths and the like). The program's
// store is app/myConfig; the lower layers are handed it as the toolkit's wxConfigBase.

#include <wx/string.h>

class wxConfigBase;

namespace settings {
// Value of `key` under the root group, empty when absent.
wxString ReadRoot(wxConfigBase& store, const wxString& key);
// Writes and flushes at once, so that a crash later loses nothing.
void WriteRoot(wxConfigBase& store, const wxString& key, const wxString& value);
}  // namespace settings

namespace settings {
// Where a file dialog starts: the folder of the last file chosen (kept in the program's
// store), or the home folder.
wxString StartFolder();
// Keeps the folder of `path` for the next file dialog.
void RememberFolder(const wxString& path);
}  // namespace settings

namespace settings {
// How the report viewer last showed a page (its zoom, as the viewer writes it); empty when
// none was kept.
wxString ViewerZoom();
// Keeps it for the next viewer; false when the store could not be written.
bool RememberViewerZoom(const wxString& zoom);
}  // namespace settings
