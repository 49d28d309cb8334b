#include "app/krWindowedHost.h"

#include "app/ftpReview.h"
#include "app/printJobs.h"
#include "tools/KAVOChooser.h"
#include "tools/progressDialog.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/cmndata.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/progdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {
const char* const kPrintingCaption = "Printing";
const char* const kPrintingProblem =
    "There was a problem printing.\nPerhaps your current printer is not set correctly?";
const char* const kPrintingCancelled = "You canceled printing";

// Questions during a send stand over its progress dialog when one is open.
wxWindow* DialogParent(wxWindow* fallback)
{
    if (wxProgressDialog* current = kcProgressDialog::Current())
        return current;
    return fallback;
}
}  // namespace

bool krWindowedHost::AskDate(wxWindow* parent, const krParameterQuestion& question,
                             wxDateTime& date)
{
    wxDialog dialog(parent, wxID_ANY, "Parameter", wxDefaultPosition, wxDefaultSize,
                    wxCAPTION | wxSYSTEM_MENU);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, question.prompt));
    auto* calendar = new wxCalendarCtrl(&dialog, wxID_ANY, wxDateTime::Today(), wxDefaultPosition,
                                        wxDefaultSize, wxCAL_SHOW_HOLIDAYS | wxWANTS_CHARS,
                                        "CalendarCtrl");
    sizer->Add(calendar, 1, wxEXPAND | wxALL, 5);
    sizer->Add(new wxButton(&dialog, wxID_OK, "&Ok"), 0, wxALIGN_CENTER | wxALL, 5);
    sizer->Add(new wxButton(&dialog, wxID_CANCEL, "&Cancel"), 0, wxALIGN_CENTER | wxALL, 5);
    dialog.SetSizerAndFit(sizer);
    dialog.Centre();
    calendar->SetFocus();
    if (dialog.ShowModal() != wxID_OK)
        return false;
    date = calendar->GetDate();
    return true;
}

bool krWindowedHost::AskNumber(wxWindow* parent, const krParameterQuestion& question,
                               long& value)
{
    value = wxGetNumberFromUser(question.prompt, "Value", "Caption", 0, 0, 999999, parent);
    return value >= 0;
}

krAnswer krWindowedHost::ChooseQuickPick(wxWindow* parent, kcDatabase& db,
                                         const krParameterQuestion& question, unsigned& rowId)
{
    KAVOChooser chooser(&db, parent, -1, wxCAPTION | wxSYSTEM_MENU);
    if (question.quickPickClass.empty()) {
        wxLogMessage("UNKNOWN QUICKPICK CLASS");
        return krAnswer::kNone;
    }
    chooser.LoadClass(question.quickPickClass);
    chooser.SetTitle(question.prompt);
    rowId = chooser.Choose(false, "", true);
    return rowId == 0 ? krAnswer::kCancelled : krAnswer::kGiven;
}

void krWindowedHost::ShowPage(wxWindow* parent, const wxBitmap& page)
{
    const int w = page.IsOk() ? page.GetWidth() : 0;
    const int h = page.IsOk() ? page.GetHeight() : 0;
    wxDialog dialog(parent, wxID_ANY, "Report Viewer", wxDefaultPosition, wxDefaultSize,
                    wxCAPTION | wxSYSTEM_MENU);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* close = new wxButton(&dialog, wxID_OK, "&Close");
    sizer->Add(close, 0, wxALIGN_CENTER | wxALL, 5);
    auto* scroller = new wxScrolledWindow(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxHSCROLL | wxVSCROLL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(new wxStaticBitmap(scroller, wxID_ANY, page.IsOk() ? page : wxNullBitmap));
    scroller->SetSizer(inner);
    scroller->SetScrollbars(1, 1, w, h);
    sizer->Add(scroller, 1, wxEXPAND | wxALL, 5);
    dialog.SetSizerAndFit(sizer);
    if (parent)
        dialog.SetSize(parent->GetSize());
    dialog.Centre(wxBOTH);
    close->SetFocus();
    dialog.ShowModal();
}

void krWindowedHost::PrintPage(wxWindow* parent, wxPrintout& printout, const wxPrintData& data)
{
    if (!printing::PrintServerHasPrinters()) {
        wxMessageBox(kPrintingProblem, kPrintingCaption, wxOK);
        return;
    }
    wxPageSetupDialogData setup(printing::NamingCopy(data));
    setup.SetMarginTopLeft(wxPoint(0, 0));
    setup.SetMarginBottomRight(wxPoint(0, 0));
    wxPrintDialogData dialogData(setup.GetPrintData());
    wxPrinter printer(&dialogData);
    printing::NameNextJob(printout.GetTitle());
    const bool printed = printer.Print(parent, &printout, false);
    printing::NameNextJob(wxString());
    if (!printed) {
        if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
            wxMessageBox(kPrintingProblem, kPrintingCaption, wxOK);
        else
            wxMessageBox(kPrintingCancelled, kPrintingCaption, wxOK);
    }
}

bool krWindowedHost::ChoosePageSetup(wxWindow* parent, wxPrintData& data)
{
    wxPageSetupDialogData setup(data);
    setup.EnableMargins(false);
    wxPageSetupDialog dialog(parent, &setup);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxPageSetupDialogData& chosen = dialog.GetPageSetupDialogData();
    chosen.SetMarginTopLeft(wxPoint(0, 0));
    chosen.SetMarginBottomRight(wxPoint(0, 0));
    data = chosen.GetPrintData();
    return true;
}

bool krWindowedHost::ConfirmSend(wxWindow* parent, const wxString& filePath)
{
    return ReviewBeforeSend(parent, filePath);
}

bool krWindowedHost::AbandonOffline(wxWindow* parent)
{
    return wxMessageBox("Unable to connect to the internet.  Abort Report ?", "Can't Connect",
                        wxYES_NO, parent) == wxYES;
}

bool krWindowedHost::RetryConnect(wxWindow* parent)
{
    return wxMessageBox("Would you like to try to retry ?", "Connection Error", wxYES_NO,
                        DialogParent(parent)) == wxYES;
}

void krWindowedHost::ShowSendError(wxWindow* parent, const wxString& message,
                                   const wxString& caption)
{
    wxMessageBox(message, caption, wxOK, DialogParent(parent));
}

void krWindowedHost::ShowError(wxWindow* parent, const wxString& message,
                               const wxString& caption, const wxString&, const wxString&)
{
    // The box says what happened; the file is the one the user just chose.
    wxMessageBox(message, caption, wxOK | wxICON_ERROR, parent);
}

std::unique_ptr<kcProgress> krWindowedHost::MakeProgress(wxWindow* parent, const wxString& title,
                                                         const wxString& message, int maximum)
{
    kcProgressLook look;
    look.title = title;
    look.message = message;
    look.maximum = maximum;
    look.parent = parent;
    look.style = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE;
    look.stacked = true;
    return std::make_unique<kcProgressDialog>(look);
}
