// A new user's first minutes with the windows: real keys and clicks where a trap was seen.

#include "app/KAVOApp.h"
#include "app/KAVOFrame.h"
#include "app/KAVOPage.h"
#include "app/kfReport.h"
#include "app/kcConfigChooser.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/krReport.h"
#include "design/krTarget.h"
#include "tests/app/appTest.h"
#include "tools/KAVOChooser.h"
#include "tools/KAVOQuickPicks.h"
#include "tools/KAVOSearcher.h"
#include "tools/kcQueryList.h"

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>

using app_test::Click;
using app_test::ExpectWith;
using app_test::ProfilesFile;
using app_test::TestProfile;
using testing_support::AnswerMessageBoxes;
using testing_support::LogRecorder;
using testing_support::ModalDialog;
using testing_support::PumpEvents;
using testing_support::RealClick;
using testing_support::TestDatabase;
using testing_support::WhenModal;

namespace {

// The test program's application is not KAVOApp: give it the program's Escape key.
class EscapeHook {
public:
    // The binding lasts as long as the object. A test declares one as a local, and the application
    // is back to its own key handling when the test ends.
    EscapeHook() { wxTheApp->Bind(wxEVT_CHAR_HOOK, &EscapeHook::OnKey); }
    // Unbind finds the handler by the same event type and function that Bind was given, so the two
    // lines must change together.
    ~EscapeHook() { wxTheApp->Unbind(wxEVT_CHAR_HOOK, &EscapeHook::OnKey); }

private:
    static void OnKey(wxKeyEvent& event)
    {
        // A character hook that does not skip its event swallows the key. Skipping what
        // HandleEscapeKey leaves alone lets ordinary keys reach the focused window.
        if (!HandleEscapeKey(event))
            event.Skip();
    }
};

// Accepts null, which TearDown passes when a test never opened a frame.
void CloseFrame(KAVOFrame* frame)
{
    // The order matters: the pointer is compared with MainFrame() before IsBeingDeleted() is
    // called through it. Close(true) tells the frame that it may not veto.
    if (frame && MainFrame() == frame && !frame->IsBeingDeleted())
        frame->Close(true);
    // A closed frame is only scheduled for deletion; the event loop has to run before it is really
    // gone.
    PumpEvents(50);
}

// Gives `window` the keyboard focus as a user's click would, then lets the display settle.
void FocusForKeys(wxWindow* window)
{
    // Simulated keys go to whatever window has the focus, and the display server grants focus with
    // a delay. Without the raise and the wait, the first keys could land elsewhere.
    wxGetTopLevelParent(window)->Raise();
    window->SetFocus();
    PumpEvents(150);
}

// Counts the dialogs that are modal right now and satisfy `kind`. The predicate is asked last, so
// it sees only modal dialogs and need only tell their class.
int ModalCount(const std::function<bool(wxWindow*)>& kind)
{
    int count = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && kind(d))
            ++count;
    return count;
}

// Each test gets a database with the reports Alpha and Beta and a settings file whose one profile
// leads to it. The frame is opened only by tests that call StartFrame, since some test a dialog
// alone or need to drive the start themselves.
class FirstHourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Alpha", "Beta"}) {
            tdb.Exec(
                wxString::Format("insert into reports(created,name) values(now(),'%s')", name));
            // Read directly after its insert, before another insert replaces it. ids[0] is
            // therefore Alpha and ids[1] is Beta.
            ids.push_back(tdb->LastInsertId());
        }
        testing_support::ResetSettings(ProfilesFile({TestProfile("Test database", tdb.name())}));
    }
    void StartFrame()
    {
        // The frame's constructor shows the database choice itself and returns only after an
        // answer, so the expectation has to surround the construction. The answer 0 is the index
        // of the only profile in the settings.
        wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                      ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
        ASSERT_NE(frame->GetDatabase(), nullptr);
        notebook = frame->GetNotebook();
    }
    void TearDown() override
    {
        // The frame goes first, while its database still exists: tdb is a member and is destroyed
        // only after TearDown.
        CloseFrame(frame);
        testing_support::ResetSettings();
    }
    std::vector<wxString> GoLabels()
    {
        std::vector<wxString> labels;
        // GetItemLabelText drops mnemonic marks, so a name such as "Alpha & Omega" comes back
        // whole only if its ampersand was escaped when the menu label was set.
        for (wxMenuItem* item : frame->GetGoMenu()->GetMenuItems())
            labels.push_back(item->GetItemLabelText());
        return labels;
    }
    // Null when the page in front is not a report, as with the stored reports page.
    kfReport* CurrentPage() { return dynamic_cast<kfReport*>(notebook->GetCurrentPage()); }

    TestDatabase tdb;
    std::vector<unsigned> ids;
    // Owned by the toolkit, which deletes it after Close; the fixture holds only a pointer.
    KAVOFrame* frame = nullptr;
    wxNotebook* notebook = nullptr;
};

}  // namespace

