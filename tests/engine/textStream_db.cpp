// The text output reads each query's rows from the server as it writes them: many records
// come out byte for byte (multi-line cells, NULLs, empty values, separators, several blocks),
// sub-reports get the values their parameters name, and rows that stop short, however they
// stop, fail the save and keep the older file.

#include "db/kcDatabase.h"
#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/saveFixture.h"
#include "tests/support/harness.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace engine_test;
using testing_support::LogRecorder;

namespace {

bool NothingBesideTargets(const std::string& dir)
{
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(".partial") != std::string::npos)
            return false;
    return true;
}

}  // namespace

TEST_F(Save, ManyRecordsComeOutByteForByteWhateverTheyHold)
{
    // Enough records for many blocks of the writer and of the file.
    const int rows = 150000;
    const unsigned report = reports.NewReport("Many", 8, 11);
    reports.AddQuery(report, "Rows",
                     wxString::Format("select seq, concat('line ', seq, char(10), 'second'), "
                                      "if(seq %% 7 = 0, NULL, concat(char(195, 152), seq)), "
                                      "if(seq %% 11 = 0, '', 'x') from seq_1_to_%d",
                                      rows),
                     1, 0, 0, 1, 1, Separators("\\t", "\\r\\n"));
    reports.AddQuery(report, "Pictures", "select name from people", 2, 0, 0, 1, 1,
                     Separators(",", ";"));
    reports.AddQuery(report, "Tail", "select name, age from people order by id", 0, 0, 0, 1, 1,
                     Separators("=", "\\n"));
    std::string expected;
    for (int seq = 1; seq <= rows; ++seq) {
        const std::string n = std::to_string(seq);
        expected += n + "\tline " + n + "\nsecond\t";
        if (seq % 7 != 0)
            expected += "\xC3\x98" + n;
        expected += seq % 11 == 0 ? "\t\r\n" : "\tx\r\n";
    }
    expected += "Ann=31\nBob=42\nCy=\n";

    const std::string path = dir + "/many.txt";
    LogRecorder log;
    ASSERT_TRUE(runner.Save(report, path, true, 1)) << log.All();
    const std::string written = Text(path);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected)
        << "the first difference is at byte "
        << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first -
               written.begin();
    EXPECT_TRUE(log.Messages().empty()) << log.All();
    // The connection is free again for what follows.
    EXPECT_EQ(db().QueryValue("select 'next'"), "next");
}

TEST_F(Save, ASubReportGetsTheValuesItsParametersName)
{
    // Two levels: each person's line, then each of their orders from a sub-report of its own.
    tdb.Exec("create table orders (id int primary key, person int, item varchar(20))");
    tdb.Exec("insert into orders values (1,1,'pen'),(2,1,'ink'),(3,3,'map')");
    const unsigned items = reports.NewReport("Items", 4, 1);
    reports.AddParameter(items, "person", 2, 1);
    reports.AddQuery(items, "Item", "select item from orders where person=%person% order by id",
                     1, 0, 0, 1, 1, Separators("", "\\n"));
    const unsigned person = reports.NewReport("Person", 4, 1);
    // Column 3 names "who" again: the last value given wins. Column 4 has no parameter.
    reports.AddParameter(person, "who", 2, 1);
    reports.AddParameter(person, "label", 2, 2);
    reports.AddParameter(person, "who", 2, 3);
    reports.AddQuery(person, "Line",
                     "select '[%label%]', name, ifnull(town, '-') from people where id=%who%", 1,
                     0, 0, 1, 1, Separators("|", "\\n"));
    reports.AddQuery(person, "Orders", "select %who%", 3, 0, 0, 1, 1,
                     {{"subReportId", wxString::Format("%u", items)}});
    const unsigned outer = reports.NewReport("All", 8, 11);
    reports.AddQuery(outer, "Each",
                     "select 0, if(id = 2, NULL, concat('#', id, char(10), 'x')), id, 'spare' "
                     "from people order by id desc",
                     3, 0, 0, 1, 1, {{"subReportId", wxString::Format("%u", person)}});
    reports.AddQuery(outer, "After", "select 'end'", 1, 0, 0, 1, 1, Separators("", "\\n"));

    const std::string path = dir + "/all.txt";
    LogRecorder log;
    ASSERT_TRUE(runner.Save(outer, path, true, 1)) << log.All();
    EXPECT_EQ(Text(path),
              "[#3\nx]|Cy|Rome\n"
              "map\n"
              "[]|Bob|-\n"
              "[#1\nx]|Ann|Oslo\n"
              "pen\n"
              "ink\n"
              "end\n");
    EXPECT_TRUE(log.Messages().empty()) << log.All();
}

