#include "app/ftpReview.h"

#include "app/myConfig.h"
#include "engine/krRunHost.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {
const char* const kEditorKey = "TextEditorPath";

// The path of an editor that exists, or whatever the user left when they gave up looking.
wxString LocateEditor(wxWindow* parent)
{
    wxString path = myConfig::Get()->ReadRoot(kEditorKey);
    while (!wxFileName::FileExists(path)) {
        if (wxMessageBox(_("Please locate the text editor program"), _("Not Found"),
                         wxOK | wxCANCEL, parent) != wxOK)
            break;
        path = wxFileSelector(_("What program would you like to use to review the file ?"),
                              "/usr/bin", wxEmptyString, wxEmptyString, "Executable|*",
                              wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent);
    }
    myConfig::Get()->WriteRoot(kEditorKey, path);
    return path;
}
}  // namespace

long RunEditor(const wxString& program, const wxString& filePath)
{
    // Passed as separate arguments, so blanks or quotes in either path need no quoting and
    // cannot turn into further arguments or commands.
    const wxScopedCharBuffer programBytes = program.fn_str();
    const wxScopedCharBuffer fileBytes = filePath.fn_str();
    const char* argv[] = {programBytes.data(), fileBytes.data(), nullptr};
    return wxExecute(argv, wxEXEC_SYNC);
}

bool ReviewBeforeSend(wxWindow* parent, const wxString& filePath)
{
    if (wxMessageBox(wxGetTranslation(krRunHost::kReviewQuestion), _("Review Data"), wxYES_NO,
                     parent) != wxYES)
        return true;
    RunEditor(LocateEditor(parent), filePath);
    return wxMessageBox(_("After reviewing the data, would you still like to send ?"),
                        _("Confirm Send"), wxYES_NO, parent) == wxYES;
}
