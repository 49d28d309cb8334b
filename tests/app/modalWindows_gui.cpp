// The main window behind an open dialog, after the dialog has shown its "Getting
// Information" progress: real clicks on its Logout and Done buttons and on its menu bar do
// nothing, and the dialog carries on as if they had never been made.

#include "app/KAVOFrame.h"
#include "app/kfReport.h"
#include "db/KAVOUser.h"
#include "db/kcDatabase.h"
#include "design/krQuery.h"
#include "design/krQueryEditor.h"
#include "design/krListPanel.h"
#include "tests/app/appTest.h"
#include "tests/tools/progressRecorder.h"
#include "tools/KAVOChooser.h"
#include "tools/KAVOQuickPicks.h"
#include "tools/KAVOSearcher.h"
#include "tools/kcQueryList.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <functional>

using app_test::ExpectWith;
using app_test::ProfilesFile;
using app_test::TestProfile;
using testing_support::PumpEvents;
using testing_support::TestDatabase;
using testing_support::WhenShown;

namespace {

void MovePointer(const wxPoint& at)
{
    wxUIActionSimulator().MouseMove(at);
    PumpEvents(50);
}

void RealClickAt(const wxPoint& at)
{
    MovePointer(at);
    wxUIActionSimulator().MouseClick();
    PumpEvents(250);
}

void RealClick(wxWindow* window)
{
    ASSERT_NE(window, nullptr);
    RealClickAt(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
}

// Real keys for `dialog`. Without a window manager the keyboard goes to the window under the
// pointer, so the pointer goes back over the dialog first.
void Keys(wxDialog& dialog, wxWindow* focus, std::initializer_list<int> keys)
{
    const wxRect shown = dialog.GetScreenRect().Intersect(
        wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    MovePointer(shown.GetPosition() + shown.GetSize() / 2);
    dialog.Raise();
    if (focus)
        focus->SetFocus();
    PumpEvents(150);
    wxUIActionSimulator sim;
    for (int key : keys) {
        sim.Char(key);
        PumpEvents(300);
    }
}

class ModalWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Alpha", "Beta"}) {
            tdb.Exec(
                wxString::Format("insert into reports(created,name) values(now(),'%s')", name));
            reports.push_back(tdb->LastInsertId());
        }
        tdb.Exec(
            wxString::Format("insert into reportQueries(created,reportId,name,runOrder) "
                             "values(now(),%u,'Cards',1)",
                             reports[0]));
        const unsigned query = tdb->LastInsertId();
        tdb.Exec(
            wxString::Format("insert into reportQueryLayouts(ID,created,type) "
                             "values(%u,now(),3)",
                             query));
        tdb.Exec(
            "insert into quickpicks(class,title,query) values"
            "('Reports','Reports by Name','select id,name from reports order by name')");
        testing_support::ResetSettings(ProfilesFile({TestProfile("Test database", tdb.name())}));
        wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                      ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
        ASSERT_NE(frame->GetDatabase(), nullptr);
        notebook = frame->GetNotebook();
        PumpEvents(300);
        frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
            menuOpened = true;
            e.Skip();
        });
        signIns = std::make_unique<app_test::AnswerDatabaseChoice>();
    }
    void TearDown() override
    {
        signIns.reset();
        if (MainFrame() == frame && !frame->IsBeingDeleted())
            frame->Close(true);
        PumpEvents(50);
        testing_support::ResetSettings();
    }
    wxWindow* OnStoredReports(int id) { return notebook->GetPage(0)->FindWindow(id); }

    // Clicks the main window's Logout and Done buttons, its File menu and the windows in
    // `alsoBehind`, each where nothing covers it, and asks the main window to close; checks
    // that none of it did anything.
    void ClickBehind(wxDialog& dialog, std::vector<wxWindow*> alsoBehind = {})
    {
        EXPECT_GT(progress.CountShown("Fetching Data"), 0u) << "no progress was shown";
        const size_t pages = notebook->GetPageCount();
        const int page = notebook->GetSelection();
        kcDatabase* db = frame->GetDatabase();
        // Out of the way of what is clicked: beside the main window, partly off the screen.
        const wxPoint at = dialog.GetPosition();
        dialog.Move(frame->GetScreenRect().GetRight() + 5, dialog.GetPosition().y);
        PumpEvents(100);
        menuOpened = false;
        std::vector<wxWindow*> targets = {frame->FindWindow(KAVOFrame::ID_LOGOUT_BUTTON),
                                          frame->FindWindow(KAVOFrame::ID_DONE_BUTTON)};
        targets.insert(targets.end(), alsoBehind.begin(), alsoBehind.end());
        for (wxWindow* target : targets)
            RealClick(target);
        const wxRect bar = frame->GetMenuBar()->GetScreenRect();
        RealClickAt(wxPoint(bar.x + 15, bar.y + bar.height / 2));  // "File"
        if (menuOpened) {
            wxUIActionSimulator().Char(WXK_ESCAPE);
            PumpEvents(300);
        }
        // The close box, which a window manager draws outside the dialog's reach (none runs here).
        EXPECT_FALSE(frame->Close()) << "the main window closed behind the dialog";
        PumpEvents(300);
        EXPECT_FALSE(frame->IsBeingDeleted());
        EXPECT_FALSE(frame->IsClosing());
        EXPECT_FALSE(menuOpened) << "the File menu opened behind the dialog";
        EXPECT_EQ(signIns->Asked(), 0) << "Logout went through behind the dialog";
        EXPECT_EQ(frame->GetDatabase(), db);
        EXPECT_EQ(notebook->GetPageCount(), pages) << "a page closed behind the dialog";
        EXPECT_EQ(notebook->GetSelection(), page);
        EXPECT_TRUE(dialog.IsModal());
        dialog.Move(at);
        PumpEvents(100);
    }

    TestDatabase tdb;
    std::vector<unsigned> reports;
    KAVOFrame* frame = nullptr;
    wxNotebook* notebook = nullptr;
    std::unique_ptr<app_test::AnswerDatabaseChoice> signIns;
    bool menuOpened = false;
    tools_test::ProgressRecorder progress;
    testing_support::Watchdog watchdog{60};
};

}  // namespace