// A new report has no name: its page must still open (an empty menu label is a toolkit
// assertion, and the harness fails on it) and show a label; renaming updates both places.
TEST_F(FirstHourTest, NamelessReportShowsALabelAndRenamesFollow)
{
    StartFrame();
    tdb.Exec("insert into reports(created) values(now())");
    const unsigned nameless = tdb->LastInsertId();
    frame->Dispatch(kCmdOpenReport, static_cast<int>(nameless));
    // The stored reports page is always there as page 0, so the first opened report is page 1 and
    // makes the count 2.
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    EXPECT_EQ(notebook->GetPageText(1), "(no name)");
    EXPECT_EQ(GoLabels(), (std::vector<wxString>{"Stored Reports", "(no name)"}));

    frame->Dispatch(kCmdOpenReport, static_cast<int>(ids[0]));
    auto* name = dynamic_cast<wxTextCtrl*>(CurrentPage()->FindWindow(krReport::kNameId));
    ASSERT_NE(name, nullptr);
    // SetValue sends a text event just as typing does, so the page's own handling of a rename
    // runs. The checks below then follow the new name to the database, the tab and the Go menu.
    name->SetValue("Alpha & Omega");
    PumpEvents(20);
    EXPECT_EQ(tdb->QueryValue(wxString::Format("select name from reports where id=%u", ids[0])),
              "Alpha & Omega");
    EXPECT_EQ(notebook->GetPageText(2), "Alpha & Omega");
    EXPECT_EQ(GoLabels(),
              (std::vector<wxString>{"Stored Reports", "(no name)", "Alpha & Omega"}));

    // After the page before it closes, the label moved up stays the new name.
    notebook->SetSelection(1);
    frame->Dispatch(kCmdDone, 1);
    EXPECT_EQ(GoLabels(), (std::vector<wxString>{"Stored Reports", "Alpha & Omega"}));
    name->SetValue("");
    PumpEvents(20);
    EXPECT_EQ(GoLabels(), (std::vector<wxString>{"Stored Reports", "(no name)"}));
}

