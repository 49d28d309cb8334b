/*
 * Builds and runs the main window, whose notebook pages each show one report. Buttons, menu items,
 * lower layers and the Escape key mostly reach Dispatch, which first makes sure that somebody is
 * signed in and then opens a report, logs out or closes the current page. Notebook pages,
 * m_pageKeys and the Go menu items run in parallel by index, so code that adds or removes a page
 * has to change the three together. m_closing silences page-change handling during teardown, and
 * m_inCycle keeps a second sign-in from starting inside the first. Idle events drive the recovery
 * from a lost connection: the user is told once, input then permits new attempts, and the pages
 * are rebuilt when the database answers again.
 */
#include "app/KAVOFrame.h"

#include "app/KAVOMailSettings.h"
#include "app/KAVOModalGuard.h"
#include "app/KAVOPage.h"
#include "app/kfReport.h"
#include "app/myConfig.h"
#include "app/product.h"
#include "db/KAVOUser.h"
#include "db/cellText.h"
#include "db/kcBell.h"
#include "db/kcDatabase.h"
#include "db/programPath.h"
#include "report/tables.h"
#include "design/kcItem.h"
#include "delivery/krDialUpManager.h"
#include "resources/images.h"
#include "tools/KAVOChooser.h"

#include <wx/button.h>
#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <ostream>

wxIMPLEMENT_DYNAMIC_CLASS(KAVOFrame, wxFrame);

// Button ids double as command numbers: 6002 is kCmdOpenReport, and 6003 is both ID_LOGOUT_BUTTON
// and kCmdLogout. Command events travel up the window tree, so a button deep inside a page with an
// id from 5999 to 6003 lands in OnButton as well. The Done button, 6004, lies just outside that
// range and has its own entry.
wxBEGIN_EVENT_TABLE(KAVOFrame, wxFrame)
    EVT_BUTTON(KAVOFrame::ID_DONE_BUTTON, KAVOFrame::OnDoneButton)
    EVT_COMMAND_RANGE(KAVOFrame::ID_BUTTONS_FIRST, KAVOFrame::ID_BUTTONS_LAST, wxEVT_BUTTON,
                      KAVOFrame::OnButton)
    EVT_MENU(KAVOFrame::ID_DONE, KAVOFrame::OnDoneMenu)
    EVT_MENU(KAVOFrame::ID_LOGOUT, KAVOFrame::OnLogoutMenu)
    EVT_MENU(KAVOFrame::ID_QUIT, KAVOFrame::OnQuitMenu)
    EVT_MENU(KAVOFrame::ID_ABOUT, KAVOFrame::OnAbout)
    EVT_MENU(KAVOFrame::ID_CALCULATOR, KAVOFrame::OnCalculator)
    EVT_MENU(KAVOFrame::ID_MAIL_SETTINGS, KAVOFrame::OnMailSettings)
    EVT_MENU_RANGE(KAVOFrame::ID_GO_FIRST, KAVOFrame::ID_GO_LAST, KAVOFrame::OnGo)
    EVT_MENU_RANGE(wxID_UNDO, wxID_PASTE, KAVOFrame::OnEditMenu)
    EVT_NOTEBOOK_PAGE_CHANGED(KAVOFrame::ID_NOTEBOOK, KAVOFrame::OnPageChanged)
    EVT_MENU_OPEN(KAVOFrame::OnMenuOpen)
    EVT_MENU_CLOSE(KAVOFrame::OnMenuClose)
    EVT_IDLE(KAVOFrame::OnIdle)
    EVT_CLOSE(KAVOFrame::OnCloseWindow)
wxEND_EVENT_TABLE()

namespace {
// Borrowed, not owned: set at the start of the frame's constructor and cleared at the end of its
// destructor.
KAVOFrame* g_mainFrame = nullptr;

// The configuration key handed to programPath::Locate; a changed name would no longer match a path
// kept under the old one.
const char* const kCalculatorKey = "CalculatorPath";

// Starts the program without a shell and without waiting for it. The launcher cannot tell
// from here whether exec succeeds, so a file that cannot be run counts as a failed launch.
bool LaunchDetached(const wxString& path)
{
    // Both tests are needed: a directory usually has its execute bit set, and FileExists is false
    // for directories.
    if (!wxFileName::FileExists(path) || !wxFileName::IsFileExecutable(path))
        return false;
    // argv points into this buffer, so it has to stay alive until wxExecute returns.
    const wxScopedCharBuffer file = path.fn_str();
    // The path is one argument by itself, so spaces or quotes in it need no escaping. The null
    // ends the list.
    const char* argv[] = {file.data(), nullptr};
    // An asynchronous wxExecute gives the process id, or 0 when nothing was started.
    return wxExecute(argv, wxEXEC_ASYNC) != 0;
}
}  // namespace