TEST_F(Save, RowsThatStopShortFailTheSaveAndKeepTheOlderFile)
{
    // Each statement sends many rows before it fails, so the file has taken blocks of them.
    const unsigned person = reports.NewReport("Person", 4, 1);
    reports.AddParameter(person, "who", 2, 1);
    reports.AddQuery(person, "Line", "select '%who%'", 1, 0, 0, 1, 1, Separators("", "\\n"));
    const unsigned report = reports.NewReport("Stops", 2, 1);
    reports.AddQuery(report, "Head", "select 'head'", 1, 0, 0, 1, 1, Separators("", "\\n"));
    const unsigned text = reports.AddQuery(report, "Rows", "select 1", 1, 0, 0, 1, 1,
                                           Separators(",", "\\n"));
    const unsigned each = reports.AddQuery(report, "Each", "select 1", 3, 0, 0, 1, 1,
                                           {{"subReportId", wxString::Format("%u", person)}});
    const wxString late =
        "select seq, if(seq < 200000, seq, (select 1 union all select 2)) "
        "from seq_1_to_200001";
    const wxString waits = "select seq, if(seq = 200000, sleep(30), 0) from seq_1_to_200001";
    struct Case {
        unsigned query;
        wxString sql;
        const char* kill;  // what another connection does while the rows wait for the server
        wxString message;
    };
    const Case cases[] = {
        {text, late, nullptr, "Query Error - Rows - Subquery returns more than 1 row"},
        {each, late, nullptr, "Query Error - Each - Subquery returns more than 1 row"},
        {text, waits, "kill query", "Query Error - Rows - Query execution was interrupted"},
        {each, waits, "kill query", "Query Error - Each - Query execution was interrupted"},
        {text, waits, "kill connection", "Lost the connection to the database"},
    };
    const std::string path = dir + "/stops.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + (c.kill ? wxString(" after ") + c.kill : wxString()));
        db().SetField(tables::kReportQueries, "query", text, db().Quote("select 'rows'"));
        db().SetField(tables::kReportQueries, "query", each, db().Quote("select 'one'"));
        db().SetField(tables::kReportQueries, "query", c.query, db().Quote(c.sql));
        ASSERT_TRUE(testing_support::WriteFile(path, "the older file"));

        // A connection of the run's own, which a kill may break.
        std::unique_ptr<kcDatabase> own = tdb.SecondConnection();
        ASSERT_TRUE(own->IsConnected());
        const wxString connection = own->QueryValue("select connection_id()");
        std::unique_ptr<kcDatabase> other = tdb.SecondConnection();
        std::thread killer;
        if (c.kill)
            killer = std::thread([&other, &connection, &c] {
                // Once the statement sleeps, many rows have come and the rest wait.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < until &&
                       other->QueryValue("select count(*) from information_schema.processlist "
                                         "where id=" +
                                         connection + " and state='User sleep'") != "1")
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                other->Execute(wxString(c.kill) + " " + connection);
            });
        LogRecorder log;
        krRunner run(nullptr, own.get(), report);
        const bool saved = run.Save(report, path, true, 1);
        if (killer.joinable())
            killer.join();
        EXPECT_FALSE(saved);
        EXPECT_TRUE(run.HasFailed());
        EXPECT_TRUE(log.Contains(c.message)) << log.All();
        EXPECT_EQ(Text(path), "the older file");
        EXPECT_TRUE(NothingBesideTargets(dir));
        if (c.kill == nullptr || wxString(c.kill) == "kill query") {
            // The connection is good for the next statement.
            EXPECT_EQ(own->QueryValue("select 'next'"), "next");
        }
    }

    // The same report with statements that end well writes its file.
    db().SetField(tables::kReportQueries, "query", text, db().Quote("select 'rows', 2"));
    db().SetField(tables::kReportQueries, "query", each, db().Quote("select 'one'"));
    ASSERT_TRUE(runner.Save(report, path, true, 1));
    EXPECT_EQ(Text(path), "head\nrows,2\none\n");
}

TEST_F(Save, AFileThatCannotTakeTheRowsIsNotReportedSaved)
{
    const unsigned report = reports.NewReport("Full", 2, 1);
    reports.AddQuery(report, "Rows", "select seq, md5(seq) from seq_1_to_100000", 1, 0, 0, 1, 1,
                     Separators(",", "\\n"));
    reports.AddQuery(report, "More", "select 'more'", 1, 0, 0, 1, 1);
    LogRecorder log;
    EXPECT_FALSE(runner.Save(report, "/dev/full", true, 1));
    EXPECT_TRUE(log.Contains("Could not write file.  Report not saved")) << log.All();
    // The rows that were not written were not left waiting on the connection.
    EXPECT_EQ(db().QueryValue("select 'next'"), "next");
}
