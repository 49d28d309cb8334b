#pragma once
// The walk through every window a new user meets in the first hour, shared by the pictures of
// scripts/screens and the translation tests: each window is opened as the program opens it,
// handed to a visit while it is shown, and closed.
#include "app/KAVOFrame.h"
#include "app/KAVOMailSettings.h"
#include "app/kcConfigChooser.h"
#include "app/kcConfigEdit.h"
#include "app/kfReport.h"
#include "app/kfSaveDialog.h"
#include "app/krWindowedHost.h"
#include "app/myConfig.h"
#include "db/kcDatabase.h"
#include "design/krParamEditor.h"
#include "design/krQueryEditor.h"
#include "design/krTargetEditor.h"
#include "design/krTriggerEditor.h"
#include "engine/krRunner.h"
#include "tests/app/appTest.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tools/KAVOBackup.h"
#include "tools/KAVOChooser.h"
#include "tools/KAVOQuickPicks.h"
#include "tools/KAVOSearcher.h"

#include <wx/datetime.h>
#include <wx/notebook.h>
#include <wx/translation.h>

#include <functional>
#include <string>
#include <vector>

namespace app_test {

// A window of the walk while it is shown, with its name ("stored-reports", "designer",
// "choose-database", ...).
using WindowVisit = std::function<void(wxTopLevelWindow& window, const std::string& name)>;

namespace walk_detail {

// Runs `open` (which shows a modal dialog of type T), visits the dialog, closes it.
template <class T>
void VisitModal(const WindowVisit& visit, const std::string& name,
                const std::function<void()>& open)
{
    testing_support::Watchdog watchdog;
    testing_support::WhenModal<T>([&visit, name](T& d) {
        visit(d, name);
        d.EndModal(wxID_CANCEL);
    });
    open();
}

}  // namespace walk_detail

// On a database of one report with a query, a parameter and a trigger, a stored report and a
// quick pick: the main window with its stored reports, then the report's designer, and every
// dialog they open, the windows of a run among them. `profiles` are the titles the chooser
// lists, each on that database; the first is chosen. The chooser is seen once more with no
// profile at all ("choose-database-empty"); the windows after it see no profiles.
inline void WalkTheFirstHour(const std::vector<std::string>& profiles, const WindowVisit& visit)
{
    using walk_detail::VisitModal;
    testing_support::TestDatabase tdb;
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
    std::vector<ProfileText> chosen;
    for (const std::string& title : profiles)
        chosen.push_back(TestProfile(title, tdb.name()));
    testing_support::ResetSettings(ProfilesFile(chosen));

    KAVOFrame* frame = nullptr;
    wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                  ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
    ASSERT_NE(frame, nullptr);
    kcDatabase* db = frame->GetDatabase();
    testing_support::PumpEvents(100);
    visit(*frame, "stored-reports");
    frame->Dispatch(kCmdOpenReport, static_cast<int>(report));
    testing_support::PumpEvents(100);
    visit(*frame, "designer");
    auto* page = dynamic_cast<kfReport*>(frame->GetNotebook()->GetCurrentPage());
    ASSERT_NE(page, nullptr);

    VisitModal<kcConfigChooser>(visit, "choose-database", [frame] {
        kcConfigChooser chooser(frame, *myConfig::Get());
        chooser.Connect();
    });
    testing_support::ResetSettings();
    VisitModal<kcConfigChooser>(visit, "choose-database-empty", [frame] {
        kcConfigChooser chooser(frame, *myConfig::Get());
        chooser.Connect();
    });
    VisitModal<kcConfigEdit>(visit, "database-settings",
                             [frame] { kcConfigEdit edit(0, frame, myConfig::Get()); });
    VisitModal<KAVOMailSettings>(visit, "mail-settings",
                                 [frame] { KAVOMailSettings mail(frame, myConfig::Get()); });
    VisitModal<KAVOQuickPicks>(visit, "quick-pick-editor",
                               [page, db] { KAVOQuickPicks q(page, db); });
    VisitModal<KAVOChooser>(visit, "chooser", [page, db] {
        KAVOChooser chooser(db, page, wxID_ANY, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        chooser.SetTable("reports", {"name", "created"});
        chooser.LoadClass("Reports");
        chooser.Choose(true, "reports", true);
    });
    VisitModal<KAVOSearcher>(visit, "searcher", [page, db] {
        KAVOSearcher searcher(db, page, wxID_ANY,
                              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        searcher.Search("reports", {"name"}, "Cust");
    });
    VisitModal<krTriggerEditor>(visit, "trigger-editor",
                                [page, db, trigger] { krTriggerEditor e(page, db, trigger); });
    VisitModal<krTargetEditor>(visit, "stored-report-editor",
                               [page, db, stored] { krTargetEditor e(page, db, stored); });
    VisitModal<krParamEditor>(visit, "parameter-editor",
                              [page, db, parameter] { krParamEditor e(page, db, parameter); });
    VisitModal<krQueryEditor>(visit, "query-editor", [page, db, query] {
        krQueryEditor e(page, db, query, nullptr);
        e.ShowModal();
    });
    {
        // The native file chooser does not run its modal loop as the toolkit's dialogs do:
        // shown as the loop would show it, with its extra controls.
        struct ShownSaveDialog : kfSaveDialog {
            using kfSaveDialog::kfSaveDialog;
            void Build() { CreateExtraControl(); }
        } dialog(page);
        dialog.Build();
        dialog.Show();
        testing_support::PumpEvents(100);
        visit(dialog, "save-dialog");
        dialog.Hide();
    }
    // The windows of a run: its questions and the viewer.
    {
        krWindowedHost host;
        krParameterQuestion question;
        question.name = "since";
        question.prompt = "Orders placed since which day?";
        VisitModal<wxDialog>(visit, "date-question", [&] {
            wxDateTime date;
            host.AskDate(page, question, date);
        });
        question.prompt = "How many customers at most?";
        VisitModal<krNumberQuestion>(visit, "number-question", [&] {
            long value = 0;
            host.AskNumber(page, question, value);
        });
        question.prompt = "Which report?";
        question.quickPickClass = "Reports";
        VisitModal<KAVOChooser>(visit, "parameter-chooser", [&] {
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
        auto viewer = testing_support::WhenShown<wxDialog>(wxGetTranslation("Report Viewer"),
                                                           [&](wxDialog& d) {
                                                               visit(d, "report-viewer");
                                                               ++shown;
                                                               d.EndModal(wxID_OK);
                                                           });
        EXPECT_TRUE(runner.View(listed, 1));
        EXPECT_EQ(shown, 1);
    }
    VisitModal<KAVOBackup>(visit, "backup-manager", [page, db] {
        KAVOBackup backup(db, page, *myConfig::Get());
        backup.ShowBackup();
    });
    VisitModal<KAVOBackup>(visit, "restore", [page, db] {
        KAVOBackup backup(db, page, *myConfig::Get());
        backup.ShowRestore();
    });
    frame->Close(true);
    testing_support::PumpEvents(100);
}

}  // namespace app_test