// Fills the report tables for both reports, deletes one through its page and compares row counts
// before and after. The neighbour's counts show that the delete is limited to the one report.
TEST_F(FirstHourTest, DeleteReportAsksByNameAndRemovesEveryRowAtOnce)
{
    StartFrame();
    // The doomed report and a neighbour with one row in every report table.
    for (unsigned id : ids) {
        tdb.Exec(
            wxString::Format("insert into reportQueries(created,reportId,name) "
                             "values(now(),%u,'q')",
                             id));
        // Needed as the key of the next insert: a query layout carries the ID of its query, not
        // that of the report. Pictures, in contrast, share the report's ID.
        const unsigned query = tdb->LastInsertId();
        tdb.Exec(wxString::Format("insert into reportQueryLayouts(ID,created) values(%u,now())",
                                  query));
        tdb.Exec(
            wxString::Format("insert into reportParameters(created,reportId,name) "
                             "values(now(),%u,'p')",
                             id));
        tdb.Exec(
            wxString::Format("insert into reportTriggers(created,reportId,name) "
                             "values(now(),%u,'t')",
                             id));
        tdb.Exec(wxString::Format("insert into reportPictures(ID,created) values(%u,now())", id));
    }
    // Returns seven counts as one string in the order of the subqueries, so a failure shows which
    // table is wrong. The format uses %1$u throughout, which lets the single id fill every place.
    auto rowsOf = [this](unsigned id) {
        return tdb->QueryValue(
            wxString::Format("select concat_ws(',',(select count(*) from reports where ID=%1$u),"
                             "(select count(*) from reportLayouts where ID=%1$u),"
                             "(select count(*) from reportPictures where ID=%1$u),"
                             "(select count(*) from reportQueries where reportId=%1$u),"
                             "(select count(*) from reportQueryLayouts where ID in "
                             "(select ID from reportQueries where reportId=%1$u)),"
                             "(select count(*) from reportParameters where reportId=%1$u),"
                             "(select count(*) from reportTriggers where reportId=%1$u))",
                             id));
    };
    // Beta is opened first so that Alpha's page ends up in front, where CurrentPage() finds it for
    // the delete.
    frame->Dispatch(kCmdOpenReport, static_cast<int>(ids[1]));
    frame->Dispatch(kCmdOpenReport, static_cast<int>(ids[0]));
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    // No insert above fills reportLayouts, yet its count must be 1 too, so this is checked only
    // after both pages have been opened.
    EXPECT_EQ(rowsOf(ids[0]), "1,1,1,1,1,1,1");
    kfReport* page = CurrentPage();

    wxString asked;
    wxTEST_DIALOG(Click(page, kfReport::kDeleteReportId),
                  ExpectWith<wxMessageDialog>([&asked](wxMessageDialog* d) {
                      // The text is copied while the dialog exists; after the answer there is
                      // nothing left to ask.
                      asked = d->GetMessage();
                      return wxID_NO;
                  }));
    EXPECT_TRUE(asked.Contains("\"Alpha\"")) << asked;
    PumpEvents(20);
    EXPECT_EQ(rowsOf(ids[0]), "1,1,1,1,1,1,1") << "No keeps the report";
    EXPECT_EQ(notebook->GetPageCount(), 3u);

    // The same page is clicked again, which works only because the No before it left the page
    // open. After this Yes, `page` must not be used.
    wxTEST_DIALOG(Click(page, kfReport::kDeleteReportId),
                  wxExpectModal<wxMessageDialog>(wxID_YES));
    PumpEvents(50);
    EXPECT_EQ(rowsOf(ids[0]), "0,0,0,0,0,0,0");
    EXPECT_EQ(rowsOf(ids[1]), "1,1,1,1,1,1,1") << "another report lost rows";
    EXPECT_EQ(notebook->GetPageCount(), 2u) << "the deleted report's page stays open";
    EXPECT_EQ(frame->GetPageKeys().size(), 2u);
    EXPECT_EQ(GoLabels(), (std::vector<wxString>{"Stored Reports", "Beta"}));
}

