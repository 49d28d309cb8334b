/*
 * Runs the main frame against test databases and checks sign-in, pages, menus, keys and the
 * calculator launch. Sign-in happens inside the frame's constructor, so the constructor call is
 * wrapped in wxTEST_DIALOG, which answers the modal dialogs in the order listed and fails on a
 * missing or extra one. StartUpTest cases build the frame themselves because their dialogs differ;
 * FrameTest signs in during SetUp. The profiles must be in the settings before the frame is built,
 * and the settings and the main frame are shared by the whole process, so each TearDown closes the
 * frame and then resets the settings.
 */
#include "app/KAVOApp.h"
#include "app/KAVOFrame.h"
#include "app/KAVOMailSettings.h"
#include "app/KAVOPage.h"
#include "app/myConfig.h"
#include "app/product.h"
#include "db/KAVOUser.h"
#include "app/kcConfigChooser.h"
#include "db/kcDatabase.h"
#include "report/schema.h"
#include "design/kcItem.h"
#include "design/krReport.h"
#include "design/krTarget.h"
#include "tests/app/appTest.h"

#include <wx/statusbr.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using app_test::ChooseMenu;
using app_test::Click;
using app_test::ExpectWith;
using app_test::ProfilesFile;
using app_test::TestProfile;
using testing_support::LogRecorder;
using testing_support::PumpEvents;
using testing_support::TestDatabase;

namespace {

// Built like the report keys below, "6002-" and an id. The id here is the largest 32-bit unsigned
// value, which is what -1 becomes as an unsigned.
const wxString kStoredReportsKey = "6002-4294967295";

ExpectWith<kcConfigChooser> ChooseProfile(int number)
{
    // The number returned becomes the chooser's modal result, which the frame takes as the
    // profile's position, from 0, in the list given to ProfilesFile.
    return ExpectWith<kcConfigChooser>([number](kcConfigChooser*) { return number; })
        .Describe(wxString::Format("Choose Database, profile %d", number));
}

// Closes a frame and lets the toolkit delete it.
void CloseFrame(KAVOFrame* frame)
{
    // The pointer is compared before it is used: once the frame is deleted MainFrame() no longer
    // returns it, and frame may then dangle. A frame that is already on its way out is not closed
    // a second time.
    if (MainFrame() == frame && !frame->IsBeingDeleted())
        frame->Close(true);
    // Closing only schedules a top-level window for deletion; the object goes when the event loop
    // runs.
    PumpEvents(50);
}

std::vector<std::pair<int, wxString>> GoItems(KAVOFrame* frame)
{
    // The label text comes without mnemonics and accelerators, so tests can compare it with the
    // plain tab names.
    std::vector<std::pair<int, wxString>> items;
    for (wxMenuItem* item : frame->GetGoMenu()->GetMenuItems())
        items.emplace_back(item->GetId(), item->GetItemLabelText());
    return items;
}

std::vector<wxString> TabNames(KAVOFrame* frame)
{
    std::vector<wxString> names;
    for (size_t i = 0; i < frame->GetNotebook()->GetPageCount(); ++i)
        names.push_back(frame->GetNotebook()->GetPageText(i));
    return names;
}

// Start-up with a store that holds profiles of the given test databases.
class StartUpTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Still null when the test made no frame or has already seen it deleted.
        if (frame)
            CloseFrame(frame);
        testing_support::ResetSettings();
    }
    // Assigned only when the constructor returns. Dialog handlers that run during start-up must
    // therefore use MainFrame(), as this is still null then.
    KAVOFrame* frame = nullptr;
};

