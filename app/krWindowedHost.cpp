#include "app/krWindowedHost.h"

#include "app/ftpReview.h"
#include "app/printJobs.h"
#include "db/kcBell.h"
#include "tools/KAVOChooser.h"
#include "tools/progressDialog.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/cmndata.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/progdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include <algorithm>

namespace {
const char* const kPrintingCaption = wxTRANSLATE("Printing");
const char* const kPrintingProblem =
    wxTRANSLATE("There was a problem printing.\n"
                "Perhaps your current printer is not set correctly?");
const char* const kPrintingCancelled = wxTRANSLATE("You canceled printing");

// Questions during a send stand over its progress dialog when one is open.
wxWindow* DialogParent(wxWindow* fallback)
{
    if (wxProgressDialog* current = kcProgressDialog::Current())
        return current;
    return fallback;
}

// The title of a parameter's question when it has no words of its own.
const char* const kParameterTitle = wxTRANSLATE("Parameter");

// Enter in a dialog whose focus is not on a button presses its default button (the
// calendar, which takes every key, would keep it).
void EnterPressesDefault(wxDialog& dialog)
{
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers() &&
            !dynamic_cast<wxButton*>(wxWindow::FindFocus())) {
            if (auto* button = dynamic_cast<wxButton*>(dialog.GetDefaultItem());
                button && button->IsEnabled()) {
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
                return;
            }
        }
        event.Skip();
    });
}

// A whole number from `min` to `max` in a text field: other characters are refused as they
// are typed, and a text that is still no such number (pasted, say) is named in a message on
// OK, which keeps the dialog open.
class WholeNumberValidator : public wxValidator {
public:
    WholeNumberValidator(long min, long max, long* value)
        : m_min(min), m_max(max), m_value(value)
    {
        Bind(wxEVT_CHAR, &WholeNumberValidator::OnChar, this);
    }
    WholeNumberValidator(const WholeNumberValidator& other)
        : WholeNumberValidator(other.m_min, other.m_max, other.m_value)
    {
    }
    wxObject* Clone() const override { return new WholeNumberValidator(*this); }

    bool Validate(wxWindow* parent) override
    {
        long value = 0;
        if (Parse(value))
            return true;
        wxMessageBox(wxString::Format(_("\"%s\" is not a whole number from %ld to %ld."),
                                      Text()->GetValue(), m_min, m_max),
                     wxGetTranslation(kParameterTitle), wxOK | wxICON_EXCLAMATION, parent);
        Text()->SetFocus();
        Text()->SelectAll();
        return false;
    }
    bool TransferToWindow() override
    {
        Text()->ChangeValue(wxString::Format("%ld", *m_value));
        // Typing replaces the value shown rather than adding to it.
        Text()->SelectAll();
        return true;
    }
    bool TransferFromWindow() override { return Parse(*m_value); }

private:
    wxTextCtrl* Text() const { return static_cast<wxTextCtrl*>(GetWindow()); }
    bool Parse(long& value) const
    {
        wxString text = Text()->GetValue();
        text.Trim(true).Trim(false);
        if (text.empty() || text.length() > 9)
            return false;
        for (wxUniChar c : text)
            if (c < '0' || c > '9')
                return false;
        long parsed = 0;
        if (!text.ToLong(&parsed) || parsed < m_min || parsed > m_max)
            return false;
        value = parsed;
        return true;
    }
    void OnChar(wxKeyEvent& event)
    {
        const wxChar c = event.GetUnicodeKey();
        // Keys that type nothing (arrows, Backspace, Ctrl+V ...) do what they always do.
        const bool typesNothing =
            c == WXK_NONE || c < WXK_SPACE || c == WXK_DELETE || event.HasModifiers();
        if (typesNothing || (c >= '0' && c <= '9')) {
            event.Skip();
            return;
        }
        RingBell();
    }

    long m_min, m_max;
    long* m_value;
};

constexpr int kWheelLinePx = 20;  // a line of the mouse wheel

// The "Report Viewer": one page, its number, and the ways on. It ends with wxID_OK (Close,
// Escape, the close box), wxID_FORWARD (Next, Page Down) or wxID_BACKWARD (Previous,
// Page Up).

