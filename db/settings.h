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