// Down, Down, Right (expand), Down, Enter: the focus stays in the tree through the expand,
// so Enter chooses the row and no blank report is made.
TEST_F(FirstHourTest, TreeKeepsTheFocusThroughAnExpand)
{
    tdb.Exec(
        "insert into quickpicks(class,title,query) values"
        "('Reports','1 Nothing','select id,name from reports where 0'),"
        "('Reports','2 Reports by Name','select id,name from reports order by name')");
    KAVOChooser chooser(&tdb.db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
    chooser.SetTable(tables::kReports, {"name", "created"});
    chooser.LoadClass("Reports");
    testing_support::Watchdog watchdog;
    wxWindow* focusAfterExpand = nullptr;
    // Registered before Choose, which does not return until the dialog ends; the code here runs
    // inside that modal loop.
    WhenModal<KAVOChooser>([&](KAVOChooser& d) {
        FocusForKeys(d.GetTree());
        wxUIActionSimulator keys;
        for (int key : {WXK_DOWN, WXK_DOWN, WXK_RIGHT}) {
            keys.Char(key);
            // Each key gets time to take effect before the next, above all Right, which makes the
            // tree show the rows of the second quick pick.
            PumpEvents(250);
        }
        // Noted between the expand and the next key, the moment in question, and compared only
        // after the dialog has closed.
        focusAfterExpand = wxWindow::FindFocus();
        keys.Char(WXK_DOWN);
        PumpEvents(150);
        keys.Char(WXK_RETURN);
        PumpEvents(250);
        // If Enter chose a row the dialog has ended by itself. Otherwise it is cancelled here, so
        // that Choose returns and the checks can report the failure.
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    const unsigned chosen = chooser.Choose(true, tables::kReports, true);
    EXPECT_EQ(focusAfterExpand, static_cast<wxWindow*>(chooser.GetTree()));
    EXPECT_EQ(chosen, ids[0]) << "Alpha is the first report by name";
    EXPECT_EQ(tdb->QueryValue("select count(*) from reports"), "2") << "a blank report was made";
}

// Escape in the database choice that follows a failed connection: one choice stays up.
TEST_F(FirstHourTest, EscapeInTheDatabaseChoiceOpensNoSecondOne)
{
    // This profile comes first in the settings, so index 0 is the one that fails and index 1 the
    // one that connects.
    app_test::ProfileText wrong = TestProfile("Wrong password", tdb.name());
    wrong.pass = "not-the-password";
    testing_support::ResetSettings(
        ProfilesFile({wrong, TestProfile("Test database", tdb.name())}));
    LogRecorder log;
    EscapeHook hook;
    auto isChooser = [](wxWindow* w) { return dynamic_cast<kcConfigChooser*>(w) != nullptr; };
    // `step` says what the timer does next: 0 answers with the wrong profile, 1 presses Escape in
    // the choice that comes back, 2 waits and then takes the good profile. `mostOpen` keeps the
    // highest number of choices seen at one time.
    int step = 0, mostOpen = 0;
    wxLongLong escapedAt;
    wxTimer driver;
    // A timer drives the dialogs because the frame's constructor, further down, blocks in their
    // modal loops, where timer events still arrive. Ticks that find no choice open do nothing.
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* d = ModalDialog<kcConfigChooser>();
        if (!d)
            return;
        // Counted on each tick before acting, so a second choice that appears during the wait
        // after Escape is seen even if it would close again later.
        mostOpen = std::max(mostOpen, ModalCount(isChooser));
        if (step == 0) {
            step = 1;
            d->EndModal(0);  // the wrong password
        } else if (step == 1) {
            step = 2;
            FocusForKeys(d->GetList());
            wxUIActionSimulator().Char(WXK_ESCAPE);
            // Starts the wait of 600 ms. At one tick every 50 ms that leaves about a dozen looks
            // for a second choice.
            escapedAt = wxGetLocalTimeMillis();
        } else if (wxGetLocalTimeMillis() - escapedAt > 600) {
            d->EndModal(1);  // each choice still up takes the good profile
        }
    });
    driver.Start(50);
    testing_support::Watchdog watchdog(40);
    frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize);
    driver.Stop();
    // Proves that the choice did return after the failed connection and that Escape was sent;
    // without this a count of one would show nothing.
    EXPECT_EQ(step, 2);
    EXPECT_EQ(mostOpen, 1) << "Escape stacked another database choice";
    EXPECT_TRUE(frame->GetDatabase() && frame->GetDatabase()->IsConnected());
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 1u);
}

// Go menu open, Escape: the menu closes, the report page stays.
TEST_F(FirstHourTest, EscapeThatClosesAMenuLeavesThePage)
{
    StartFrame();
    EscapeHook hook;
    frame->Dispatch(kCmdOpenReport, static_cast<int>(ids[0]));
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    bool opened = false;
    // Skipped so that the frame still gets its own menu event. The flag separates "Escape closed
    // the menu" from "the menu never opened".
    frame->Bind(wxEVT_MENU_OPEN, [&opened](wxMenuEvent& e) {
        opened = true;
        e.Skip();
    });
    FocusForKeys(CurrentPage());
    wxUIActionSimulator keys;
    keys.Char('g', wxMOD_ALT);
    PumpEvents(400);
    keys.Char(WXK_ESCAPE);
    PumpEvents(600);
    EXPECT_TRUE(opened) << "Alt+G did not open the Go menu";
    EXPECT_EQ(notebook->GetPageCount(), 2u) << "Escape closed the page with the menu";
    // A later Escape, with no menu in the way, closes the page as before.
    keys.Char(WXK_ESCAPE);
    PumpEvents(400);
    EXPECT_EQ(notebook->GetPageCount(), 1u);
}