class ReportViewer : public wxDialog {
public:
    ReportViewer(wxWindow* parent, const wxBitmap& page, const krPageView& view)
        : wxDialog(parent, wxID_ANY, _("Report Viewer"), wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
    {
        const int w = page.IsOk() ? page.GetWidth() : 0;
        const int h = page.IsOk() ? page.GetHeight() : 0;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        m_previous = new wxButton(this, wxID_BACKWARD, _("&Previous"));
        m_next = new wxButton(this, wxID_FORWARD, _("&Next"));
        auto* close = new wxButton(this, wxID_OK, _("&Close"));
        m_previous->Enable(view.page > 1);
        m_next->Enable(view.lastPage == 0 || view.page < view.lastPage);
        const wxString number =
            view.lastPage > 0 ? wxString::Format(_("Page %d of %d"), view.page, view.lastPage)
                              : wxString::Format(_("Page %d"), view.page);
        buttons->Add(m_previous, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        buttons->Add(m_next, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        buttons->Add(new wxStaticText(this, wxID_ANY, number, wxDefaultPosition, wxDefaultSize,
                                      0, "pageNumber"),
                     0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 15);
        buttons->Add(close, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        sizer->Add(buttons, 0, wxALIGN_CENTER);

        m_scroller = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxHSCROLL | wxVSCROLL);
        auto* inner = new wxBoxSizer(wxVERTICAL);
        auto* bitmap = new wxStaticBitmap(m_scroller, wxID_ANY, page.IsOk() ? page : wxNullBitmap);
        inner->Add(bitmap);
        m_scroller->SetSizer(inner);
        // One pixel a unit, so that any part of the page can be brought into view; the
        // wheel moves by lines of its own.
        m_scroller->SetScrollbars(1, 1, w, h);
        m_scroller->Bind(wxEVT_MOUSEWHEEL, &ReportViewer::OnWheel, this);
        bitmap->Bind(wxEVT_MOUSEWHEEL, &ReportViewer::OnWheel, this);
        sizer->Add(m_scroller, 1, wxEXPAND | wxALL, 5);
        SetSizerAndFit(sizer);

        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_FORWARD); }, wxID_FORWARD);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_BACKWARD); },
             wxID_BACKWARD);
        Bind(wxEVT_CHAR_HOOK, &ReportViewer::OnKey, this);
        close->SetFocus();
    }

private:
    // Scrolls the page as a wheel of `rotation` (wxMouseEvent's units) would.
    void ScrollByWheel(wxMouseWheelAxis axis, int rotation, int delta, int linesPerAction)
    {
        if (delta <= 0)
            delta = 120;
        if (linesPerAction <= 0)
            linesPerAction = 3;
        const int px = rotation * linesPerAction * kWheelLinePx / delta;
        int x = 0, y = 0;
        m_scroller->GetViewStart(&x, &y);
        if (axis == wxMOUSE_WHEEL_HORIZONTAL)
            x += px;
        else
            y -= px;  // a turn away from the user goes up the page
        m_scroller->Scroll(std::max(x, 0), std::max(y, 0));
    }
    void OnWheel(wxMouseEvent& event)
    {
        const wxMouseWheelAxis axis =
            event.ShiftDown() ? wxMOUSE_WHEEL_HORIZONTAL : event.GetWheelAxis();
        int rotation = event.GetWheelRotation();
        if (event.ShiftDown() && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
            rotation = -rotation;  // Shift turns the wheel sideways: down goes right
        ScrollByWheel(axis, rotation, event.GetWheelDelta(), event.GetLinesPerAction());
    }
    void OnKey(wxKeyEvent& event)
    {
        wxButton* button = nullptr;
        switch (event.GetKeyCode()) {
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            button = m_next;
            break;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            button = m_previous;
            break;
        default:
            event.Skip();
            return;
        }
        if (button->IsEnabled())
            EndModal(button->GetId());
        else
            RingBell();
    }

    wxButton* m_previous;
    wxButton* m_next;
    wxScrolledWindow* m_scroller;
};
}  // namespace

bool krWindowedHost::AskDate(wxWindow* parent, const krParameterQuestion& question,
                             wxDateTime& date)
{
    wxDialog dialog(parent, wxID_ANY, wxGetTranslation(kParameterTitle), wxDefaultPosition,
                    wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Beside the calendar and clear of the dialog's edge.
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, question.prompt), 0,
               wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    auto* calendar = new wxCalendarCtrl(&dialog, wxID_ANY, wxDateTime::Today(), wxDefaultPosition,
                                        wxDefaultSize, wxCAL_SHOW_HOLIDAYS | wxWANTS_CHARS,
                                        "CalendarCtrl");
    sizer->Add(calendar, 1, wxEXPAND | wxALL, 5);
    auto* ok = new wxButton(&dialog, wxID_OK, _("&Ok"));
    sizer->Add(ok, 0, wxALIGN_CENTER | wxALL, 5);
    sizer->Add(new wxButton(&dialog, wxID_CANCEL, _("&Cancel")), 0, wxALIGN_CENTER | wxALL, 5);
    ok->SetDefault();
    EnterPressesDefault(dialog);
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
    krNumberQuestion dialog(parent, question.prompt);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    value = dialog.GetValue();
    return true;
}

