#pragma once
// How a report that could not be saved is told: through the run's host, under the caption
// "Error Saving Report" (a box in windows; in a batch run one line that also names the file
// and the system's reason).

#include <wx/string.h>

class krOutputFile;
class krRunHost;
class wxWindow;

namespace saveErrors {
extern const char* const kCaption;      // "Error Saving Report"
extern const char* const kCannotOpen;   // "Could not open file.  Report not saved"
extern const char* const kCannotWrite;  // "Could not write file.  Report not saved"

// Puts the file in place when the run went well (`runOk`); otherwise gives it up and leaves
// the telling to whatever failed. A file that cannot be completed is shown as kCannotWrite.
bool Finish(krRunHost& host, krOutputFile& file, bool runOk, wxWindow* parent);
}  // namespace saveErrors