TEST_F(StartUpTest, EmptyStoreShowsAnEmptyChoiceAndQuitEnds)
{
    testing_support::ResetSettings();
    wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                  ExpectWith<kcConfigChooser>([](kcConfigChooser* d) {
                      EXPECT_EQ(d->GetTitle(), "Choose Database");
                      EXPECT_EQ(d->GetList()->GetItemCount(), 0);
                      // The handler has to return some modal result, but the Quit click decides:
                      // the 0 does not open a profile.
                      Click(d, kcConfigChooser::ID_QUIT);
                      return 0;
                  }));
    // Quit was chosen inside the constructor, yet the object still exists here because its
    // deletion waits for events. After the pump below, frame must not be used.
    EXPECT_TRUE(frame->IsClosing());
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 0u);
    EXPECT_EQ(frame->GetDatabase(), nullptr);
    PumpEvents(50);
    EXPECT_EQ(MainFrame(), nullptr) << "the frame should be gone";
    EXPECT_EQ(KAVOUser::Current(), nullptr);
    // The frame is gone, so TearDown must skip it.
    frame = nullptr;
}

TEST_F(StartUpTest, WrongPasswordWarnsShowsTheProductLineAndAsksAgain)
{
    TestDatabase tdb;
    // Both profiles name the same database and differ in the password, so the failure can only
    // come from the sign-in.
    app_test::ProfileText wrong = TestProfile("Wrong password", tdb.name());
    wrong.pass = "not-the-password";
    testing_support::ResetSettings(
        ProfilesFile({wrong, TestProfile("Test database", tdb.name())}));
    LogRecorder log;
    wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                  ChooseProfile(0), ExpectWith<kcConfigChooser>([&log](kcConfigChooser*) {
                      // This handler runs after the failed attempt and before the next one, the
                      // only moment at which the intermediate state can be seen. One message means
                      // the failure was reported once.
                      EXPECT_EQ(log.Messages().size(), 1u);
                      EXPECT_TRUE(log.Contains("Database Error : Access denied for user 'vexa'"))
                          << (log.Messages().empty() ? wxString() : log.Messages()[0]);
                      EXPECT_EQ(MainFrame()->GetCaption(), product::kCaptionLine);
                      EXPECT_FALSE(MainFrame()->IsShown()) << "shown before start-up is over";
                      // Picks the second profile, the one with the right password.
                      return 1;
                  }));
    EXPECT_EQ(frame->GetCaption(), "Test database");
    ASSERT_NE(frame->GetDatabase(), nullptr);
    EXPECT_TRUE(frame->GetDatabase()->IsConnected());
    EXPECT_TRUE(KAVOUser::Current()->IsSignedIn());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(TabNames(frame), std::vector<wxString>{"Stored Reports"});
    EXPECT_EQ(frame->GetPageKeys(), std::vector<wxString>{kStoredReportsKey});
    // Go menu ids count up from 6012 by page position, so the first page has 6012.
    EXPECT_EQ(GoItems(frame), (std::vector<std::pair<int, wxString>>{{6012, "Stored Reports"}}));
    EXPECT_EQ(frame->GetMenuBar()->FindItem(6012)->GetHelp(), "Reports");
}

TEST_F(StartUpTest, UnreachableServerReportsWithinTheTimeoutAndAsksAgain)
{
    testing_support::ResetSettings(
        ProfilesFile({{"Nobody there", "127.0.0.1", std::to_string(app_test::ClosedPort()), "x",
                       "vexa", "vexa"}}));
    LogRecorder log;
    // Started before the frame is built, so the measured time includes the construction as well as
    // the failed connection.
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration tried{};
    wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                  ChooseProfile(0), ExpectWith<kcConfigChooser>([&](kcConfigChooser* d) {
                      // Taken when the second chooser appears, which is when the attempt has
                      // ended. If that chooser never came, tried would stay 0 and pass the limit
                      // below, but wxTEST_DIALOG would report the missing dialog.
                      tried = std::chrono::steady_clock::now() - start;
                      EXPECT_TRUE(log.Contains("Database Error : Can't connect"));
                      EXPECT_EQ(MainFrame()->GetCaption(), product::kCaptionLine);
                      Click(d, kcConfigChooser::ID_QUIT);
                      return 0;
                  }));
    // The two extra seconds leave room for building the frame and its dialogs.
    EXPECT_LT(tried, std::chrono::seconds(kcDatabase::kConnectTimeoutSeconds + 2));
    EXPECT_TRUE(frame->IsClosing());
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 0u);
}

