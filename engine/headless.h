#pragma once
// Runs without a display (batch runs, console programs). The toolkit's GTK windows, dialogs,
// message boxes and progress dialogs cannot be made then: code that would open one asks
// IsHeadless() first and logs instead (wxLogError for what makes the run fail, wxLogWarning
// for what is only skipped); a batch run writes the log to stderr.

#include <wx/string.h>

class wxFont;
class wxWindow;

// True when the process has no GUI application object (a batch run, a console program).
bool IsHeadless();

// Makes the toolkit's stock font and cursors usable without a display. The system ones are
// looked up through GTK, which aborts the process when it has no display; everything that
// reaches for *wxNORMAL_FONT (a memory DC does, in its constructor) would take it down.
// Call once after the toolkit is initialised, before anything is drawn.
void StartHeadless();

// The font of text drawn in "the device's font" on devices that have none of their own
// (the PDF surface); the same face and size a memory DC starts with on the screen.
wxFont DeviceFont();

// The parts of a report output that need a person: a headless run logs this error and gives
// up instead of asking. `what` names what was missing, e.g. "a value for parameter \"from\"".
void HeadlessCannotAsk(const wxString& what);

// A message box with the error icon and an OK button; in a headless run the same text as an
// error in the log ("caption: message").
void ShowErrorBox(const wxString& message, const wxString& caption, wxWindow* parent);
