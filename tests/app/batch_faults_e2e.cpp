// vexa-reports --batch when the database server fails under it: stopped (SIGSTOP) while a
// statement runs, killed (SIGKILL) in the middle of a long PDF. Each test has a server of its
// own (scripts/dbserver in a folder of the test's), so that stopping it disturbs no other test.

#include "db/kcDatabase.h"
#include "report/schema.h"
#include "tests/app/appTest.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"
#include "tests/support/ownServer.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::CommandOutput;
using testing_support::OwnServer;
using testing_support::ShellQuoted;
using Clock = std::chrono::steady_clock;

constexpr const char* kDatabase = "faults";

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr
    Clock::time_point ended;
};

// Starts the program without a display; the outcome arrives when it has exited.
std::future<Outcome> Start(const std::vector<std::string>& args)
{
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                          ShellQuoted(testing_support::ProgramPath());
    for (const std::string& a : args)
        command += " " + ShellQuoted(a);
    return std::async(std::launch::async, [command] {
        Outcome outcome;
        outcome.output = CommandOutput(command + " 2>&1", &outcome.status);
        outcome.ended = Clock::now();
        return outcome;
    });
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class BatchFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.pid(), 0);
        admin = server.Connect("");
        ASSERT_TRUE(admin->IsConnected()) << admin->GetError();
        ASSERT_TRUE(admin->Execute(std::string("create database ") + kDatabase));
        db = server.Connect(kDatabase);
        wxString error;
        ASSERT_TRUE(CreateReportTables(*db, &error)) << error;
        testing_support::ResetSettings(app_test::ProfilesFile(
            {{"Own", "127.0.0.1", std::to_string(server.port()), kDatabase, "vexa", "vexa"}}));
        dir = testing_support::TestDir("faults");
    }
    // Waits until the batch run's connection is running a statement that contains `part`:
    // the report's query, on a connection that is neither of the test's own (whose store of
    // that query holds `part` too).
    bool WaitForStatement(const std::string& part)
    {
        const wxString own = db->QueryValue("select connection_id()");
        for (int i = 0; i < 200; ++i) {
            if (admin->QueryValue(wxString::Format(
                    "select count(*) from information_schema.processlist where "
                    "id<>connection_id() and id<>%s and db='%s' and command='Query' and "
                    "info like 'select %%%s%%'",
                    own, kDatabase, part)) != "0")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    OwnServer server;
    std::unique_ptr<kcDatabase> admin, db;
    std::string dir;
};

}  // namespace

TEST_F(BatchFaults, AStoppedServerFailsTheRunWithinTheTimeout)
{
    engine_test::Reports reports(*db);
    const unsigned report = reports.NewReport("Slow", 2, 1);
    const unsigned query = reports.AddQuery(report, "Slow", "", 1, 0, 0, 2, 1);
    const int timeout = 3;
    for (const char* file : {"slow.txt", "slow.pdf"}) {
        SCOPED_TRACE(file);
        // A mark of this case's own: the last case's statement may linger on the server.
        const std::string mark = std::string("late-") + file;
        db->SetField(tables::kReportQueries, "query", query,
                     db->Quote("select concat('" + mark + "', sleep(20))"));
        std::future<Outcome> run = Start({"--batch", "--profile", "Own", "--save", "Slow",
                                          "--output", dir + "/" + file, "--timeout",
                                          std::to_string(timeout)});
        ASSERT_TRUE(WaitForStatement(mark)) << run.get().output;
        server.Stop();
        const Clock::time_point stopped = Clock::now();
        // Far beyond the timeout only when the run would block for good.
        const bool ended = run.wait_for(std::chrono::seconds(timeout + 30)) ==
                           std::future_status::ready;
        server.Continue();
        ASSERT_TRUE(ended) << "the run still waits " << timeout + 30 << " s after the stop";
        const Outcome outcome = run.get();
        const double seconds = std::chrono::duration<double>(outcome.ended - stopped).count();
        std::printf("%s: failed %.1f s after the server stopped (timeout %d s)\n", file, seconds,
                    timeout);
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_EQ(Count(outcome.output, "Lost the connection to the database"), 1u)
            << outcome.output;
        EXPECT_EQ(Count(outcome.output,
                        "The server did not answer within the Timeout of 3 "
                        "seconds"),
                  1u)
            << outcome.output;
        EXPECT_LT(seconds, timeout + 5.0) << outcome.output;
        // The statement is still the server's; it ends with its sleep, before the next case.
        const wxString id = admin->QueryValue(
            "select id from information_schema.processlist where id<>connection_id() and "
            "info like '%concat(''" +
            mark + "''%' limit 1");
        if (!id.empty())
            admin->Execute("kill " + id);
    }
}

