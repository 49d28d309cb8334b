#include "app/krWindowedHost.h"

#include "app/ftpReview.h"
#include "app/myConfig.h"
#include "app/printJobs.h"
#include "db/kcBell.h"
#include "db/settings.h"
#include "engine/viewerZoom.h"
#include "tools/KAVOChooser.h"
#include "tools/kcProgressDialog.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/choice.h>
#include <wx/cmndata.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/progdlg.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include <algorithm>
#include <cmath>

namespace {
const char* const kPrintingCaption = wxTRANSLATE("Printing");
const char* const kPrintingProblem = wxTRANSLATE(
    "There was a problem printing.\n"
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
    WholeNumberValidator(long min, long max, long* value) : m_min(min), m_max(max), m_value(value)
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
        const bool typesNothing = c == WXK_NONE || c < WXK_SPACE || c == WXK_DELETE ||
                                  event.HasModifiers();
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

// The zoom choice's first items; the fixed steps follow.
enum { kFitPageItem = 0, kFitWidthItem = 1, kFirstStepItem = 2 };

// The "Report Viewer": one page, its number, and the ways on. It ends with wxID_OK (Close,
// Escape, the close box), wxID_FORWARD (Next, Page Down) or wxID_BACKWARD (Previous,
// Page Up). The page is shown at a zoom (Ctrl++, Ctrl+-, Ctrl+0, Ctrl+wheel or the zoom
// choice), composed again at each size so that it stays sharp; the zoom is kept in the
// settings for the next page and the next run.

class ReportViewer : public wxDialog {
public:
    ReportViewer(wxWindow* parent, const wxBitmap& page, const krPageView& view)
        : wxDialog(parent, wxID_ANY, _("Report Viewer"), wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
          m_view(view), m_zoom(viewer::ParseZoom(settings::ViewerZoom()))
    {
        const int w = page.IsOk() ? page.GetWidth() : 0;
        const int h = page.IsOk() ? page.GetHeight() : 0;
        if (view.naturalPx.x > 0 && w > 0)
            m_factor = static_cast<double>(w) / view.naturalPx.x;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        m_previous = new wxButton(this, wxID_BACKWARD, _("&Previous"));
        m_next = new wxButton(this, wxID_FORWARD, _("&Next"));
        auto* close = new wxButton(this, wxID_OK, _("&Close"));
        m_previous->Enable(view.page > 1);
        m_next->Enable(view.lastPage == 0 || view.page < view.lastPage);
        const wxString number = view.lastPage > 0 ? wxString::Format(_("Page %d of %d"),
                                                                     view.page, view.lastPage)
                                                  : wxString::Format(_("Page %d"), view.page);
        buttons->Add(m_previous, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        buttons->Add(m_next, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        buttons->Add(new wxStaticText(this, wxID_ANY, number, wxDefaultPosition, wxDefaultSize, 0,
                                      "pageNumber"),
                     0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 15);
        buttons->Add(new wxStaticText(this, wxID_ANY, _("&Zoom")), 0,
                     wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        wxArrayString zooms;
        zooms.Add(_("Fit page"));
        zooms.Add(_("Fit width"));
        for (int percent : viewer::ZoomStepsPercent())
            zooms.Add(wxString::Format(_("%d %%"), percent));
        m_zoomChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, zooms, 0,
                                    wxDefaultValidator, "zoom");
        m_zoomChoice->SetToolTip(
            _("Ctrl++ and Ctrl+- zoom in and out, Ctrl+0 shows the page "
              "at 100 %; so does the wheel with Ctrl held."));
        m_zoomChoice->Enable(static_cast<bool>(m_view.compose) && w > 0 && h > 0);
        buttons->Add(m_zoomChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        buttons->Add(close, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        sizer->Add(buttons, 0, wxALIGN_CENTER);

        m_scroller = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxHSCROLL | wxVSCROLL);
        auto* inner = new wxBoxSizer(wxVERTICAL);
        m_bitmap = new wxStaticBitmap(m_scroller, wxID_ANY, page.IsOk() ? page : wxNullBitmap);
        inner->Add(m_bitmap);
        m_scroller->SetSizer(inner);
        // One pixel a unit, so that any part of the page can be brought into view; the
        // wheel moves by lines of its own.
        m_scroller->SetScrollbars(1, 1, w, h);
        m_scroller->Bind(wxEVT_MOUSEWHEEL, &ReportViewer::OnWheel, this);
        m_bitmap->Bind(wxEVT_MOUSEWHEEL, &ReportViewer::OnWheel, this);
        m_scroller->Bind(wxEVT_SIZE, &ReportViewer::OnViewSize, this);
        sizer->Add(m_scroller, 1, wxEXPAND | wxALL, 5);
        SetSizerAndFit(sizer);
        ShowZoom();

        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_FORWARD); }, wxID_FORWARD);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_BACKWARD); }, wxID_BACKWARD);
        m_zoomChoice->Bind(wxEVT_CHOICE, &ReportViewer::OnZoomChoice, this);
        Bind(wxEVT_CHAR_HOOK, &ReportViewer::OnKey, this);
        close->SetFocus();
    }