TEST_F(StartUpTest, MissingReportTablesAreCreatedOnYes)
{
    // With false the database starts without the report tables, which is what makes the frame ask.
    TestDatabase tdb(false);
    testing_support::ResetSettings(ProfilesFile({TestProfile("Bare database", tdb.name())}));
    wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                  ChooseProfile(0), ExpectWith<wxMessageDialog>([](wxMessageDialog* d) {
                      EXPECT_TRUE(d->GetMessageDialogStyle() & wxYES_NO);
                      EXPECT_TRUE(d->GetMessage().Contains("Create them now?"));
                      return wxID_YES;
                  }));
    EXPECT_TRUE(ReportTablesExist(tdb.db()));
    // concat_ws leaves out NULL fields, so a column that was not written would shorten the text
    // and fail the comparison.
    EXPECT_EQ(tdb->QueryValue("select concat_ws('|',class,title,query) from quickpicks"),
              "Reports|All Reports|select id,name from reports order by name");
    EXPECT_EQ(TabNames(frame), std::vector<wxString>{"Stored Reports"});
}

TEST_F(StartUpTest, MissingReportTablesStayMissingOnNo)
{
    TestDatabase tdb(false);
    testing_support::ResetSettings(ProfilesFile({TestProfile("Bare database", tdb.name())}));
    wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                  ChooseProfile(0), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_FALSE(ReportTablesExist(tdb.db()));
    // Stronger than the check above: ReportTablesExist is already false when one table is missing,
    // while an empty answer here means that none was made.
    EXPECT_EQ(tdb->QueryValue("show tables"), "");
    // Declining the tables does not end the session; the user stays signed in with the first page
    // open.
    EXPECT_TRUE(KAVOUser::Current()->IsSignedIn());
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 1u);

    // The page's New cannot make a stored report there, and says why.
    frame->Show();
    testing_support::PumpEvents(200);
    auto* stored = testing_support::FindChild<krTarget>(frame);
    ASSERT_NE(stored, nullptr);
    // The pointer works in screen coordinates, so the button's rectangle is taken in those and its
    // middle is clicked.
    const wxRect button = stored->GetButton(krTarget::kNewId)->GetScreenRect();
    wxUIActionSimulator mouse;
    mouse.MouseMove(button.x + button.width / 2, button.y + button.height / 2);
    testing_support::PumpEvents(100);
    wxString told;
    // The simulated click is only queued as input. The dialog opens while events are pumped, so
    // the pump has to be inside the macro too.
    wxTEST_DIALOG(
        {
            mouse.MouseClick();
            testing_support::PumpEvents(300);
        },
        ExpectWith<wxMessageDialog>([&](wxMessageDialog* box) {
            // Copied out, because the dialog is not available after the macro ends.
            told = box->GetMessage();
            return wxID_OK;
        }));
    // Compares the whole text, so the advice to log in again is checked along with the reason.
    EXPECT_EQ(told.ToStdString(),
              "No stored report was made.\nThis database has no report tables. Log out and in "
              "again, and answer Yes when asked to create them.");
}

// A frame signed in to a fresh database that holds three reports.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reports are in place before the frame signs in, so the first page can already list
        // them.
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            tdb.Exec(
                wxString::Format("insert into reports(created,name) values(now(),'%s')", name));
            // Read straight after its own insert on the same connection, since the next insert
            // replaces it. ids[0] is Alpha, ids[1] Beta and ids[2] Gamma.
            ids.push_back(tdb->LastInsertId());
        }
        testing_support::ResetSettings(ProfilesFile({TestProfile("Test database", tdb.name())}));
        wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                      ChooseProfile(0));
        // A fatal failure in SetUp makes the test body be skipped, so the tests may use the
        // database and notebook without checking them. TearDown still runs.
        ASSERT_NE(frame->GetDatabase(), nullptr);
        notebook = frame->GetNotebook();
    }
    void TearDown() override
    {
        CloseFrame(frame);
        testing_support::ResetSettings();
    }
    // Goes through the frame's command dispatch, with the report id as the argument.
    void Open(unsigned id) { frame->Dispatch(kCmdOpenReport, static_cast<int>(id)); }

    // Destroyed with the fixture, after TearDown has closed the frame that is connected to it.
    TestDatabase tdb;
    std::vector<unsigned> ids;
    KAVOFrame* frame = nullptr;
    wxNotebook* notebook = nullptr;
};

