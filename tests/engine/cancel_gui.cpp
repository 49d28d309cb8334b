// Cancel in the "Gathering Data" progress while a query's statement is still running on the
// server: the statement is stopped, not waited for.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/runHost.h"

#include <wx/progdlg.h>

#include <chrono>

using namespace engine_test;
using testing_support::DbTest;
using testing_support::LogRecorder;
using Clock = std::chrono::steady_clock;

TEST_F(DbTest, CancelStopsTheStatementThatIsRunning)
{
    Reports reports(db());
    const unsigned report = reports.NewReport("Slow", 2, 1);
    reports.AddQuery(report, "Slow", "select concat('late', sleep(30))", 1, 0, 0, 2, 0.5);
    reports.AddQuery(report, "After", "select 'after'", 1, 0, 0.5, 2, 0.5);

    Clock::time_point firstSeen{}, pressed{};
    testing_support::ProgressDialogHook progressHook([&](wxProgressDialog& dialog) {
        if (dialog.GetMessage() != "Gathering Data 'Slow'" || pressed != Clock::time_point{})
            return;
        if (firstSeen == Clock::time_point{})
            firstSeen = Clock::now();
        // Pressed once the statement has been waiting for a while.
        if (Clock::now() - firstSeen < std::chrono::milliseconds(300))
            return;
        if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL)) {
            pressed = Clock::now();
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(cancel);
            cancel->GetEventHandler()->ProcessEvent(click);
        }
    });
    LogRecorder log;
    krRunner runner(nullptr, &db(), report);
    ComposeImage(runner, report, 192, 96);
    const Clock::time_point done = Clock::now();

    ASSERT_NE(pressed, Clock::time_point{}) << "Cancel was never pressed";
    const double seconds = std::chrono::duration<double>(done - pressed).count();
    std::printf("the page ended %.2f s after Cancel was pressed\n", seconds);
    // Far below the statement's 30 s: it was stopped, not waited for.
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(runner.IsCancelled());
    EXPECT_FALSE(runner.HasFailed());
    // A stopped statement is no query error.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    // The connection goes on.
    EXPECT_EQ(db().QueryValue("select 'next'"), "next");
}

TEST_F(DbTest, ALostConnectionEndsTheWindowedPageWithOneMessage)
{
    // The statements of a page wait under the progress dialog here; the first query drawn
    // breaks the connection, and the four after it would each have failed.
    Reports reports(db());
    const unsigned report = reports.NewReport("Breaks", 2, 1);
    for (int i = 0; i < 4; ++i)
        reports.AddQuery(report, wxString::Format("Later %d", i), "select 'x'", 1, 0, 0, 1, 0.2);
    reports.AddQuery(report, "Breaks", "kill connection connection_id()", 1, 0, 0, 2, 0.5);
    LogRecorder log;
    krRunner runner(nullptr, &db(), report);
    ComposeImage(runner, report, 192, 96);
    EXPECT_TRUE(runner.RunEnded());
    EXPECT_FALSE(runner.HasMorePages());
    ASSERT_EQ(log.Messages().size(), 1u) << log.Messages().back();
    EXPECT_TRUE(log.Contains("Lost the connection to the database: Connection was killed"));
}
