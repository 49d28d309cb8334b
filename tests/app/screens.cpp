// vexa_screens: pictures of the windows a new user meets, for a person to look at, one PNG
// each in the folder VEXA_SCREENSHOT_DIR names. Not a test: nothing here can tell a good
// picture from a bad one. scripts/screens builds it, starts its database server and runs it
// (VEXA_SCREEN=900x600 scripts/screens gives the small screen).

#include "app/KAVOFrame.h"
#include "app/kfReport.h"
#include "app/kfSaveDialog.h"
#include "app/krWindowedHost.h"
#include "app/myConfig.h"
#include "app/kcConfigChooser.h"
#include "app/kcConfigEdit.h"
#include "db/kcDatabase.h"
#include "design/krParamEditor.h"
#include "design/krTargetEditor.h"
#include "design/krTriggerEditor.h"
#include "engine/krRunner.h"
#include "resources/images.h"
#include "tests/app/appTest.h"
#include "tests/engine/reportFixture.h"
#include "tools/KAVOBackup.h"
#include "tools/KAVOChooser.h"
#include "tools/KAVOQuickPicks.h"
#include "tools/KAVOSearcher.h"

#include <wx/dcmemory.h>
#include <wx/notebook.h>

#include <cstdlib>
#include <string>

using app_test::ExpectWith;
using app_test::ProfilesFile;
using app_test::TestProfile;
using testing_support::PumpEvents;
using testing_support::TestDatabase;
using testing_support::WhenModal;

namespace {

std::string g_dir;

// The folder the pictures go to; a run without one fails rather than write nothing.
bool PicturesFolder()
{
    const char* dir = std::getenv("VEXA_SCREENSHOT_DIR");
    if (!dir || !*dir) {
        ADD_FAILURE() << "VEXA_SCREENSHOT_DIR names no folder: run scripts/screens";
        return false;
    }
    g_dir = dir;
    return true;
}

void Shot(const std::string& name)
{
    PumpEvents(300);
    EXPECT_TRUE(testing_support::TakeScreenshot(g_dir + "/" + name + ".png")) << name;
}

// Runs `open` (which shows a modal dialog of type T), takes its picture, closes it.
template <class T>
void ShotOfModal(const std::string& name, const std::function<void()>& open)
{
    testing_support::Watchdog watchdog;
    WhenModal<T>([name](T& d) {
        Shot(name);
        d.EndModal(wxID_CANCEL);
    });
    open();
}

}  // namespace