// Report Editor, Down, Right (an entry opens), clicks behind; then the same chooser opens
// the entry again and chooses a report.
TEST_F(ModalWindowsTest, ChooserOfReportEditor)
{
    auto chooser = WhenShown<KAVOChooser>("Chooser", [&](KAVOChooser& d) {
        Keys(d, d.GetTree(), {WXK_DOWN, WXK_RIGHT});
        ClickBehind(d);
        Keys(d, d.GetTree(), {WXK_LEFT, WXK_RIGHT, WXK_DOWN, WXK_RETURN});
    });
    RealClick(OnStoredReports(kfReport::kReportEditorId));
    PumpEvents(300);
    EXPECT_TRUE(chooser->Done());
    EXPECT_EQ(notebook->GetPageCount(), 2u) << "the chooser did not open Alpha";
}

// Find in the chooser, a search (progress), clicks behind; Escape closes Find, then the chooser.
TEST_F(ModalWindowsTest, SearcherOverTheChooser)
{
    bool searched = false;
    auto searcher = WhenShown<KAVOSearcher>("Find", [&](KAVOSearcher& d) {
        Keys(d, d.FindWindow(KAVOSearcher::ID_TEXT), {'A', 'l', WXK_RETURN});
        searched = d.GetList()->GetItemCount() == 1;
        ClickBehind(d);
        Keys(d, nullptr, {WXK_ESCAPE});
    });
    auto chooser = WhenShown<KAVOChooser>("Chooser", [&](KAVOChooser& d) {
        RealClick(d.FindWindow(KAVOChooser::ID_FIND));
        EXPECT_TRUE(d.IsModal());
        ClickBehind(d);
        Keys(d, d.GetTree(), {WXK_ESCAPE});
    });
    RealClick(OnStoredReports(kfReport::kReportEditorId));
    PumpEvents(300);
    EXPECT_TRUE(searcher->Done());
    EXPECT_TRUE(chooser->Done());
    EXPECT_TRUE(searched);
    EXPECT_EQ(notebook->GetPageCount(), 1u);
}

// A report's page, Edit on its query, Choose... (a chooser over the Query Editor), Down Down
// Right, Escape: clicks behind the Query Editor, whose page stays; Escape closes the editor.
TEST_F(ModalWindowsTest, QueryEditorAfterItsChooser)
{
    frame->Dispatch(kCmdOpenReport, static_cast<int>(reports[0]));
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    PumpEvents(300);
    auto* queries = testing_support::FindChild<krQuery>(notebook->GetPage(1));
    ASSERT_NE(queries, nullptr);
    queries->Select(0);
    queries->OnSelect();
    bool closedByEscape = false;
    auto subReports = WhenShown<KAVOChooser>("Chooser", [&](KAVOChooser& d) {
        Keys(d, d.GetTree(), {WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_ESCAPE});
    });
    auto editor = WhenShown<krQueryEditor>("Query Editor", [&](krQueryEditor& d) {
        RealClick(d.FindWindow(krQueryEditor::kChooseId));
        ClickBehind(d);
        Keys(d, nullptr, {WXK_ESCAPE});
        closedByEscape = !d.IsModal();
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    RealClick(queries->GetButton(krQuery::kEditId));
    PumpEvents(300);
    EXPECT_TRUE(subReports->Done());
    EXPECT_TRUE(editor->Done());
    EXPECT_TRUE(closedByEscape) << "Escape did not close the Query Editor";
    EXPECT_EQ(notebook->GetPageCount(), 2u);
}

// Quick Picks, Test, open the entry, Enter (a row chosen): clicks behind the Quick Pick
// Editor, on Report Editor too, open no second chooser; Escape closes the editor.
TEST_F(ModalWindowsTest, QuickPickEditorAfterATest)
{
    int choosers = 0;
    bool closedByEscape = false;
    auto test = WhenShown<KAVOChooser>("Chooser", [&](KAVOChooser& d) {
        ++choosers;
        Keys(d, d.GetTree(), {WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_RETURN});
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    auto editor = WhenShown<KAVOQuickPicks>("Quick Pick Editor", [&](KAVOQuickPicks& d) {
        auto* list = dynamic_cast<wxListBox*>(d.FindWindow(KAVOQuickPicks::ID_LIST));
        ASSERT_NE(list, nullptr);
        list->SetSelection(0);
        wxCommandEvent select(wxEVT_LISTBOX, KAVOQuickPicks::ID_LIST);
        select.SetEventObject(list);
        select.SetInt(0);
        list->GetEventHandler()->ProcessEvent(select);
        RealClick(d.FindWindow(KAVOQuickPicks::ID_TEST));
        ClickBehind(d, {OnStoredReports(kfReport::kReportEditorId)});
        EXPECT_EQ(choosers, 1) << "Report Editor opened a chooser behind the Quick Pick Editor";
        Keys(d, nullptr, {WXK_ESCAPE});
        closedByEscape = !d.IsModal();
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    RealClick(OnStoredReports(kfReport::kQuickPicksId));
    PumpEvents(300);
    EXPECT_TRUE(test->Done());
    EXPECT_TRUE(editor->Done());
    EXPECT_TRUE(closedByEscape) << "Escape did not close the Quick Pick Editor";
    EXPECT_EQ(notebook->GetPageCount(), 1u);
}
