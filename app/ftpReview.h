#pragma once
// The look at a report before it is sent: the user may open it in a text editor of their
// choice (the settings' TextEditorPath) and then still decide not to send it.

#include <wx/string.h>

class wxWindow;

// False when the user decided against sending after the review.
bool ReviewBeforeSend(wxWindow* parent, const wxString& filePath);

// Runs `program` with `filePath` as its one argument, without a shell, and waits for it to
// end. The exit code, or -1 when it could not be started.
long RunEditor(const wxString& program, const wxString& filePath);