TEST_F(FrameTest, OpeningAReportTwiceSelectsItsPage)
{
    Open(ids[0]);
    Open(ids[1]);
    // Stored Reports is page 0 and Alpha page 1, so Beta opens as page 2. Opening Alpha again has
    // to go back to page 1 and leave the count at 3.
    EXPECT_EQ(notebook->GetSelection(), 2);
    Open(ids[0]);
    EXPECT_EQ(notebook->GetPageCount(), 3u);
    EXPECT_EQ(notebook->GetSelection(), 1);
    EXPECT_EQ(frame->GetPageKeys(),
              (std::vector<wxString>{kStoredReportsKey, wxString::Format("6002-%u", ids[0]),
                                     wxString::Format("6002-%u", ids[1])}));
    // The page's own key has to match the frame's entry for it, because the key is what identifies
    // an open report.
    EXPECT_EQ(static_cast<KAVOPage*>(notebook->GetPage(1))->GetPageKey(),
              wxString::Format("6002-%u", ids[0]));
}

TEST_F(FrameTest, TheToolsMenuOpensTheMailServerSettings)
{
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenu* tools = bar->GetMenu(bar->FindMenu("Tools"));
    ASSERT_NE(tools->FindItem(KAVOFrame::ID_MAIL_SETTINGS), nullptr);
    bool opened = false;
    // Cancelled, so the test leaves the mail settings as they were.
    wxTEST_DIALOG(ChooseMenu(frame, KAVOFrame::ID_MAIL_SETTINGS),
                  ExpectWith<KAVOMailSettings>([&](KAVOMailSettings* dialog) {
                      opened = dialog->GetTitle() == "Mail Server Settings";
                      return wxID_CANCEL;
                  }));
    EXPECT_TRUE(opened);
}

TEST_F(FrameTest, ClosingTheMiddlePageKeepsTheGoMenuInNotebookOrder)
{
    Open(ids[0]);
    Open(ids[1]);
    // Page 1 is Alpha. When it closes, Beta moves from position 2 to 1 and its Go item from 6014
    // to 6013.
    notebook->SetSelection(1);
    ChooseMenu(frame, KAVOFrame::ID_DONE);
    EXPECT_EQ(TabNames(frame), (std::vector<wxString>{"Stored Reports", "Beta"}));
    EXPECT_EQ(GoItems(frame),
              (std::vector<std::pair<int, wxString>>{{6012, "Stored Reports"}, {6013, "Beta"}}));
    // The selection stays at position 1, which is now Beta.
    EXPECT_EQ(notebook->GetSelection(), 1);
    EXPECT_EQ(frame->GetPageKeys().size(), 2u);

    // The Go menu still selects by position.
    ChooseMenu(frame, 6012);
    EXPECT_EQ(notebook->GetSelection(), 0);
    ChooseMenu(frame, 6013);
    EXPECT_EQ(notebook->GetSelection(), 1);
}

TEST_F(FrameTest, TheFirstPageCannotBeClosed)
{
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(KAVOFrame::ID_DONE))
        << "File > Done offered on the first page alone";
    Open(ids[0]);
    wxWindow* done = frame->FindWindow(KAVOFrame::ID_DONE_BUTTON);
    EXPECT_TRUE(done->IsEnabled());
    // SetSelection sends the page-changed events, unlike ChangeSelection, so the button and the
    // menu item get their new state from the same event as after a user's click on a tab.
    notebook->SetSelection(0);
    EXPECT_FALSE(done->IsEnabled());
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(KAVOFrame::ID_DONE));
    // Bypasses the disabled menu item and button, so this shows that the command itself refuses to
    // close the first page.
    frame->Dispatch(kCmdDone, 1);
    Click(frame, KAVOFrame::ID_DONE_BUTTON);
    EXPECT_EQ(notebook->GetPageCount(), 2u);

    // The same button does close a later page, and with only the first page left the menu item is
    // disabled again.
    notebook->SetSelection(1);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(KAVOFrame::ID_DONE));
    Click(frame, KAVOFrame::ID_DONE_BUTTON);
    EXPECT_EQ(notebook->GetPageCount(), 1u);
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(KAVOFrame::ID_DONE));
}