// Types real keys instead of setting the value, so anything that takes the focus away or selects
// the text between two letters would show as missing characters.
TEST_F(FirstHourTest, SearcherTakesEveryTypedCharacter)
{
    KAVOSearcher searcher(&tdb.db(), nullptr);
    testing_support::Watchdog watchdog;
    wxString typed;
    WhenModal<KAVOSearcher>([&](KAVOSearcher& d) {
        auto* text = dynamic_cast<wxTextCtrl*>(d.FindWindow(KAVOSearcher::ID_TEXT));
        ASSERT_NE(text, nullptr);
        FocusForKeys(text);
        wxUIActionSimulator keys;
        keys.Text("Cust");
        PumpEvents(300);
        // Read before the Cancel below, which ends the dialog and lets Search return.
        typed = text->GetValue();
        Click(&d, KAVOSearcher::ID_CANCEL);
    });
    searcher.Search(tables::kReports, {"name"}, "");
    EXPECT_EQ(typed, "Cust");
}

// New, Delete (answered Yes), Escape: the Quick Pick Editor closes.
TEST_F(FirstHourTest, EscapeClosesTheQuickPickEditorAfterADelete)
{
    AnswerMessageBoxes yes(wxID_YES);
    testing_support::Watchdog watchdog;
    bool openAfterEscape = false;
    // Has to be in place before the editor is constructed below, because the constructor itself
    // runs the dialog until it closes.
    WhenModal<KAVOQuickPicks>([&](KAVOQuickPicks& d) {
        d.Raise();
        PumpEvents(150);
        RealClick(d.FindWindow(KAVOQuickPicks::ID_NEW));
        RealClick(d.FindWindow(KAVOQuickPicks::ID_DELETE));
        wxUIActionSimulator().Char(WXK_ESCAPE);
        PumpEvents(300);
        openAfterEscape = d.IsModal();
        if (openAfterEscape)
            d.EndModal(wxID_CANCEL);
    });
    KAVOQuickPicks editor(nullptr, &tdb.db());
    EXPECT_FALSE(openAfterEscape);
    // ASSERT because the next line indexes the first message. Exactly one is expected: New must
    // not ask anything, and Delete must ask once.
    ASSERT_EQ(yes.Messages().size(), 1u) << "Delete did not ask first";
    EXPECT_TRUE(yes.Messages()[0].Contains("\"New : New Query\"")) << yes.Messages()[0];
    EXPECT_EQ(tdb->QueryValue("select count(*) from quickpicks"), "0");
}

// Enter just after connecting, at start-up and after a Logout: the focus is on the stored
// reports list, and the Enter does not log out.
TEST_F(FirstHourTest, EnterJustAfterConnectingDoesNotLogOut)
{
    tdb.Exec("insert into storedReports(created,name) values(now(),'Nightly')");
    StartFrame();
    // Created after StartFrame, which answers its own database choice, so Asked() grows only with
    // the choices that follow a logout.
    app_test::AnswerDatabaseChoice signIn;
    testing_support::Watchdog watchdog;
    // Looks the list up anew on each call, so the second round does not rely on a window from
    // before the logout. Gives null when page 0 holds no such control.
    auto list = [this] {
        auto* target = testing_support::FindChild<krTarget>(notebook->GetPage(0));
        return target ? static_cast<wxWindow*>(target->GetList()) : nullptr;
    };
    // Enter on the list opens the stored report under its cursor, which is for the list to say.
    auto closeEditor = [] {
        return testing_support::WhenShown<wxDialog>("Stored Report Editor",
                                                    [](wxDialog& d) { d.EndModal(wxID_CANCEL); });
    };
    // The Logout click that ends the first round is also the set-up of the second, so the order
    // inside the loop matters.
    for (const char* when : {"at start-up", "after a Logout"}) {
        // Made anew in each round and kept until its end, so that an editor opened by Enter is
        // cancelled and does not block the test.
        auto editor = closeEditor();
        SCOPED_TRACE(when);
        PumpEvents(300);
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(wxWindow::FindFocus(), list());
        // Without a window manager the keys go to the window under the pointer.
        const wxRect rect = frame->GetScreenRect();
        wxUIActionSimulator keys;
        keys.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
        PumpEvents(100);
        // The count tells the two actions apart: if it is n here, it must still be n after Enter
        // and n + 1 after the click on the button.
        const int before = signIn.Asked();
        keys.Char(WXK_RETURN);
        PumpEvents(400);
        EXPECT_EQ(signIn.Asked(), before) << "Enter logged out";
        RealClick(frame->FindWindow(KAVOFrame::ID_LOGOUT_BUTTON));
        PumpEvents(300);
        ASSERT_EQ(signIn.Asked(), before + 1) << "the Logout button did not log out";
    }
}