    // The room the page has: the scrolled window with its scroll bars.
    wxSize ViewPx() const
    {
        const wxSize s = m_scroller->GetSize();
        return wxSize(std::max(1, s.x - 2), std::max(1, s.y - 2));
    }
    // Composes the page again when the zoom, or with a fitted zoom the room, asks for
    // another size; `anchorPx` (in the view) is the point that stays where it is.
    void ApplyZoom(const wxPoint* anchorPx = nullptr)
    {
        if (!m_view.compose || m_view.naturalPx.x <= 0 || m_view.naturalPx.y <= 0)
            return;
        const wxSize view = ViewPx();
        const double factor = viewer::ZoomFactor(m_zoom, m_view.naturalPx, view, ScrollBarPx());
        const wxSize sizePx = viewer::ZoomedSize(m_view.naturalPx, factor);
        if (m_bitmap->GetBitmap().IsOk() && m_bitmap->GetBitmap().GetSize() == sizePx) {
            m_factor = factor;
            ShowZoom();
            return;
        }
        // Composing shows its progress over the viewer; the keys come back to where they were.
        wxWindow* focus = FindFocus();
        wxBitmap page;
        {
            wxBusyCursor busy;
            page = m_view.compose(sizePx);
        }
        if (focus && FindFocus() != focus && wxGetTopLevelParent(focus) == this)
            focus->SetFocus();
        if (!page.IsOk()) {
            RingBell();
            return;
        }
        wxPoint start;
        m_scroller->GetViewStart(&start.x, &start.y);
        const wxPoint anchor = anchorPx ? *anchorPx : wxPoint(view.x / 2, view.y / 2);
        const wxPoint to = viewer::ScrollAfterZoom(start, anchor, m_factor, factor);
        m_bitmap->SetBitmap(page);
        m_bitmap->SetMinSize(sizePx);
        m_bitmap->SetSize(sizePx);
        m_scroller->SetScrollbars(1, 1, sizePx.x, sizePx.y, to.x, to.y);
        m_scroller->Layout();
        m_factor = factor;
        ShowZoom();
    }

private:
    int ScrollBarPx() const { return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_scroller); }
    void ShowZoom()
    {
        int item = wxNOT_FOUND;
        if (m_zoom.mode == viewer::ZoomMode::kFitPage) {
            item = kFitPageItem;
        } else if (m_zoom.mode == viewer::ZoomMode::kFitWidth) {
            item = kFitWidthItem;
        } else {
            const std::vector<int>& steps = viewer::ZoomStepsPercent();
            const int percent = static_cast<int>(std::lround(m_zoom.factor * 100));
            const auto at = std::find(steps.begin(), steps.end(), percent);
            if (at != steps.end())
                item = kFirstStepItem + static_cast<int>(at - steps.begin());
        }
        m_zoomChoice->SetSelection(item);
    }
    void SetZoom(const viewer::Zoom& zoom, const wxPoint* anchorPx = nullptr)
    {
        if (!m_zoomChoice->IsEnabled())
            return;
        m_zoom = zoom;
        ApplyZoom(anchorPx);
        // Kept for the next page and the next run; a store that cannot be written is said
        // once, and the zoom still holds for this run.
        static bool told = false;
        if (!settings::RememberViewerZoom(viewer::ZoomText(zoom)) && !told) {
            told = true;
            wxLogWarning(_("The viewer's zoom could not be kept in the settings."));
        }
    }
    void ZoomBy(bool in, const wxPoint* anchorPx = nullptr)
    {
        SetZoom(viewer::Zoom{viewer::ZoomMode::kFixed, viewer::NextZoom(m_factor, in)}, anchorPx);
    }
    void OnZoomChoice(wxCommandEvent& event)
    {
        const int item = event.GetSelection();
        viewer::Zoom zoom;
        if (item == kFitPageItem) {
            zoom.mode = viewer::ZoomMode::kFitPage;
        } else if (item == kFitWidthItem) {
            zoom.mode = viewer::ZoomMode::kFitWidth;
        } else {
            const std::vector<int>& steps = viewer::ZoomStepsPercent();
            const int step = item - kFirstStepItem;
            if (step < 0 || step >= static_cast<int>(steps.size()))
                return;
            zoom.factor = steps[static_cast<size_t>(step)] / 100.0;
        }
        SetZoom(zoom);
    }
    void OnViewSize(wxSizeEvent& event)
    {
        event.Skip();
        // A fitted page follows the window, once the resizing has settled.
        if (m_zoom.mode == viewer::ZoomMode::kFixed || m_refitDue)
            return;
        m_refitDue = true;
        CallAfter([this] {
            m_refitDue = false;
            ApplyZoom();
        });
    }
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
        if (event.ControlDown() && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) {
            if (event.GetWheelRotation() == 0)
                return;
            // The point under the mouse stays under it.
            auto* from = dynamic_cast<wxWindow*>(event.GetEventObject());
            wxPoint anchor = event.GetPosition();
            if (from && from != m_scroller)
                anchor = m_scroller->ScreenToClient(from->ClientToScreen(anchor));
            ZoomBy(event.GetWheelRotation() > 0, &anchor);
            return;
        }
        const wxMouseWheelAxis axis = event.ShiftDown() ? wxMOUSE_WHEEL_HORIZONTAL
                                                        : event.GetWheelAxis();
        int rotation = event.GetWheelRotation();
        if (event.ShiftDown() && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
            rotation = -rotation;  // Shift turns the wheel sideways: down goes right
        ScrollByWheel(axis, rotation, event.GetWheelDelta(), event.GetLinesPerAction());
    }
    void OnKey(wxKeyEvent& event)
    {
        const int key = event.GetKeyCode();
        if (event.ControlDown() && !event.AltDown()) {
            switch (key) {
            case '+':
            case '=':
            case WXK_ADD:
            case WXK_NUMPAD_ADD:
                ZoomBy(true);
                return;
            case '-':
            case WXK_SUBTRACT:
            case WXK_NUMPAD_SUBTRACT:
                ZoomBy(false);
                return;
            case '0':
            case WXK_NUMPAD0:
                SetZoom(viewer::Zoom{});
                return;
            default:
                break;
            }
        }
        wxButton* button = nullptr;
        switch (key) {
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

    krPageView m_view;
    viewer::Zoom m_zoom;
    double m_factor = 1.0;  // the zoom of the page shown
    bool m_refitDue = false;
    wxButton* m_previous;
    wxButton* m_next;
    wxChoice* m_zoomChoice;
    wxScrolledWindow* m_scroller;
    wxStaticBitmap* m_bitmap;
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

bool krWindowedHost::AskNumber(wxWindow* parent, const krParameterQuestion& question, long& value)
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
    auto* field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 0, WholeNumberValidator(kMinimum, kMaximum, &m_value), "number");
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
    chooser.SetTitle(question.prompt.empty() ? wxGetTranslation(kParameterTitle)
                                             : question.prompt);
    rowId = chooser.Choose(false, "", true);
    return rowId == 0 ? krAnswer::kCancelled : krAnswer::kGiven;
}

