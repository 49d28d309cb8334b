// A run fails when its data fails: report tables that cannot be read, a layout's failed
// query, a connection that breaks in the middle, a trigger or stored report that names what
// is not there. And a statement that waits for the server can be stopped.

#include "engine/krRunner.h"
#include "engine/storedReport.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"

#include <chrono>
#include <thread>

using namespace engine_test;
using testing_support::DbTest;
using testing_support::LogRecorder;

namespace {

class RunFailures : public DbTest {
protected:
    void SetUp() override
    {
        dir = testing_support::TestDir("failures");
        report = reports.NewReport("Two queries", 2, 1);
        reports.AddQuery(report, "Names", "select 'one' union all select 'two'", 1, 0, 0, 2, 0.5,
                         {{"recordSeparator", "'\\\\n'"}});
        reports.AddQuery(report, "More", "select 'three'", 1, 0, 0.5, 2, 0.5,
                         {{"recordSeparator", "'\\\\n'"}});
    }
    unsigned QueryId(const wxString& name)
    {
        unsigned long id = 0;
        db().QueryValue("select id from reportQueries where name=" + db().Quote(name))
            .ToULong(&id);
        return static_cast<unsigned>(id);
    }
    Reports reports{db()};
    unsigned report = 0;
    std::string dir;
};

}  // namespace

TEST_F(RunFailures, MissingReportTablesFailEveryKindOfOutput)
{
    struct Case {
        const char* table;
        const char* message;  // part of what the log must say
    } const cases[] = {
        {"reportQueries", "reportqueries' doesn't exist"},
        {"reportQueryLayouts", "reportquerylayouts' doesn't exist"},
        {"reportParameters", "reportparameters' doesn't exist"},
    };
    for (const Case& c : cases) {
        for (const char* file : {"r.txt", "r.pdf", "r.jpg"}) {
            SCOPED_TRACE(std::string(c.table) + " " + file);
            tdb.Exec(wxString::Format("rename table %s to hidden", c.table));
            {
                LogRecorder log;
                krRunner runner(nullptr, &db(), report);
                const bool text = wxString(file).EndsWith(".txt");
                EXPECT_FALSE(runner.Save(report, dir + "/" + file, text, 1)) << log.All();
                EXPECT_TRUE(runner.HasFailed());
                EXPECT_FALSE(runner.HasMorePages());
                EXPECT_NE(log.All().Lower().Find(c.message), wxNOT_FOUND) << log.All();
            }
            tdb.Exec(wxString::Format("rename table hidden to %s", c.table));
        }
    }
}

TEST_F(RunFailures, AFailedLayoutQueryIsLoggedAndTheRunFails)
{
    db().SetField(tables::kReportQueries, "query", QueryId("More"),
                  "'select nothing from nowhere'");
    for (const char* file : {"r.txt", "r.pdf", "r.jpg"}) {
        SCOPED_TRACE(file);
        LogRecorder log;
        krRunner runner(nullptr, &db(), report);
        const bool text = wxString(file).EndsWith(".txt");
        EXPECT_FALSE(runner.Save(report, dir + "/" + file, text, 1));
        EXPECT_TRUE(runner.HasFailed());
        // The other queries still ran: a box stays empty, the run does not end there.
        EXPECT_FALSE(runner.RunEnded());
        ASSERT_EQ(log.Messages().size(), 1u) << log.All();
        EXPECT_TRUE(log.Contains("Query Error - More - Table")) << log.All();
        EXPECT_TRUE(log.Contains("nowhere' doesn't exist")) << log.All();
    }
}

TEST_F(RunFailures, AFailedQueryIsToldByItsLayout)
{
    // An Image layout has always told its failure in the server's words alone; the text and
    // Report layouts name the query.
    const unsigned more = QueryId("More");
    db().SetField(tables::kReportQueries, "query", more, "'select nothing from nowhere'");
    ASSERT_FALSE(db().RunQuery("select nothing from nowhere"));
    const wxString serverSays = db().GetError();
    ASSERT_FALSE(serverSays.empty());
    const struct {
        int type;
        bool named;  // the message is "Query Error - More - " and the server's words
    } cases[] = {{1, true}, {2, false}, {3, true}};
    for (const auto& c : cases) {
        db().SetDouble(tables::kReportQueryLayouts, "type", more, c.type);
        if (c.type == 3)
            db().SetUnsigned(tables::kReportQueryLayouts, "subReportId", more,
                             reports.NewReport("Inner", 1, 1));
        for (const char* file : {"r.pdf", "r.jpg"}) {
            SCOPED_TRACE(wxString::Format("type %d, %s", c.type, file).ToStdString());
            LogRecorder log;
            krRunner runner(nullptr, &db(), report);
            EXPECT_FALSE(runner.Save(report, dir + "/" + file, false, 1));
            EXPECT_TRUE(runner.HasFailed());
            ASSERT_EQ(log.Messages().size(), 1u) << log.All();
            EXPECT_TRUE(log.Messages()[0].EndsWith(serverSays)) << log.All();
            EXPECT_EQ(log.Contains("Query Error - More - " + serverSays), c.named) << log.All();
            EXPECT_EQ(log.Contains("Query Error"), c.named) << log.All();
        }
    }
}

