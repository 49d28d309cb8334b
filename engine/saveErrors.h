#pragma once
// How a report that could not be saved is told: the "Error Saving Report" box in windows;
// in a batch run one line that also names the file and the system's reason.

#include <wx/string.h>

class krOutputFile;
class wxWindow;

namespace saveErrors {
extern const char* const kCaption;      // "Error Saving Report"
extern const char* const kCannotOpen;   // "Could not open file.  Report not saved"
extern const char* const kCannotWrite;  // "Could not write file.  Report not saved"

// `path` and `reason` (either may be empty) go only into the batch run's line.
void Show(const wxString& message, const wxString& path, const wxString& reason,
          wxWindow* parent);
// Puts the file in place when the run went well (`runOk`); otherwise gives it up and leaves
// the telling to whatever failed. A file that cannot be completed is shown as kCannotWrite.
bool Finish(krOutputFile& file, bool runOk, wxWindow* parent);
}  // namespace saveErrors