TEST_F(FrameTest, EscapeClosesTheCurrentPageUnlessItIsTheFirstOrADialogIsUp)
{
    Open(ids[0]);
    // Built by hand and passed straight to the handler, so the test needs no keyboard focus. The
    // return value tells whether the key was consumed.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    wxKeyEvent other(wxEVT_CHAR_HOOK);
    other.m_keyCode = 'a';

    EXPECT_FALSE(HandleEscapeKey(other));
    frame->Disable();  // as while a modal dialog is up
    EXPECT_FALSE(HandleEscapeKey(escape));
    frame->Enable();
    // Pumped before counting, so that a page close that was wrongly queued would show up here.
    PumpEvents(20);
    EXPECT_EQ(notebook->GetPageCount(), 2u);

    EXPECT_TRUE(HandleEscapeKey(escape));
    PumpEvents(20);
    EXPECT_EQ(notebook->GetPageCount(), 1u);
    EXPECT_TRUE(HandleEscapeKey(escape));  // consumed on the first page, which stays
    PumpEvents(20);
    EXPECT_EQ(notebook->GetPageCount(), 1u);
}

TEST_F(FrameTest, ButtonsDispatchTheirIdWithTheirNameAsArgument)
{
    wxWindow* page = notebook->GetPage(0);
    // The button's id is the command and its name carries the argument, read from the leading
    // digits: with an id of 2 the name is "2th report" and report 2 opens.
    auto* open = new wxButton(page, kCmdOpenReport, "Open Beta", wxDefaultPosition, wxDefaultSize,
                              0, wxDefaultValidator, wxString::Format("%uth report", ids[1]));
    Click(open);
    EXPECT_EQ(TabNames(frame), (std::vector<wxString>{"Stored Reports", "Beta"}));

    // An id that is no known command has to end in a message, not in silence.
    auto* odd = new wxButton(page, 6001, "Odd");
    wxTEST_DIALOG(Click(odd), ExpectWith<wxMessageDialog>([](wxMessageDialog* d) {
                      EXPECT_EQ(d->GetMessage(), "Invalid Dispatch ID");
                      return wxID_OK;
                  }));
    open->Destroy();
    odd->Destroy();
}

TEST_F(FrameTest, LogoutEmptiesNotebookAndGoMenuBeforeTheChoiceComesBack)
{
    Open(ids[0]);
    Open(ids[1]);
    // The server gives every connection its own id, so a different id after the logout proves that
    // a new connection was made and the old one not reused.
    const wxString before = frame->GetDatabase()->QueryValue("select connection_id()");
    // What the status bar said belongs to the session that is ending.
    frame->SetStatusText("Report sent to r.txt on files.example");
    wxTEST_DIALOG(ChooseMenu(frame, KAVOFrame::ID_LOGOUT),
                  ExpectWith<kcConfigChooser>([](kcConfigChooser*) {
                      // These checks run while the chooser is up, between the two sessions. Once
                      // the macro returns, the new session has filled the notebook and the menu
                      // again.
                      KAVOFrame* f = MainFrame();
                      EXPECT_EQ(f->GetStatusBar()->GetStatusText(), "");
                      EXPECT_EQ(f->GetNotebook()->GetPageCount(), 0u);
                      EXPECT_EQ(f->GetGoMenu()->GetMenuItemCount(), 0u);
                      EXPECT_TRUE(f->GetPageKeys().empty());
                      EXPECT_EQ(f->GetDatabase(), nullptr) << "the old connection is dropped";
                      EXPECT_FALSE(KAVOUser::Current()->IsSignedIn());
                      return 0;
                  }));
    EXPECT_EQ(TabNames(frame), std::vector<wxString>{"Stored Reports"});
    EXPECT_EQ(GoItems(frame), (std::vector<std::pair<int, wxString>>{{6012, "Stored Reports"}}));
    ASSERT_NE(frame->GetDatabase(), nullptr);
    EXPECT_NE(frame->GetDatabase()->QueryValue("select connection_id()"), before);

    // The Logout button does the same once its click is over.
    Open(ids[2]);
    Click(frame, KAVOFrame::ID_LOGOUT_BUTTON);
    // Still both pages: the click has only queued the logout. The chooser comes up during the
    // pump, so that is what the macro wraps.
    EXPECT_EQ(notebook->GetPageCount(), 2u);
    wxTEST_DIALOG(PumpEvents(50), ChooseProfile(0));
    EXPECT_EQ(TabNames(frame), std::vector<wxString>{"Stored Reports"});
}