KAVOFrame* MainFrame() { return g_mainFrame; }

// Sees every key and click of the program before its window does: a user going on after a
// lost connection was told.
class KAVOFrame::InputWatch : public wxEventFilter {
public:
    // The filter is registered for exactly the lifetime of this object, so destroying the watch is
    // enough to stop it.
    explicit InputWatch(KAVOFrame* frame) : m_frame(frame) { wxEvtHandler::AddFilter(this); }
    ~InputWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        // This runs for each event of the program, so it compares flags and types and does no slow
        // work.
        const wxEventType type = event.GetEventType();
        if (m_frame->m_lossTold && m_frame->m_db &&
            (type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN))
            m_frame->m_db->AllowReconnect();
        // Event_Skip lets normal processing go on; the watch observes input and does not consume
        // it.
        return Event_Skip;
    }

private:
    // Borrowed: the frame owns the watch and resets it early in its destructor, before the
    // connection goes.
    KAVOFrame* m_frame;
};

// Turns the argument into unsigned, so -1 and the report id made from it give the same key.
// PageKey(6002, 7) is "6002-7", and PageKey(6002, -1) is "6002-4294967295" with a 32-bit int.
wxString KAVOFrame::PageKey(int command, int argument)
{
    return wxString::Format("%d-%u", command, static_cast<unsigned>(argument));
}

// The order matters: the shell, the modal guard, the dial-up manager and the input watch are in
// place before menus and layout are built, and the first Dispatch comes after both because it uses
// the notebook and the menus. The frame stays hidden until its final size is known.
KAVOFrame::KAVOFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size)
{
    // Pages and the Escape key reach the frame while it is still being built.
    g_mainFrame = this;
    kcShell::Install(this);
    m_modalGuard = std::make_unique<KAVOModalGuard>();
    m_dialUp = std::make_unique<krDialUpManager>();
    krDialUpManager::Install(m_dialUp.get());
    m_inputWatch = std::make_unique<InputWatch>(this);
    SetBackgroundColour(wxTheColourDatabase->Find("GREY"));

    // The two dialog records below take copies of m_printData, so colour and paper must be set on
    // it first; a later change to m_printData does not reach them by itself.
    m_printData.SetColour(false);
    m_printData.SetPaperId(wxPAPER_LETTER);
    m_pageSetupData.EnableMargins(true);
    m_pageSetupData.SetPaperId(wxPAPER_LETTER);
    m_pageSetupData.SetPrintData(m_printData);
    m_printDialogData.SetPrintData(m_printData);

    SetIcon(GetBuiltinIcon("KAVO", wxSize(32, 32)));
    BuildMenus();
    BuildLayout();

    // Runs the connection cycle and then adds the first page. Logging out is followed by the same
    // call.
    Dispatch(kCmdOpenReport, -1);
    if (m_closing)
        return;  // "&Quit" in the database choice: the frame is on its way out
    Fit();
    // A designer page wants room for its three columns; take it where the screen has it.
    const wxRect screenPx = wxDisplay(this).GetClientArea();
    // The fitted size is raised to at least 800x600, then towards 1200x860 as far as nine tenths
    // of the screen allow. On a 1920x1080 area the limit is 1728x972, so roomy stays 1200x860; on
    // 1000x800 it becomes 900x720. On 800x600 it shrinks to 720x540, and the 800x600 minimum wins.
    wxSize fitted = GetSize();
    fitted.IncTo(wxSize(800, 600));
    wxSize roomy(1200, 860);
    roomy.DecTo(wxSize(screenPx.width * 9 / 10, screenPx.height * 9 / 10));
    fitted.IncTo(roomy);
    SetSize(fitted);
    Centre(wxBOTH);
    Show();
    // Shown at last: the focus given while the frame was hidden went to its first button.
    if (auto* page = dynamic_cast<kfReport*>(m_notebook->GetCurrentPage()))
        page->FocusStart();
}

