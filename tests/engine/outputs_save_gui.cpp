// Saving reports in windows: the failures the user is told about, and Cancel in the dialogs.

#include "app/krWindowedHost.h"
#include "engine/krRunner.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/saveFixture.h"
#include "tests/support/harness.h"
#include "tests/support/runHost.h"

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/progdlg.h>
#include <wx/wfstream.h>

#include <filesystem>

using namespace engine_test;
using outputs_testing::ExpectMessage;
using outputs_testing::ReadLocal;
using testing_support::DbTest;
using testing_support::LogRecorder;

TEST_F(Save, FilesThatCannotBeWrittenAreReportedAndSaveFails)
{
    // The query itself is sound, so a failure can come only from the file.
    const unsigned report = reports.NewReport("Somewhere", 2, 1);
    reports.AddQuery(report, "Names", "select name from people", 1, 0, 0, 1, 1);
    const std::string missing = dir + "/no/such/folder/r";
    // Two different failures: a missing folder stops the file from being opened, while /dev/full
    // opens and then refuses the data, which gives the other message.
    struct Case {
        std::string path;
        bool textOnly;
        const char* message;
    } cases[] = {
        {missing + ".txt", true, "Could not open file.  Report not saved"},
        {missing + ".jpg", false, "Could not open file.  Report not saved"},
        // A full disk.
        {"/dev/full", true, "Could not write file.  Report not saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogRecorder log;
        // Starts as true so that the check below passes only if Save really returned false.
        bool saved = true;
        wxTEST_DIALOG(saved = runner.Save(report, c.path, c.textOnly, 1),
                      ExpectMessage("Error Saving Report", c.message, wxID_OK));
        EXPECT_FALSE(saved);
        // In windows the user is told by the dialog, so the log stays empty. The message after the
        // check is evaluated only when it fails, so front() is not called on an empty list.
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    }
}

TEST_F(Save, CancelInAParameterDialogWritesNothing)
{
    // The value of %n% is asked for before the query can run, so Cancel ends the save before there
    // is any output, by the text and the picture route alike.
    const unsigned report = reports.NewReport("Asks", 2, 1);
    reports.AddParameter(report, "n", 2, 1, "How many?");
    reports.AddQuery(report, "Some", "select name from people where id <= %n%", 1, 0, 0, 1, 1);
    for (bool textOnly : {true, false}) {
        SCOPED_TRACE(textOnly);
        const std::string path = dir + (textOnly ? "/asks.txt" : "/asks.jpg");
        bool saved = true;
        wxTEST_DIALOG(saved = runner.Save(report, path, textOnly, 1),
                      wxExpectDismissableModal<krNumberQuestion>(wxID_CANCEL));
        EXPECT_FALSE(saved);
        EXPECT_FALSE(std::filesystem::exists(path));
        // A caller's page loop must end after a cancel too.
        EXPECT_FALSE(runner.HasMorePages());
    }
}

TEST_F(Save, CancelWhileGatheringKeepsTheOlderFile)
{
    const unsigned report = reports.NewReport("Stop", 2, 1);
    reports.AddQuery(report, "First", "select 'a'", 1, 0, 0, 1, 1);
    reports.AddQuery(report, "Second", "select 'b'", 1, 0, 0, 1, 1);
    reports.AddQuery(report, "Third", "select 'c'", 1, 0, 0, 1, 1);
    // Presses Cancel when the progress dialog names the second query, so the run stops midway,
    // with one query gathered and one not yet reached. The hook has to exist before Save opens the
    // dialog.
    testing_support::ProgressDialogHook progressHook([](wxProgressDialog& dialog) {
        if (dialog.GetMessage() == "Second")
            if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL)) {
                // The click is made by hand and handled at once, within the progress update, so
                // the run sees it without waiting for the event loop.
                wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                click.SetEventObject(cancel);
                cancel->GetEventHandler()->ProcessEvent(click);
            }
    });
    const std::string path = dir + "/stop.txt";
    testing_support::WriteFile(path, "the older file");
    EXPECT_FALSE(runner.Save(report, path, true, 1));
    // A report cut short by the user is not put in place of the one it was to replace.
    EXPECT_EQ(Text(path), "the older file");
    // Tells a cancel apart from an error, as Save returns false for both.
    EXPECT_TRUE(runner.IsCancelled());

    // WriteText is called directly, with no file to protect and the hook still in place; it
    // reports false with a stream and with null.
    wxMemoryOutputStream more;
    EXPECT_FALSE(runner.WriteText(report, &more));
    EXPECT_FALSE(runner.WriteText(report, nullptr));
}