TEST_F(FrameTest, EditMenuGoesToTheFocusedControl)
{
    frame->Raise();
    auto* text = new wxTextCtrl(notebook->GetPage(0), wxID_ANY, "hello world");
    PumpEvents(100);
    text->SetFocus();
    PumpEvents(200);
    // Without focus the Edit command has no target, and the checks would say something about the
    // display and nothing about the frame.
    if (wxWindow::FindFocus() != text)
        GTEST_SKIP() << "the display gives no keyboard focus";
    // Positions 0 to 6 cover "hello " with its blank, so cutting leaves "world".
    text->SetSelection(0, 6);
    ChooseMenu(frame, wxID_CUT);
    EXPECT_EQ(text->GetValue(), "world");

    frame->SetFocus();
    PumpEvents(50);
    ChooseMenu(frame, wxID_PASTE);  // nothing to forward to; must not loop
    EXPECT_EQ(text->GetValue(), "world");
}

// Opens the menu bar's `title` menu and clicks its item `id`, with the pointer, as a user
// does: the menu's place is found by moving over the bar, the item's by moving down the menu.
bool RealMenuClick(KAVOFrame* frame, const wxString& title, int id)
{
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenu* wanted = bar->GetMenu(bar->FindMenu(title));
    // Written by the two handlers while events are pumped. The loops below steer by them and need
    // no knowledge of the menu's layout.
    wxMenu* open = nullptr;
    int highlighted = wxID_NONE;
    auto opened = [&](wxMenuEvent& e) {
        // An event without a menu leaves the last known one in place.
        if (e.GetMenu())
            open = e.GetMenu();
        // Skipped so that the frame's own menu handling still sees the event.
        e.Skip();
    };
    auto lit = [&](wxMenuEvent& e) {
        highlighted = e.GetMenuId();
        e.Skip();
    };
    frame->Bind(wxEVT_MENU_OPEN, opened);
    frame->Bind(wxEVT_MENU_HIGHLIGHT, lit);
    wxUIActionSimulator mouse;
    const wxRect rect = bar->GetScreenRect();
    const int y = rect.y + rect.height / 2;
    // 15 pixels in is taken to be on the first title. Clicking it opens that menu, and moving
    // along the bar then switches from menu to menu.
    mouse.MouseMove(rect.x + 15, y);
    PumpEvents(50);
    mouse.MouseClick();
    PumpEvents(200);
    int x = rect.x + 15;
    // Steps of 8 pixels, at most 400 from the left edge. The step is added before the test, so x
    // ends 8 past the point where the wanted menu opened.
    for (; open != wanted && x < rect.x + 400; x += 8) {
        mouse.MouseMove(x, y);
        PumpEvents(60);
    }
    // Down the open menu, a little right of where its title was found.
    for (int itemY = rect.GetBottom() + 4;
         open == wanted && highlighted != id && itemY < rect.GetBottom() + 300; itemY += 4) {
        mouse.MouseMove(x + 10, itemY);
        PumpEvents(40);
    }
    const bool found = open == wanted && highlighted == id;
    // When the item was not reached, Escape closes whatever menu is open, so that it does not
    // catch the caller's next input.
    if (found)
        mouse.MouseClick();
    else
        mouse.Char(WXK_ESCAPE);
    // Lets the chosen command run before returning, so the caller can check its effect at once.
    PumpEvents(300);
    // The handlers refer to local variables and must not outlive this call. Unbind finds a functor
    // by its address, which is why both lambdas are named objects.
    frame->Unbind(wxEVT_MENU_OPEN, opened);
    frame->Unbind(wxEVT_MENU_HIGHLIGHT, lit);
    return found;
}

