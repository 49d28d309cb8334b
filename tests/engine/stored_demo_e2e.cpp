// The demo's stored reports run as a new user would run them.

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/storedReport.h"
#include "tests/engine/outputs_support.h"
#include "tests/support/demo.h"
#include "tests/support/harness.h"

#include <wx/dialog.h>

#include <filesystem>

using outputs_testing::ReadLocal;
using testing_support::DbTest;
using testing_support::LogRecorder;

namespace {
// Loads the demo database for each test and finds its stored reports by name, as they appear to a
// user. Tests point the file paths or the server at places of their own before running a report.
class DemoStored : public DbTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a half
        // loaded demo.
        ASSERT_TRUE(testing_support::LoadDemo(db()));
        dir = testing_support::TestHome() + "/demo-stored";
        std::filesystem::create_directories(dir);
    }
    // Returns the id of the stored report with this name. An id of 0 means it was not found; that
    // is reported with the name, but the test goes on with 0.
    unsigned Stored(const wxString& name)
    {
        unsigned long id = 0;
        db().QueryValue("select id from storedReports where name=" + db().Quote(name))
            .ToULong(&id);
        EXPECT_NE(id, 0u) << name;
        return static_cast<unsigned>(id);
    }
    // Points a demo trigger's path somewhere of this test.
    void Redirect(const wxString& trigger, const std::string& file)
    {
        // Call this before the stored report runs, since the path is changed in the trigger's row.
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(
            db().Execute("update reportTriggers set path=" + db().Quote(dir + "/" + file) +
                         " where name=" + db().Quote(trigger)));
    }
    std::string dir;
};

// Stands in for a viewer that would wait for the user: it checks the title, counts the dialog and
// closes it with OK.
class CountViewers : public wxExpectModalBase<wxDialog, CountViewers> {
public:
    explicit CountViewers(int* count) : m_count(count) {}

protected:
    // Called in place of showing the dialog, and the returned value becomes the result of
    // ShowModal. The method is const, so the count is kept outside the object.
    int OnInvoked(wxDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "Report Viewer");
        ++*m_count;
        return wxID_OK;
    }

private:
    // Points to the test's own counter, which must outlive this object. Several expectations can
    // share one counter this way.
    int* m_count;
};
}  // namespace

TEST_F(DemoStored, FileTriggersWriteTheCustomerList)
{
    Redirect("Customer list to a file", "list.txt");
    Redirect("Customer list pictures", "list.jpg");
    LogRecorder log;
    RunStoredReport(nullptr, &db(), Stored("Customer list to a file in /tmp"));
    const std::vector<char> text = ReadLocal(dir + "/list.txt");
    const std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("Customers, page 1"), std::string::npos) << s;
    // The newline is part of the search, so the line must end right after the town.
    EXPECT_NE(s.find("Kara Cruz (Lyon)\n"), std::string::npos) << s;

    RunStoredReport(nullptr, &db(), Stored("Customer list pictures to /tmp"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/list.jpg"));
    // The second page goes to a file of its own with "-2" before the extension, so this also shows
    // that the list runs past one page.
    EXPECT_TRUE(std::filesystem::exists(dir + "/list-2.jpg"));
    // The text after << is evaluated only when the check fails, so Messages()[0] is never read
    // from an empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
}

TEST_F(DemoStored, TheCardsRunOncePerRowBetweenTheirStatements)
{
    int viewers = 0;
    LogRecorder log;
    // One expected viewer for each of the three rows. All three expectations add to the same
    // counter.
    wxTEST_DIALOG(RunStoredReport(nullptr, &db(), Stored("Cards of the top three balances")),
                  CountViewers(&viewers), CountViewers(&viewers), CountViewers(&viewers));
    EXPECT_EQ(viewers, 3);
    // The notes are sorted by their text, so this shows that both statements ran once but not
    // which came first.
    EXPECT_EQ(db().QueryValue("select group_concat(note order by note) from demoRunLog"),
              "cards done,cards started");
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
}

TEST_F(DemoStored, TheFtpTriggerUploadsToALoopbackServer)
{
    const outputs_testing::FtpServer ftp = outputs_testing::FtpServer::FromEnvironment();
    // The demo names 127.0.0.1:2121; the test's server has a port of its own and an account.
    ASSERT_TRUE(db().Execute(wxString::Format(
        "update reportTriggers set server='%s:%u', username=%s, password=%s, path='demo-list.txt' "
        "where name='Customer list by FTP'",
        ftp.host, ftp.port, db().Quote(ftp.user), db().Quote(ftp.password))));
    // Removes a file left by an earlier run, so that what is read back below can only come from
    // this upload.
    ftp.Remove("demo-list.txt");
    // Answering No to "Review Data" skips the review but not the upload, as the file read back
    // from the server shows.
    wxTEST_DIALOG(RunStoredReport(nullptr, &db(),
                                  Stored("Customer list to FTP on 127.0.0.1:2121")),
                  outputs_testing::ExpectMessage("Review Data", "", wxID_NO));
    const std::vector<char> bytes = ftp.Read("demo-list.txt");
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Kara Cruz (Lyon)"),
              std::string::npos);
}