TEST(LostConnection, EndsTheRunWithOneMessage)
{
    const std::string dir = testing_support::TestDir("lost");
    for (const char* file : {"r.txt", "r.pdf"}) {
        SCOPED_TRACE(file);
        // Each case breaks a connection of its own.
        testing_support::TestDatabase tdb;
        Reports reports(tdb.db());
        const unsigned report = reports.NewReport("Breaks", 2, 1);
        // Text output runs the queries by ascending runOrder, pages by descending: the
        // breaking one is met first either way, and four more would each have failed.
        const bool text = wxString(file).EndsWith(".txt");
        if (!text)
            for (int i = 0; i < 4; ++i)
                reports.AddQuery(report, wxString::Format("Later %d", i), "select 'x'", 1, 0, 0,
                                 1, 0.2, {{"recordSeparator", "'\\n'"}});
        reports.AddQuery(report, "Breaks", "kill connection connection_id()", 1, 0, 0, 2, 0.5,
                         {{"recordSeparator", "'\\n'"}});
        if (text)
            for (int i = 0; i < 4; ++i)
                reports.AddQuery(report, wxString::Format("Later %d", i), "select 'x'", 1, 0, 0,
                                 1, 0.2, {{"recordSeparator", "'\\n'"}});
        LogRecorder log;
        krRunner runner(nullptr, &tdb.db(), report);
        EXPECT_FALSE(runner.Save(report, dir + "/" + file, text, 1));
        EXPECT_TRUE(runner.RunEnded());
        EXPECT_FALSE(runner.HasMorePages());
        EXPECT_TRUE(tdb->IsLost());
        ASSERT_EQ(log.Messages().size(), 1u) << log.All();
        EXPECT_TRUE(log.Contains("Lost the connection to the database: Connection was killed"))
            << log.All();
    }
}

TEST_F(RunFailures, UnknownStylesAndMissingTriggersAreNamed)
{
    struct Case {
        const char* style;    // the trigger's outputStyle, SQL
        const char* trigger;  // what the stored report runs, SQL
        const char* message;
    } const cases[] = {
        {"7", "'Nightly'", "The trigger \"Nightly\" of report"},
        {"-1", "'Nightly'", "unknown output style -1"},
        {"2", "'Gone'", "runs the trigger \"Gone\", which does not exist"},
        {"2", "NULL", "The stored report \"Job\" runs no trigger"},
    };
    const unsigned trigger = db().NewRow(tables::kReportTriggers);
    db().SetUnsigned(tables::kReportTriggers, "reportId", trigger, report);
    db().SetField(tables::kReportTriggers, "name", trigger, "'Nightly'");
    db().SetField(tables::kReportTriggers, "textOnly", trigger, "1");
    db().SetField(tables::kReportTriggers, "path", trigger, db().Quote(dir + "/job.txt"));
    const unsigned job = db().NewRow(tables::kStoredReports);
    db().SetField(tables::kStoredReports, "name", job, "'Job'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        db().SetField(tables::kReportTriggers, "outputStyle", trigger, c.style);
        db().SetField(tables::kStoredReports, "trigger", job, c.trigger);
        LogRecorder log;
        EXPECT_FALSE(RunStoredReport(nullptr, &db(), job) && log.Messages().empty());
        EXPECT_TRUE(log.Contains(c.message)) << log.All();
    }
    // The same job with a style it knows writes its file and says nothing.
    db().SetField(tables::kReportTriggers, "outputStyle", trigger, "2");
    db().SetField(tables::kStoredReports, "trigger", job, "'Nightly'");
    LogRecorder log;
    EXPECT_TRUE(RunStoredReport(nullptr, &db(), job)) << log.All();
    EXPECT_TRUE(log.Messages().empty()) << log.All();
}

TEST(WaitHook, StopsAStatementThatIsRunningAndLetsOthersFinish)
{
    testing_support::TestDatabase tdb(false);
    using Clock = std::chrono::steady_clock;

    // Answering true: the statement runs to its end with its result.
    int calls = 0;
    tdb->SetWaitHook([&calls] {
        ++calls;
        return true;
    });
    EXPECT_EQ(tdb->QueryValue("select concat(sleep(0.3), 'done')"), "0done");
    EXPECT_GE(calls, 2);

    // Answering false 200 ms in: stopped by the server, well before the sleep ends.
    const Clock::time_point start = Clock::now();
    tdb->SetWaitHook([start] { return Clock::now() - start < std::chrono::milliseconds(200); });
    // Stopped, the statement fails or its sleep says it was cut short: never "0".
    EXPECT_NE(tdb->QueryValue("select concat(sleep(30), 'late')"), "0late");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    tdb->SetWaitHook({});
    std::printf("statement stopped %.2f s after it was sent (the hook asked at 0.20 s)\n",
                seconds);
    EXPECT_LT(seconds, 5.0);
    // The connection is still good for the next statement.
    EXPECT_FALSE(tdb->IsLost());
    EXPECT_EQ(tdb->QueryValue("select 'next'"), "next");
}