// GTK's text controls have no undo; the bound fields keep their own, for the keys and the menu.
TEST_F(FrameTest, CtrlZAndEditUndoPutBackWhatTheFieldStored)
{
    Open(ids[0]);
    auto* name = dynamic_cast<kcItem*>(notebook->GetPage(1)->FindWindow(krReport::kNameId));
    ASSERT_NE(name, nullptr);
    // Reads through the test's own connection, so it sees what reached the database and not just
    // what the control shows.
    const auto stored = [&] {
        return tdb->QueryValue(wxString::Format("select name from reports where id=%u", ids[0]));
    };
    frame->Raise();
    wxUIActionSimulator keys;
    const wxRect at = name->GetScreenRect();
    keys.MouseMove(at.x + at.width / 2, at.y + at.height / 2);
    name->SetFocus();
    // The typed letters have to land behind "Alpha".
    name->SetInsertionPointEnd();
    PumpEvents(200);
    ASSERT_EQ(wxWindow::FindFocus(), name) << "the display gives no keyboard focus";
    // Events are pumped after each key, so every letter is stored and can be undone on its own:
    // "Alphax", then "Alphaxy".
    for (char key : {'x', 'y'}) {
        keys.Char(key);
        PumpEvents(100);
    }
    ASSERT_EQ(stored(), "Alphaxy");

    // Takes back the y only. The menu command below continues from there and takes back the x, so
    // key and menu share one undo history.
    keys.Char('z', wxMOD_CONTROL);
    PumpEvents(200);
    EXPECT_EQ(name->GetValue(), "Alphax");
    EXPECT_EQ(stored(), "Alphax");

    ASSERT_TRUE(RealMenuClick(frame, "Edit", wxID_UNDO)) << "Edit > Undo was not reached";
    EXPECT_EQ(name->GetValue(), "Alpha");
    EXPECT_EQ(stored(), "Alpha");
    EXPECT_EQ(notebook->GetPageText(1), "Alpha");  // the tab follows, as for a key
}

TEST_F(FrameTest, AboutBoxNamesUs)
{
    wxTEST_DIALOG(ChooseMenu(frame, KAVOFrame::ID_ABOUT),
                  ExpectWith<wxMessageDialog>([](wxMessageDialog* d) {
                      EXPECT_EQ(d->GetTitle(), "About VEXA");
                      EXPECT_TRUE(d->GetMessageDialogStyle() & wxICON_INFORMATION);
                      // Empty tokens are kept, because the sixth line is blank and must count
                      // towards the seven.
                      const wxArrayString lines = wxStringTokenize(d->GetMessage(), "\n",
                                                                   wxTOKEN_RET_EMPTY_ALL);
                      EXPECT_EQ(lines.size(), 7u);
                      // EXPECT does not stop the handler, and ASSERT cannot be used in a function
                      // that returns a value, so this guards the indexing.
                      if (lines.size() == 7) {
                          EXPECT_EQ(lines[0], "VEXA");
                          EXPECT_EQ(lines[1], "SQL Reports");
                          EXPECT_TRUE(lines[2].Contains(product::kAuthor));
                          EXPECT_TRUE(lines[3].Contains(product::kDistributor));
                          EXPECT_EQ(lines[4], "2026");
                          EXPECT_EQ(lines[5], "");
                          EXPECT_TRUE(lines[6].Contains("example.org"));
                      }
                      return wxID_OK;
                  }));
}