krDialUpManager& KAVOFrame::GetDialUpManager()
{
    // A default-constructed frame has no manager of its own and falls back to the installed one.
    return m_dialUp ? *m_dialUp : krDialUpManager::Get();
}

KAVOFrame::~KAVOFrame()
{
    // Set before anything is torn down, so that page changes caused by deleting the pages are
    // ignored by OnPageChanged.
    m_closing = true;
    m_inputWatch.reset();
    m_pageKeys.clear();
    // Pages borrow the connection: they go before it does.
    if (m_notebook)
        m_notebook->DeleteAllPages();
    m_db.reset();
    // Globals are cleared only while they still point at this frame's objects, so one that has
    // been replaced in the meantime is left alone. The tests also cover a default-constructed
    // frame, which installed nothing.
    if (&krDialUpManager::Get() == m_dialUp.get())
        krDialUpManager::Install(nullptr);
    KAVOUser::SetCurrent(nullptr);
    m_modalGuard.reset();
    if (kcShell::Get() == this)
        kcShell::Install(nullptr);
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

unsigned KAVOFrame::ChooseFromClass(wxWindow* parent, kcDatabase* db,
                                    const wxString& quickPickClass, bool offerNew)
{
    return ChooseFromQuickPicks(parent, db, quickPickClass, offerNew);
}

wxRect KAVOFrame::PagesScreenRect() const
{
    // Before the layout is built there is no notebook, and the whole frame stands in for it.
    if (!m_notebook)
        return GetScreenRect();
    return m_notebook->GetScreenRect();
}

void KAVOFrame::BuildMenus()
{
    m_fileMenu = new wxMenu;
    m_fileMenu->Append(ID_DONE, _("&Done"), _("Done with current page"));
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(ID_LOGOUT, _("&Logout"), _("Change user"));
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(ID_QUIT, _("&Quit\tCtrl-Q"), _("Leave KAVO"));

    auto* edit = new wxMenu;
    // The standard ids matter here: the event table catches the range wxID_UNDO to wxID_PASTE, and
    // text controls understand the same ids when OnEditMenu passes the event on.
    edit->Append(wxID_UNDO, _("&Undo\tCtrl-Z"), _("Undo last text"));
    edit->Append(wxID_REDO, _("&Redo\tCtrl-Y"), _("Redo last undo"));
    edit->AppendSeparator();
    edit->Append(wxID_CUT, _("Cu&t\tCtrl-X"), _("Cut Text"));
    edit->Append(wxID_COPY, _("&Copy\tCtrl-C"), _("Copy Text"));
    edit->Append(wxID_PASTE, _("&Paste\tCtrl-V"), _("Paste Text"));

    // Starts empty. OpenReportPage appends one item per page, and closing a page removes one.
    m_goMenu = new wxMenu;

    auto* tools = new wxMenu;
    tools->Append(ID_CALCULATOR, _("&Calculator\tCtrl-1"), _("Open Calculator"));
    tools->Append(ID_MAIL_SETTINGS, _("&Mail Server Settings..."),
                  _("The mail server for E-mail outputs and the private CA file"));

    auto* help = new wxMenu;
    help->Append(ID_ABOUT, _("&About VEXA"), _("About this program"));

    auto* bar = new wxMenuBar;
    bar->Append(m_fileMenu, _("&File"));
    // TRANSLATORS: the menu; the buttons' "&Edit" may need another letter in their windows.
    bar->Append(edit, wxGETTEXT_IN_CONTEXT("menu", "&Edit"));
    bar->Append(m_goMenu, _("&Go"));
    bar->Append(tools, _("&Tools"));
    bar->Append(help, _("&Help"));
    SetMenuBar(bar);
    CreateStatusBar();
}

void KAVOFrame::BuildLayout()
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_doneButton = new wxButton(this, ID_DONE_BUTTON, _("Done"));
    m_doneButton->SetToolTip(_("Done with current page"));
    // With no page, or on the first one, there is nothing to close. OnPageChanged enables the
    // button once a later page is selected.
    m_doneButton->Disable();
    m_caption = new wxStaticText(this, wxID_ANY, "KAVO", wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    auto* logout = new wxButton(this, ID_LOGOUT_BUTTON, _("Logout"));
    logout->SetToolTip(_("Change user"));
    top->Add(m_doneButton, 0, wxLEFT | wxTOP, 2);
    top->Add(m_caption, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(logout, 0, wxLEFT | wxTOP, 2);

    m_notebook = new wxNotebook(this, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize,
                                wxNB_FIXEDWIDTH, "Kavo Pages");
    m_notebook->SetBackgroundColour(wxTheColourDatabase->Find("GREY"));
    // The order fixes the image numbers used by OpenReportPage: 0 is the tools picture, 1 the
    // report picture. AssignImageList hands the list over to the notebook, which deletes it.
    auto* images = new wxImageList(32, 32, true, 2);
    images->Add(GetBuiltinBitmap("buttonTools", wxSize(32, 32)));
    images->Add(GetBuiltinBitmap("buttonReport", wxSize(32, 32)));
    m_notebook->AssignImageList(images);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    box->Add(m_notebook, 1, wxEXPAND | wxALL, 2);
    SetAutoLayout(true);
    SetSizerAndFit(box);
}

wxString KAVOFrame::GetCaption() const { return m_caption->GetLabel(); }

// Every command needs a signed-in user, logout included, so EnsureUser runs first and
// KAVOUser::Current() can be used below without a null test. A false result means the frame was
// closed during the cycle, and the command is dropped.
void KAVOFrame::Dispatch(int command, int argument)
{
    // A command that arrives while the database choice is up (an Escape queued before it
    // opened) would start a second choice over the first: it is dropped.
    if (m_inCycle)
        return;
    // Held just while EnsureUser runs, since its dialogs process events that could call Dispatch
    // again. The commands themselves run with the flag down and may dispatch further ones.
    m_inCycle = true;
    const bool signedIn = EnsureUser();
    m_inCycle = false;
    if (!signedIn)
        return;
    const wxFont& font = KAVOUser::Current()->GetFont();
    SetFont(font);
    m_notebook->SetFont(font);

    switch (command) {
    case kCmdOpenReport:
        OpenReportPage(argument);
        break;
    case kCmdLogout:
        if (!RefusedUnderDialog())
            Logout();
        break;
    case kCmdDone:
        UpdateDoneItem();
        CloseCurrentPage();
        break;
    default:
        wxMessageBox(_("Invalid Dispatch ID"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
        break;
    }
}

// Opens a report page, or selects the one already open for that report. Argument 0 asks the user
// to choose; other values are taken as the report id, with -1 becoming the largest unsigned
// number.
void KAVOFrame::OpenReportPage(int argument)
{
    if (argument == 0) {
        KAVOChooser chooser(m_db.get(), m_notebook, -1, wxDEFAULT_DIALOG_STYLE);
        chooser.SetTable(tables::kReports, {"name", "created"});
        chooser.LoadClass("Reports");
        // The choice replaces the argument before the key is made, so a chosen report that is
        // already open is found like any other. A result of 0 means nothing was chosen.
        argument = static_cast<int>(chooser.Choose(true, tables::kReports, true));
        if (argument == 0)
            return;
    }
    const wxString key = PageKey(kCmdOpenReport, argument);
    const auto open = std::find(m_pageKeys.begin(), m_pageKeys.end(), key);
    if (open != m_pageKeys.end()) {
        // The position in m_pageKeys is also the notebook index, which is why the iterator offset
        // can be used directly.
        m_notebook->SetSelection(open - m_pageKeys.begin());
        return;
    }

    // Key, page and Go item are each appended at the end, which keeps their indexes equal. The
    // third page has m_pageKeys[2], notebook index 2 and the Go id 6012 - 1 + 3 = 6014. The
    // duplicate test above keeps the keys unique, so erasing by value later removes just one.
    m_pageKeys.push_back(key);
    const unsigned reportId = static_cast<unsigned>(argument);
    auto* page = new kfReport(m_notebook, m_db.get(), reportId);
    page->SetPageKey(key);
    page->SetFont(KAVOUser::Current()->GetFont());
    const int image = reportId == kfReport::kStoredReportsId ? 0 : 1;
    m_notebook->AddPage(page, page->GetShownName(), true, image);
    m_goMenu->Append(ID_GO_FIRST - 1 + static_cast<int>(m_notebook->GetPageCount()),
                     wxControl::EscapeMnemonics(page->GetShownName()), _("Reports"));
    // The first page is added before the notebook reports any change of page.
    UpdateDoneItem();
    // After a new sign-in the connection cycle has focused the frame, that is its Logout button.
    if (IsShown())
        page->FocusStart();
}

void KAVOFrame::PageRenamed(KAVOPage* page)
{
    // A page that is not in the notebook, for instance one still being constructed, has no tab or
    // Go item to rename.
    const int index = m_notebook->FindPage(page);
    if (index == wxNOT_FOUND)
        return;
    m_notebook->SetPageText(index, page->GetShownName());
    // In a menu label a single "&" marks the shortcut letter. Escaping turns a name such as "R&D"
    // into "R&&D", which is shown as typed.
    if (wxMenuItem* item = m_goMenu->FindItem(ID_GO_FIRST + index))
        item->SetItemLabel(wxControl::EscapeMnemonics(page->GetShownName()));
}

bool KAVOFrame::IsMenuActive() const
{
    // The Escape that closes a menu reaches the key hook as the menu goes: give it a moment.
    return m_menusOpen > 0 || wxGetLocalTimeMillis() - m_menuClosedAt < 300;
}

void KAVOFrame::OnMenuOpen(wxMenuEvent& event)
{
    ++m_menusOpen;
    event.Skip();
}

void KAVOFrame::OnMenuClose(wxMenuEvent& event)
{
    // A close event without a counted open leaves the count at 0; a negative count would make a
    // later open menu look closed.
    if (m_menusOpen > 0)
        --m_menusOpen;
    // Starts the 300 ms of grace in IsMenuActive: a menu closed at 1000 still counts as active at
    // 1299 and no longer at 1300.
    m_menuClosedAt = wxGetLocalTimeMillis();
    event.Skip();
}

// Leaves the notebook empty and m_db untouched. Callers follow it with Dispatch(kCmdOpenReport,
// -1), which brings up the connection cycle and a new first page.
void KAVOFrame::Logout()
{
    ClosePages();
    ClearStatus();
    if (KAVOUser* user = KAVOUser::Current())
        user->SignOut();
}

void KAVOFrame::ClosePages()
{
    // The old value is put back at the end rather than false, so a frame that was already closing
    // stays marked so.
    const bool wasClosing = m_closing;
    m_closing = true;
    // Goes from the last page to the first, so the indexes and Go ids of the pages still to be
    // closed do not shift.
    for (int i = static_cast<int>(m_notebook->GetPageCount()) - 1; i >= 0; --i) {
        m_goMenu->Destroy(ID_GO_FIRST + i);
        wxWindow* window = m_notebook->GetPage(i);
        // RemovePage detaches the window without deleting it, so ClosePage can still run on a live
        // page before Destroy.
        m_notebook->RemovePage(i);
        window->Hide();
        if (auto* page = wxDynamicCast(window, KAVOPage)) {
            m_pageKeys.erase(std::remove(m_pageKeys.begin(), m_pageKeys.end(),
                                         page->GetPageKey()),
                             m_pageKeys.end());
            page->ClosePage();
        }
        window->Destroy();
    }
    m_pageKeys.clear();
    m_closing = wasClosing;
}

void KAVOFrame::ClearStatus()
{
    // What the status bar said belongs to the session it was said in.
    if (wxStatusBar* bar = GetStatusBar())
        for (int i = 0; i < bar->GetFieldsCount(); ++i)
            bar->SetStatusText(wxString(), i);
}

bool KAVOFrame::RefusedUnderDialog()
{
    if (!ModalDialogIsOpen())
        return false;
    RingBell();
    return true;
}

void KAVOFrame::CloseCurrentPage()
{
    const int s = m_notebook->GetSelection();
    if (s <= 0)
        return;  // the first page stays until logout
    if (RefusedUnderDialog())
        return;
    const int count = static_cast<int>(m_notebook->GetPageCount());
    // Go ids have to stay without gaps, so the labels move down and the last item is dropped. With
    // pages 0 to 3 and page 1 closing, item 6013 takes the label of 6014, 6014 that of 6015, and
    // 6015 is destroyed.
    for (int i = s + 1; i < count; ++i)
        m_goMenu->SetLabel(ID_GO_FIRST - 1 + i, m_goMenu->GetLabel(ID_GO_FIRST + i));
    wxWindow* window = m_notebook->GetPage(s);
    auto* page = wxDynamicCast(window, KAVOPage);
    if (page)
        m_pageKeys.erase(std::remove(m_pageKeys.begin(), m_pageKeys.end(), page->GetPageKey()),
                         m_pageKeys.end());
    m_goMenu->Destroy(ID_GO_FIRST - 1 + count);
    if (page)
        page->ClosePage();
    m_notebook->RemovePage(s);
    window->Destroy();
    // The last page is selected, not the neighbour of the closed one: closing page 1 of four
    // leaves three, and index 2 is shown.
    m_notebook->SetSelection(m_notebook->GetPageCount() - 1);
    UpdateDoneItem();
}

void KAVOFrame::UpdateDoneItem()
{
    // Nothing to close on the first page, nor without any page.
    m_fileMenu->Enable(ID_DONE, m_notebook->GetSelection() > 0);
}

// The flag goes up before the close event is sent, so handlers already see IsClosing() as true.
// After a veto it returns to its earlier value and the frame carries on.
bool KAVOFrame::Close(bool force)
{
    const bool wasClosing = m_closing;
    m_closing = true;
    const bool closed = wxFrame::Close(force);
    if (!closed)
        m_closing = wasClosing;
    return closed;
}

void KAVOFrame::OnCloseWindow(wxCloseEvent& event)
{
    // The window manager's close box is not held back by a dialog's input grab.
    if (event.CanVeto() && RefusedUnderDialog()) {
        // Reached by closes that may be vetoed; Close(true) from the Quit item cannot be, and
        // passes by the dialog test.
        event.Veto();
        return;
    }
    // Skipping hands the event to the toolkit's own handler, which destroys the frame.
    event.Skip();
}

void KAVOFrame::OnButton(wxCommandEvent& event)
{
    // Stays 0 when the sender is not a wxButton. For kCmdOpenReport that is the value that brings
    // up the chooser.
    unsigned n = 0;
    if (auto* button = wxDynamicCast(event.GetEventObject(), wxButton))
        n = LeadingNumber(button->GetName());  // the command's argument
    const int id = event.GetId();
    if (id == kCmdLogout) {
        if (RefusedUnderDialog())
            return;
        // Logout destroys the page that may hold the clicked button: let its click finish.
        CallAfter([this, n] {
            // The pair belongs together: the first call empties the notebook, the second signs the
            // next user in and opens the first page.
            Dispatch(kCmdLogout, static_cast<int>(n));
            Dispatch(kCmdOpenReport, -1);
        });
        return;
    }
    Dispatch(id, static_cast<int>(n));
}

void KAVOFrame::OnDoneButton(wxCommandEvent&) { CloseCurrentPage(); }

void KAVOFrame::OnDoneMenu(wxCommandEvent&) { CloseCurrentPage(); }

void KAVOFrame::OnLogoutMenu(wxCommandEvent&)
{
    if (RefusedUnderDialog())
        return;
    // No page button is being clicked here, so the calls can run at once instead of through
    // CallAfter as in OnButton.
    Dispatch(kCmdLogout, 1);
    Dispatch(kCmdOpenReport, -1);
}

void KAVOFrame::OnQuitMenu(wxCommandEvent&) { Close(true); }

void KAVOFrame::OnGo(wxCommandEvent& event)
{
    // Id 6014 gives index 2. The event table covers 256 ids, so the index is checked against the
    // pages that exist.
    const int index = event.GetId() - ID_GO_FIRST;
    if (index < static_cast<int>(m_notebook->GetPageCount()))
        m_notebook->SetSelection(index);
    UpdateDoneItem();
}

// Sends Undo, Redo, Cut, Copy and Paste to the control that has the focus. Without one the command
// is dropped.
void KAVOFrame::OnEditMenu(wxCommandEvent& event)
{
    wxWindow* focus = FindFocus();
    // The focused control hands events it does not handle back up to us: forward once only.
    if (!focus || focus == this || m_forwarding)
        return;
    // ProcessEvent comes back to this method when neither the control nor its parents handle the
    // event; without the flag that would recurse without end.
    m_forwarding = true;
    focus->GetEventHandler()->ProcessEvent(event);
    m_forwarding = false;
}

void KAVOFrame::OnCalculator(wxCommandEvent&) { LaunchCalculator(); }

void KAVOFrame::OnMailSettings(wxCommandEvent&)
{
    KAVOMailSettings dialog(this, myConfig::Get());
}

void KAVOFrame::LaunchCalculator()
{
    // Starting it is the test of a path: a file that does not run counts as not found.
    programPath::Locate(
        *myConfig::Get(), kCalculatorKey,
        [](const wxString& path) { return !path.empty() && LaunchDetached(path); },
        [this](wxString& path) {
            if (wxMessageBox(_("Please locate the calculator program"), _("Not Found"),
                             wxOK | wxCANCEL | wxCENTRE, this) != wxOK)
                return false;
            // Cancelling the file selector gives an empty path, which the first callback refuses
            // without trying to launch it.
            path = wxFileSelector(_("Where is the Calculator Program ?"), "/usr/bin", wxString(),
                                  wxString(), _("All files|*"), wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                                  this);
            return true;
        });
}

void KAVOFrame::OnAbout(wxCommandEvent&)
{
    const wxString text =
        wxString::Format(_("VEXA\nSQL Reports\nWritten by %s\nDistributed by %s\n"
                           "%s\n\n%s"),
                         product::kAuthor, product::kDistributor, product::kYear, product::kSite);
    wxMessageBox(text, _("About VEXA"), wxOK | wxICON_INFORMATION, this);
}

void KAVOFrame::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // While pages are being torn down the selected window may be on its way out, so nothing is
    // read from it.
    if (m_closing)
        return;
    const int selection = event.GetSelection();
    m_doneButton->Enable(selection > 0);
    // The selection is -1 when no page is left, so it is checked before it serves as an index.
    if (selection >= 0 && selection < static_cast<int>(m_notebook->GetPageCount())) {
        wxWindow* window = m_notebook->GetPage(selection);
        if (auto* page = wxDynamicCast(window, KAVOPage))
            page->Refit();
        m_notebook->SetPageText(selection, KAVOPage::ShownName(window->GetName()));
    }
    UpdateDoneItem();
}

void KAVOFrame::ShowStatus(const wxString& text)
{
    if (GetStatusBar())
        SetStatusText(text);
}

wxString KAVOFrame::ConnectionLostText(const wxString& reason)
{
    return wxString::Format(_("The connection to the database is lost, and the server does not "
                              "answer:\n%s\n\nNothing can be read or stored until it answers "
                              "again.\nLog out now and connect again?\n\n(No: go on here; the "
                              "next action tries the server again.)"),
                            reason);
}

// Guards the work of OnIdle, since idle events also arrive inside dialogs and yielding handlers,
// where closing pages would pull windows from under running code.
bool KAVOFrame::IsAtRest() const
{
    if (m_closing || m_inCycle || IsMenuActive())
        return false;
    // Inside a handler that yields (a progress dialog's update) a page may be in the middle
    // of its work; inside a modal dialog a page owns what is open.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Any loop other than the main one belongs to something nested, such as a modal dialog. Having
    // no active loop does not count as busy.
    if (loop && (!loop->IsMain() || loop->IsYielding()))
        return false;
    for (const wxWindow* window : wxTopLevelWindows) {
        const auto* dialog = wxDynamicCast(window, wxDialog);
        if (dialog && dialog->IsModal())
            return false;
    }
    return true;
}

// Does at most one of two deferred jobs, each when the frame is at rest: telling the user about a
// loss, or rebuilding the pages after a reconnect.
void KAVOFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_db || !IsAtRest())
        return;
    if (m_connectionLostUntold) {
        TellConnectionLost();
    } else if (m_lossTold && m_db->ReconnectCount() > m_reconnectsWhenTold && !m_db->IsLost()) {
        // Cleared before the rebuild, so that an idle event arriving meanwhile does not start a
        // second one.
        m_lossTold = false;
        ReadPagesAgain();
    }
}

void KAVOFrame::TellConnectionLost()
{
    // Cleared before the box opens, because idle events go on behind it and the same loss must not
    // be told twice.
    m_connectionLostUntold = false;
    const int answer = wxMessageBox(ConnectionLostText(m_db->LostReason()),
                                    wxString::Format(_("%s - Connection Lost"), product::kName),
                                    wxYES_NO | wxYES_DEFAULT | wxICON_ERROR, this);
    // The box processes events, and the connection may have been released by the time it returns.
    if (!m_db)
        return;
    m_db->AllowReconnect();
    if (answer == wxYES) {
        Dispatch(kCmdLogout, 1);
        Dispatch(kCmdOpenReport, -1);
        return;
    }
    ShowStatus(_("The connection to the database is lost"));
    m_lossTold = true;
    // Remembers the count at this moment, so that OnIdle reacts to later reconnects only: with 2
    // noted here, the pages are read again once the count reaches 3 and the connection is not
    // lost.
    m_reconnectsWhenTold = m_db->ReconnectCount();
}

namespace {
// Stores what fields under `window` hold unstored; false when one still could not.
bool StoreUnstoredFields(wxWindow* window)
{
    // Walks the whole window tree below `window`, as fields may sit inside nested panels.
    bool stored = true;
    for (wxWindow* child : window->GetChildren()) {
        if (auto* item = dynamic_cast<kcBoundControl*>(child)) {
            if (item->IsNotStored())
                item->Save();
            // Asked again after Save, because the state of the field, not a return value, tells
            // whether storing worked.
            stored = stored && !item->IsNotStored();
        }
        // The recursive call stands on the left of && so that it still runs after an earlier
        // failure; the other way round, one bad field would keep the remaining ones from being
        // stored.
        stored = StoreUnstoredFields(child) && stored;
    }
    return stored;
}
}  // namespace

void KAVOFrame::ReadPagesAgain()
{
    // Each page is opened anew, as the menu would open it; a field's text the user typed
    // while the server was away is stored first, and kept when it still cannot be.
    std::vector<int> reports;
    // Ids are collected before anything closes, so a field that cannot be stored ends the method
    // with all pages still open. The cast to int turns the id made from -1 back into -1, and the
    // new page gets the same key as before.
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        wxWindow* window = m_notebook->GetPage(i);
        if (!StoreUnstoredFields(window))
            return;
        if (auto* page = wxDynamicCast(window, kfReport))
            reports.push_back(static_cast<int>(page->GetReportId()));
    }
    const int selection = m_notebook->GetSelection();
    // The control the user is in takes the focus again on the page made anew.
    int focusId = wxID_NONE;
    // The id is remembered, not the pointer, because ClosePages destroys the control. Focus
    // outside the current page is not recorded.
    if (wxWindow* focus = FindFocus();
        focus && selection >= 0 && m_notebook->GetPage(selection)->IsDescendant(focus))
        focusId = focus->GetId();
    // Holds back repainting while the pages are swapped. It needs the matching Thaw below, so no
    // return may be added between the two.
    Freeze();
    ClosePages();
    // Opened in their old order so that the saved selection still fits. OpenReportPage is called
    // directly, as the user is still signed in and no connection cycle is wanted.
    for (int report : reports)
        OpenReportPage(report);
    if (selection >= 0 && selection < static_cast<int>(m_notebook->GetPageCount())) {
        m_notebook->SetSelection(selection);
        wxWindow* focus = focusId == wxID_NONE
                              ? nullptr
                              : m_notebook->GetPage(selection)->FindWindow(focusId);
        if (focus) {
            // Comes after the pages are open, since OpenReportPage moves the focus to each new
            // page's start while the frame is shown.
            focus->SetFocus();
            if (auto* text = dynamic_cast<wxTextCtrl*>(focus))
                text->SetInsertionPointEnd();
        }
    }
    Thaw();
    UpdateDoneItem();
    ShowStatus(_("The connection to the database works again"));
}

void KAVOFrame::Dump(std::ostream& out) const { out << "Dump : KAVOFrame\n"; }
