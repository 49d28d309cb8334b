// Paged queries keep their LIMIT whatever their text ends in, and the page loop ends.

#include "db/kcDatabase.h"
#include "engine/krRunner.h"
#include "engine/layoutMath.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"

#include <wx/image.h>

using namespace engine_test;
using testing_support::DbTest;

namespace {

// Query texts that end in every way a user may end one: comments of each kind, blank lines.
const char* const kEndings[] = {
    "",         " -- by id",  "-- by id",       " # by id", "#",
    " --",      "--\t",       " /* by id */",   "\n",       " -- by id\n",
    "\n\n-- x", " #;comment", " -- LIMIT 1000",
};

class Paging : public DbTest {
protected:
    void SetUp() override
    {
        tdb.Exec("create table seq (n int primary key)");
        tdb.Exec("insert into seq select seq from seq_1_to_25");
    }
    Reports reports{db()};
};

}  // namespace

TEST_F(Paging, TheLimitOfAPageSurvivesATrailingComment)
{
    const wxString base = "select n from seq order by n";
    for (const char* ending : kEndings) {
        const wxString text = base + ending;
        // The server gives each page its rows: 10 + 1 to tell there are more, then the rest.
        const struct {
            int page;
            const char* rows;
        } pages[] = {{1, "1,2,3,4,5,6,7,8,9,10,11"},
                     {2, "11,12,13,14,15,16,17,18,19,20,21"},
                     {3, "21,22,23,24,25"}};
        for (const auto& p : pages) {
            kcResult rows = db().RunQuery(text + layout::PageLimitClause(10, p.page));
            ASSERT_TRUE(rows) << text << ": " << db().GetError();
            wxString got;
            while (rows.Next())
                got += (got.empty() ? "" : ",") + rows.Field(0);
            EXPECT_EQ(got, p.rows) << "\"" << text << "\" page " << p.page;
        }

        // Composed, the report has three pages and the loop ends.
        const unsigned report = reports.NewReport(wxString("Paged") + ending, 4, 4);
        reports.AddQuery(report, "Numbers", text, 1, 0, 0, 4, 4, {{"RecordsPerPage", "10"}});
        krRunner runner(nullptr, &db(), report);
        testing_support::LogRecorder log;
        const std::string path = testing_support::TestDir("paging") + "/p.jpg";
        int page = 1;
        for (; page <= 10; ++page) {
            ASSERT_TRUE(runner.Save(report, path, false, page));
            if (!runner.HasMorePages())
                break;
        }
        EXPECT_EQ(page, 3) << "\"" << text << "\"";
        for (const wxString& message : log.Messages())
            ADD_FAILURE() << "\"" << text << "\": " << message;
    }
}

TEST_F(Paging, AHugeRecordsPerPageIsOnePageOfEveryRecord)
{
    // A database whose column holds text: a number beyond any integer reads as the largest.
    tdb.Exec("alter table reportQueryLayouts modify RecordsPerPage varchar(40)");
    const unsigned report = reports.NewReport("Huge page", 4, 4);
    reports.AddQuery(report, "Numbers", "select n from seq", 1, 0, 0, 4, 4,
                     {{"RecordsPerPage", "'99999999999999999999999'"}});
    for (int page : {1, 2, 1000000}) {
        krRunner runner(nullptr, &db(), report);
        testing_support::LogRecorder log;
        ASSERT_TRUE(
            runner.Save(report, testing_support::TestDir("paging") + "/h.jpg", false, page));
        EXPECT_FALSE(runner.HasMorePages()) << page;
        for (const wxString& message : log.Messages())
            ADD_FAILURE() << "page " << page << ": " << message;
    }
}