krNumberQuestion::krNumberQuestion(wxWindow* parent, const wxString& prompt)
    : wxDialog(parent, wxID_ANY, wxGetTranslation(kParameterTitle), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (!prompt.empty())
        sizer->Add(new wxStaticText(this, wxID_ANY, prompt), 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, _("Value")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             5);
    auto* field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, 0,
                                 WholeNumberValidator(kMinimum, kMaximum, &m_value), "number");
    row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    EnterPressesDefault(*this);
    SetSizerAndFit(sizer);
    Centre();
    field->SetFocus();
    field->SelectAll();
}

krAnswer krWindowedHost::ChooseQuickPick(wxWindow* parent, kcDatabase& db,
                                         const krParameterQuestion& question, unsigned& rowId)
{
    KAVOChooser chooser(&db, parent, -1, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    if (question.quickPickClass.empty()) {
        wxLogMessage("UNKNOWN QUICKPICK CLASS");
        return krAnswer::kNone;
    }
    chooser.LoadClass(question.quickPickClass);
    chooser.SetTitle(question.prompt.empty() ? wxGetTranslation(kParameterTitle) : question.prompt);
    rowId = chooser.Choose(false, "", true);
    return rowId == 0 ? krAnswer::kCancelled : krAnswer::kGiven;
}

void krWindowedHost::ShowPage(wxWindow* parent, const wxBitmap& page)
{
    krPageView alone;
    alone.lastPage = 1;
    ShowReportPage(parent, page, alone);
}

krPageStep krWindowedHost::ShowReportPage(wxWindow* parent, const wxBitmap& page,
                                          const krPageView& view)
{
    ReportViewer dialog(parent, page, view);
    if (parent)
        dialog.SetSize(parent->GetSize());
    dialog.Centre(wxBOTH);
    switch (dialog.ShowModal()) {
    case wxID_FORWARD:
        return krPageStep::kNext;
    case wxID_BACKWARD:
        return krPageStep::kPrevious;
    default:
        return krPageStep::kClose;
    }
}

void krWindowedHost::PrintPage(wxWindow* parent, wxPrintout& printout, const wxPrintData& data)
{
    if (!printing::PrintServerHasPrinters()) {
        wxMessageBox(wxGetTranslation(kPrintingProblem), wxGetTranslation(kPrintingCaption), wxOK);
        return;
    }
    wxPageSetupDialogData setup(printing::NamingCopy(data));
    setup.SetMarginTopLeft(wxPoint(0, 0));
    setup.SetMarginBottomRight(wxPoint(0, 0));
    wxPrintDialogData dialogData(setup.GetPrintData());
    wxPrinter printer(&dialogData);
    printing::NameNextJob(printout.GetTitle());
    // GTK makes the printing windows transient for this one: it must be a top-level window.
    const bool printed = printer.Print(wxGetTopLevelParent(parent), &printout, false);
    printing::NameNextJob(wxString());
    if (!printed) {
        if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
            wxMessageBox(wxGetTranslation(kPrintingProblem), wxGetTranslation(kPrintingCaption),
                         wxOK);
        else
            wxMessageBox(wxGetTranslation(kPrintingCancelled),
                         wxGetTranslation(kPrintingCaption), wxOK);
    }
}

bool krWindowedHost::ChoosePageSetup(wxWindow* parent, wxPrintData& data)
{
    wxPageSetupDialogData setup(data);
    setup.EnableMargins(false);
    wxPageSetupDialog dialog(wxGetTopLevelParent(parent), &setup);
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
    return wxMessageBox(wxGetTranslation(kOfflineQuestion), _("Can't Connect"),
                        wxYES_NO, parent) == wxYES;
}

bool krWindowedHost::RetryConnect(wxWindow* parent, const wxString& reason)
{
    // The reason and the question in one box: a log window of its own would come up over the
    // question and take the keyboard from it.
    const wxString message = reason.empty() ? wxGetTranslation(kRetryQuestion)
                                            : reason + "\n\n" + wxGetTranslation(kRetryQuestion);
    return wxMessageBox(message, _("Connection Error"), wxYES_NO | wxICON_ERROR,
                        DialogParent(parent)) == wxYES;
}

void krWindowedHost::ShowSendError(wxWindow* parent, const wxString& message,
                                   const wxString& caption)
{
    wxMessageBox(message, caption, wxOK | wxICON_ERROR, DialogParent(parent));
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
