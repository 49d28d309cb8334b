// A demo report's designer page inside the real main frame.

#include "app/KAVOFrame.h"
#include "app/kfReport.h"
#include "app/kcConfigChooser.h"
#include "db/kcDatabase.h"
#include "design/krPreview.h"
#include "design/krQuery.h"
#include "tests/app/appTest.h"
#include "tests/support/demo.h"
#include "tests/support/harness.h"

#include <wx/listbox.h>
#include <wx/notebook.h>

#include <cstdlib>
#include <filesystem>

using testing_support::PumpEvents;

TEST(DemoDesigner, ADemoReportsPageInTheMainFrame)
{
    testing_support::TestDatabase tdb;
    ASSERT_TRUE(testing_support::LoadDemo(tdb.db()));
    // ToULong fails on empty text, so a demo without this report stops the test here instead of
    // opening report 0.
    unsigned long report = 0;
    ASSERT_TRUE(
        tdb->QueryValue("select id from reports where name='Orders Since'").ToULong(&report));

    testing_support::ResetSettings(
        app_test::ProfilesFile({app_test::TestProfile("Demo", tdb.name())}));
    KAVOFrame* frame = nullptr;
    // The chooser opens modally while the frame is being constructed, so the expectation has to
    // surround the `new` itself. The frame's database is checked afterwards because the steps
    // below depend on it.
    wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxPoint(0, 0), wxSize(1280, 800)),
                  app_test::ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetDatabase(), nullptr);
    frame->SetSize(0, 0, 1280, 800);
    frame->Dispatch(kCmdOpenReport, static_cast<int>(report));
    PumpEvents(100);

    wxNotebook* notebook = frame->GetNotebook();
    auto* page = dynamic_cast<kfReport*>(notebook->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetReportId(), report);
    EXPECT_EQ(notebook->GetPageText(notebook->GetSelection()), "Orders Since");
    // The list box is found by its window id and its parent is the panel wanted; the cast confirms
    // the panel's class.
    auto* queries = dynamic_cast<krQuery*>(page->FindWindow(krQuery::kListId)->GetParent());
    ASSERT_NE(queries, nullptr);
    ASSERT_GT(queries->GetList()->GetCount(), 0u);
    queries->Select(0);
    queries->OnSelect();
    EXPECT_EQ(page->GetPreview()->GetSelected(), static_cast<int>(queries->GetIds()[0]));
    PumpEvents(150);

    const char* dir = std::getenv("VEXA_SHOT_DIR");
    // An unset or an empty variable both fall back to the test home.
    const std::string base = dir && *dir ? dir : testing_support::TestHome();
    std::filesystem::create_directories(base);
    EXPECT_TRUE(testing_support::TakeScreenshot(base + "/demo-designer.png"));

    // Closing with a designer page open: the fields see the closing flag and stay quiet.
    frame->Close(true);
    // wxWidgets deletes a closed top-level window later, from the event loop, so events have to
    // run before `tdb` goes out of scope.
    PumpEvents(100);
    testing_support::ResetSettings();
}