wxSize krWindowedHost::ScreenPageSize(wxWindow* parent, const wxSize& naturalPx)
{
    myConfig::Get();  // the settings store the zoom is kept in
    const viewer::Zoom zoom = viewer::ParseZoom(settings::ViewerZoom());
    // The room of the viewer about to open: that of the last one, or the run's window less
    // the viewer's buttons.
    wxSize viewPx = m_lastViewPx;
    if (viewPx.x <= 0 || viewPx.y <= 0)
        viewPx = parent ? parent->GetSize() - wxSize(20, 70) : wxSize(800, 600);
    const int scrollBarPx = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
    return viewer::ZoomedSize(naturalPx,
                              viewer::ZoomFactor(zoom, naturalPx, viewPx, scrollBarPx));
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
    // The page was composed for the room the last viewer had; a fitted zoom now fits this one.
    dialog.Layout();
    dialog.ApplyZoom();
    const int shown = dialog.ShowModal();
    m_lastViewPx = dialog.ViewPx();
    switch (shown) {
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
        wxMessageBox(wxGetTranslation(kPrintingProblem), wxGetTranslation(kPrintingCaption),
                     wxOK);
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
            wxMessageBox(wxGetTranslation(kPrintingCancelled), wxGetTranslation(kPrintingCaption),
                         wxOK);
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
    return wxMessageBox(wxGetTranslation(kOfflineQuestion), _("Can't Connect"), wxYES_NO,
                        parent) == wxYES;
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

void krWindowedHost::ShowError(wxWindow* parent, const wxString& message, const wxString& caption,
                               const wxString&, const wxString&)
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