TEST_F(BatchFaults, AKilledServerFailsALongPdfRun)
{
    engine_test::Reports reports(*db);
    const unsigned report = reports.NewReport("Many pages", 2, 1);
    // One record per page, far more pages than the run can write before the kill.
    reports.AddQuery(report, "Pages", "select concat('page ', seq) from seq_1_to_200000", 1, 0, 0,
                     2, 0.5, {{"RecordsPerPage", "1"}});
    // A footer with the page's number: a statement on every page, as a run sends one.
    reports.AddQuery(report, "Title", "select concat('Many pages, page ', %PAGE%)", 1, 0, 0.5, 2,
                     0.5);
    const int timeout = 3;
    // The kill lands at another point of the run each time: in a statement, between two,
    // while a page is drawn.
    for (const int afterMs : {300, 700, 1100, 1700}) {
        SCOPED_TRACE(afterMs);
        const std::string file = dir + "/many-" + std::to_string(afterMs) + ".pdf";
        std::future<Outcome> run = Start({"--batch", "--profile", "Own", "--save", "Many pages",
                                          "--output", file, "--timeout",
                                          std::to_string(timeout)});
        // The document is made before its first page: the run is under way.
        for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ASSERT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the run ended before the server was killed:\n"
            << run.get().output;
        ::kill(server.pid(), SIGKILL);
        const Clock::time_point killed = Clock::now();
        ASSERT_EQ(run.wait_for(std::chrono::seconds(timeout + 30)), std::future_status::ready)
            << "the run still goes on " << timeout + 30 << " s after the kill";
        const Outcome outcome = run.get();
        const double seconds = std::chrono::duration<double>(outcome.ended - killed).count();
        std::printf("killed %d ms into the pages: failed %.2f s after (timeout %d s): %s",
                    afterMs, seconds, timeout, outcome.output.c_str());
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        // One message for the lost connection, none for each query that followed.
        EXPECT_EQ(Count(outcome.output, "Lost the connection to the database"), 1u)
            << outcome.output;
        EXPECT_EQ(Count(outcome.output, "\n"), 1u) << outcome.output;
        EXPECT_LT(seconds, timeout + 5.0) << outcome.output;
        ASSERT_TRUE(server.Start());
    }
}

TEST_F(BatchFaults, AKilledRunLeavesNoTemporaryFile)
{
    engine_test::Reports reports(*db);
    const unsigned report = reports.NewReport("Many pages", 2, 1);
    reports.AddQuery(report, "Pages", "select concat('page ', seq) from seq_1_to_200000", 1, 0, 0,
                     2, 0.5, {{"RecordsPerPage", "1"}});
    // The same report mailed by a stored report: its copy goes to TMPDIR first.
    const unsigned trigger = db->NewRow(tables::kReportTriggers);
    db->SetUnsigned(tables::kReportTriggers, "reportId", trigger, report);
    db->SetField(tables::kReportTriggers, "name", trigger, "'mail'");
    db->SetField(tables::kReportTriggers, "outputStyle", trigger, "4");
    db->SetField(tables::kReportTriggers, "path", trigger, "'ann@example.org'");
    db->SetField(tables::kReportTriggers, "device", trigger, "'many.pdf'");
    const unsigned stored = db->NewRow(tables::kStoredReports);
    db->SetField(tables::kStoredReports, "name", stored, "'Nightly'");
    db->SetField(tables::kStoredReports, "trigger", stored, "'mail'");

    const std::string output = dir + "/out", temp = dir + "/tmp";
    std::filesystem::create_directories(output);
    std::filesystem::create_directories(temp);
    const std::string older = output + "/many.pdf";
    ASSERT_TRUE(testing_support::WriteFile(older, "older"));
    const struct {
        const char* what;
        std::vector<std::string> args;
    } routes[] = {
        {"save", {"--save", "Many pages", "--output", older}},
        {"mail", {"--run-stored", "Nightly"}},
    };
    for (const auto& route : routes) {
        for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(route.what) + " " + strsignal(signal));
            const std::string pidFile = dir + "/pid";
            std::filesystem::remove(pidFile);
            // The shell gives its pid to the program it becomes: the test kills that one.
            std::string command = "echo $$ >" + ShellQuoted(pidFile) +
                                  "; TMPDIR=" + ShellQuoted(temp) +
                                  " exec env -u DISPLAY -u WAYLAND_DISPLAY " +
                                  ShellQuoted(testing_support::ProgramPath()) +
                                  " --batch --profile Own";
            for (const std::string& a : route.args)
                command += " " + ShellQuoted(a);
            std::future<Outcome> run = std::async(std::launch::async, [command] {
                Outcome outcome;
                outcome.output = CommandOutput("sh -c " + ShellQuoted(command) + " 2>&1",
                                               &outcome.status);
                return outcome;
            });
            // Well into the pages: the temporary file holds many of them by then.
            ASSERT_TRUE(WaitForStatement("concat('page ', seq)")) << run.get().output;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ASSERT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
                << "the run ended before the kill:\n"
                << run.get().output;
            const pid_t pid = static_cast<pid_t>(std::stol(testing_support::FileBytes(pidFile)));
            ASSERT_EQ(::kill(pid, signal), 0);
            ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            const Outcome outcome = run.get();
            EXPECT_NE(outcome.status, 0) << outcome.output;
            std::vector<std::string> left;
            for (const std::string& folder : {output, temp})
                for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                    // SIGKILL runs nothing: the copy's own folder stays, but empty, as the
                    // copy in it had no name yet.
                    if (signal == SIGKILL && entry.is_directory() &&
                        std::filesystem::is_empty(entry.path())) {
                        std::filesystem::remove(entry.path());
                        continue;
                    }
                    left.push_back(entry.path().string());
                }
            EXPECT_EQ(left, std::vector<std::string>{older});
            EXPECT_EQ(testing_support::FileBytes(older), "older");
        }
    }
}
