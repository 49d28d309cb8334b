// Cancel in the text output's progress while a query's rows are still coming from the
// server: the rows are stopped, not waited for, and the older file stays.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/saveFixture.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tests/support/runHost.h"

#include <wx/progdlg.h>

#include <chrono>
#include <filesystem>

using namespace engine_test;
using testing_support::LogRecorder;
using Clock = std::chrono::steady_clock;

TEST_F(Save, CancelStopsRowsThatAreSlowToCome)
{
    const unsigned report = reports.NewReport("Slow", 2, 1);
    // Many rows come at once, then the server takes its time over the last one.
    reports.AddQuery(report, "Slow",
                     "select seq, if(seq = 100000, sleep(30), 0) from seq_1_to_100000", 1, 0, 0,
                     1, 1, Separators(",", "\\n"));
    reports.AddQuery(report, "After", "select 'after'", 1, 0, 0, 1, 1);

    Clock::time_point firstSeen{}, pressed{};
    testing_support::ProgressDialogHook progressHook([&](wxProgressDialog& dialog) {
        if (!dialog.GetMessage().Contains("Slow") || pressed != Clock::time_point{})
            return;
        if (firstSeen == Clock::time_point{})
            firstSeen = Clock::now();
        // Pressed once the rows have been waited for a while.
        if (Clock::now() - firstSeen < std::chrono::milliseconds(500))
            return;
        if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL)) {
            pressed = Clock::now();
            testing_support::Click(cancel);
        }
    });
    const std::string path = dir + "/slow.txt";
    ASSERT_TRUE(testing_support::WriteFile(path, "the older file"));
    LogRecorder log;
    EXPECT_FALSE(runner.Save(report, path, true, 1));
    const Clock::time_point done = Clock::now();

    ASSERT_NE(pressed, Clock::time_point{}) << "Cancel was never pressed";
    const double seconds = std::chrono::duration<double>(done - pressed).count();
    std::printf("the save ended %.2f s after Cancel was pressed\n", seconds);
    // Far below the statement's 30 s: it was stopped, not waited for.
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(runner.IsCancelled());
    // Stopped rows are no query error.
    EXPECT_FALSE(log.Contains("Query Error")) << log.Messages().front();
    EXPECT_EQ(Text(path), "the older file");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
    // The connection goes on.
    EXPECT_EQ(db().QueryValue("select 'next'"), "next");
}