TEST(Screens, WindowsOfTheFirstHour)
{
    if (!PicturesFolder())
        return;
    TestDatabase tdb;
    tdb.Exec("insert into reports(created,name) values(now(),'Customer List')");
    const unsigned report = tdb->LastInsertId();
    tdb.Exec(
        wxString::Format("insert into reportQueries(created,reportId,name,runOrder) "
                         "values(now(),%u,'Customers',1)",
                         report));
    const unsigned query = tdb->LastInsertId();
    tdb.Exec(
        wxString::Format("insert into reportQueryLayouts(ID,created,x,y,width,height) "
                         "values(%u,now(),0.5,0.5,5,2)",
                         query));
    tdb.Exec(
        wxString::Format("insert into reportParameters(created,reportId,name) "
                         "values(now(),%u,'since')",
                         report));
    const unsigned parameter = tdb->LastInsertId();
    tdb.Exec(
        wxString::Format("insert into reportTriggers(created,reportId,name) "
                         "values(now(),%u,'New Trigger')",
                         report));
    const unsigned trigger = tdb->LastInsertId();
    tdb.Exec("insert into storedReports(created,name,`trigger`) values(now(),'Nightly','t')");
    const unsigned stored = tdb->LastInsertId();
    tdb.Exec(
        "insert into quickpicks(class,title,query) values"
        "('Reports','All Reports','select id,name from reports order by name')");
    testing_support::ResetSettings(ProfilesFile(
        {TestProfile("Test database", tdb.name()), TestProfile("Closed period 2025", tdb.name()),
         TestProfile("Closed period 2026", tdb.name()), TestProfile("Training", tdb.name())}));

    KAVOFrame* frame = nullptr;
    wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                  ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
    ASSERT_NE(frame, nullptr);
    kcDatabase* db = frame->GetDatabase();
    Shot("stored-reports");
    frame->Dispatch(kCmdOpenReport, static_cast<int>(report));
    Shot("designer");
    auto* page = dynamic_cast<kfReport*>(frame->GetNotebook()->GetCurrentPage());
    ASSERT_NE(page, nullptr);

    ShotOfModal<kcConfigChooser>("choose-database", [frame] {
        kcConfigChooser chooser(frame, *myConfig::Get());
        chooser.Connect();
    });
    testing_support::ResetSettings();
    ShotOfModal<kcConfigChooser>("choose-database-empty", [frame] {
        kcConfigChooser chooser(frame, *myConfig::Get());
        chooser.Connect();
    });
    ShotOfModal<kcConfigEdit>("database-settings",
                              [frame] { kcConfigEdit edit(0, frame, myConfig::Get()); });
    ShotOfModal<KAVOQuickPicks>("quick-pick-editor", [page, db] { KAVOQuickPicks q(page, db); });
    ShotOfModal<KAVOChooser>("chooser", [page, db] {
        KAVOChooser chooser(db, page, wxID_ANY, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        chooser.SetTable("reports", {"name", "created"});
        chooser.LoadClass("Reports");
        chooser.Choose(true, "reports", true);
    });
    ShotOfModal<KAVOSearcher>("searcher", [page, db] {
        KAVOSearcher searcher(db, page, wxID_ANY,
                              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        searcher.Search("reports", {"name"}, "Cust");
    });
    ShotOfModal<krTriggerEditor>("trigger-editor",
                                 [page, db, trigger] { krTriggerEditor e(page, db, trigger); });
    ShotOfModal<krTargetEditor>("stored-report-editor",
                                [page, db, stored] { krTargetEditor e(page, db, stored); });
    ShotOfModal<krParamEditor>("parameter-editor",
                               [page, db, parameter] { krParamEditor e(page, db, parameter); });
    {
        // The native file chooser does not run its modal loop as the toolkit's dialogs do:
        // shown as the loop would show it, with its extra controls.
        struct ShownSaveDialog : kfSaveDialog {
            using kfSaveDialog::kfSaveDialog;
            void Build() { CreateExtraControl(); }
        } dialog(page);
        dialog.Build();
        dialog.Show();
        Shot("save-dialog");
        dialog.Hide();
    }
    // The windows of a run: its questions and the viewer.
    {
        krWindowedHost host;
        krParameterQuestion question;
        question.name = "since";
        question.prompt = "Orders placed since which day?";
        ShotOfModal<wxDialog>("date-question", [&] {
            wxDateTime date;
            host.AskDate(page, question, date);
        });
        question.prompt = "How many customers at most?";
        ShotOfModal<krNumberQuestion>("number-question", [&] {
            long value = 0;
            host.AskNumber(page, question, value);
        });
        question.prompt = "Which report?";
        question.quickPickClass = "Reports";
        ShotOfModal<KAVOChooser>("parameter-chooser", [&] {
            unsigned id = 0;
            host.ChooseQuickPick(page, *db, question, id);
        });
    }
    {
        engine_test::Reports reports(*db);
        const unsigned listed = reports.NewReport("Report list", 7.9, 10.45);
        reports.AddQuery(listed, "Names", "select name, created from reports", 0, 0.5, 0.5, 6, 3,
                         {{"RecordsPerPage", "1"}});
        krRunner runner(page, db, listed);
        testing_support::Watchdog watchdog;
        int shown = 0;
        auto viewer = testing_support::WhenShown<wxDialog>("Report Viewer", [&](wxDialog& d) {
            Shot("report-viewer");
            ++shown;
            d.EndModal(wxID_OK);
        });
        EXPECT_TRUE(runner.View(listed, 1));
        EXPECT_EQ(shown, 1);
    }
    ShotOfModal<KAVOBackup>("backup-manager", [page, db] {
        KAVOBackup backup(db, page, *myConfig::Get());
        backup.ShowRestore();
    });
    frame->Close(true);
    PumpEvents(100);
}

// Every built-in picture the windows ask for, side by side on one sheet.
TEST(Screens, BuiltinPictures)
{
    if (!PicturesFolder())
        return;
    const char* const pictures[] = {"buttonDatabase",   "buttonTools",
                                    "buttonReport",     "buttonLogout",
                                    "BUTTONQUICKPICKS", "BUTTONBACKUP",
                                    "BUTTONRESTORE",    "KAVO"};
    const int count = sizeof pictures / sizeof pictures[0];
    wxBitmap sheet(count * 72, 72);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(*wxLIGHT_GREY_BRUSH);
        dc.Clear();
        for (int i = 0; i < count; ++i)
            dc.DrawBitmap(GetBuiltinBitmap(pictures[i]), 4 + 72 * i, 4, true);
    }
    EXPECT_TRUE(sheet.SaveFile(wxString(g_dir) + "/pictures.png", wxBITMAP_TYPE_PNG));
}