TEST_F(FrameTest, CalculatorIsLocatedOnceThenLaunchedWithoutWaiting)
{
    // A folder and a program with blanks in their names: no shell may split them.
    const std::string dir = testing_support::TestHome() + "/my tools";
    const std::string calculator = dir + "/pocket calc";
    const std::string marker = dir + "/ran";
    const std::string go = dir + "/go";
    const std::string finished = dir + "/finished";
    std::filesystem::create_directories(dir);
    // It records how it was started, then runs until the test lets it finish.
    std::ofstream(calculator) << "#!/bin/sh\necho \"$0\" > '" << marker << "'\n"
                              << "i=0; while [ ! -e '" << go << "' ] && [ $i -lt 200 ]; do "
                              << "sleep 0.05; i=$((i+1)); done\n"
                              << "rm -f '" << go << "'; touch '" << finished << "'\n";
    ::chmod(calculator.c_str(), 0755);
    // Pumps events between looks so the frame keeps working, and gives up after 200 rounds instead
    // of hanging.
    auto waitFor = [](const std::string& path) {
        for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
            PumpEvents(25);
        return std::filesystem::exists(path);
    };

    wxTEST_DIALOG(ChooseMenu(frame, KAVOFrame::ID_CALCULATOR),
                  ExpectWith<wxMessageDialog>([](wxMessageDialog* d) {
                      EXPECT_EQ(d->GetMessage(), "Please locate the calculator program");
                      EXPECT_EQ(d->GetTitle(), "Not Found");
                      return wxID_OK;
                  }),
                  ExpectWith<wxFileDialog>([&](wxFileDialog* d) {
                      EXPECT_EQ(d->GetMessage(), "Where is the Calculator Program ?");
                      EXPECT_EQ(d->GetDirectory(), "/usr/bin");
                      EXPECT_EQ(d->GetWildcard(), "All files|*");
                      d->SetPath(calculator);
                      // The native chooser takes the selection once it has read the folder.
                      for (int i = 0; i < 100 && d->GetPath() != calculator; ++i)
                          PumpEvents(20);
                      EXPECT_EQ(d->GetPath(), calculator);
                      return wxID_OK;
                  }));
    // The script waits up to 200 turns of 0.05 seconds, about 10 seconds, for the go file. A
    // launch that blocked would return only after that, with the finished file already there.
    EXPECT_FALSE(std::filesystem::exists(finished)) << "the launch waited for the calculator";
    ASSERT_TRUE(waitFor(marker));
    std::string ran;
    std::getline(std::ifstream(marker), ran);
    // The script wrote its own path, so an exact match shows that the blanks did not split it.
    EXPECT_EQ(ran, calculator);
    EXPECT_EQ(myConfig::Get()->ReadRoot("CalculatorPath"), calculator);
    // Creating the file releases the script, which deletes it again so that the second launch
    // waits as well.
    std::ofstream(go).close();
    EXPECT_TRUE(waitFor(finished));

    // Known now: no questions.
    std::filesystem::remove(marker);
    // Files left from the first launch would satisfy the waits below even if nothing ran.
    std::filesystem::remove(finished);
    {
        // A hook without expectations fails on any modal dialog, so a repeated question would be
        // caught.
        wxTestingModalHook hook;
        ChooseMenu(frame, KAVOFrame::ID_CALCULATOR);
        hook.CheckUnmetExpectations();
    }
    EXPECT_TRUE(waitFor(marker));
    std::ofstream(go).close();
    EXPECT_TRUE(waitFor(finished));
}

TEST_F(FrameTest, CalculatorThatCannotRunIsAskedForAndCancelStoresNothing)
{
    // The file exists but has no execute permission, so a check for existence alone would not lead
    // to the question.
    const std::string notProgram = testing_support::TestHome() + "/notes.txt";
    std::ofstream(notProgram) << "not a program\n";
    myConfig::Get()->WriteRoot("CalculatorPath", notProgram);
    // Cancelling the first message must end it there; a file dialog after it would be unexpected
    // and fail. The stored path stays as it was.
    wxTEST_DIALOG(ChooseMenu(frame, KAVOFrame::ID_CALCULATOR),
                  wxExpectModal<wxMessageDialog>(wxCANCEL));
    EXPECT_EQ(myConfig::Get()->ReadRoot("CalculatorPath"), notProgram);
}

TEST_F(FrameTest, TheCaptionIsTheChosenProfilesTitle)
{
    // Gives a late caption change time to happen, such as a return to the product line that is
    // shown while signing in.
    PumpEvents(300);
    EXPECT_EQ(frame->GetCaption(), "Test database");
}

}  // namespace
