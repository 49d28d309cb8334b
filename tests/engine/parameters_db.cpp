// Parameter values and their substitution into query texts.

#include "app/krWindowedHost.h"
#include "db/kcDatabase.h"
#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"

using testing_support::DbTest;

namespace {
// The fixture for the tests below. Reports writes definitions into the test database and the
// runner reads them back through the same db(), so a row added in a test is visible to the next
// GetQueryText or AskParameters call. The runner gets no parent window and report id 0, so each
// test names its report or query by id. Values given to SetParameter stay in the runner until the
// test ends.
class Substitution : public DbTest {
protected:
    engine_test::Reports reports{db()};
    krRunner runner{nullptr, &db(), 0};

    // GetQueryText hands its text back through the second argument. Starting from an empty string
    // means that leftovers of an earlier call cannot pass for a result.
    wxString TextOf(unsigned queryId)
    {
        wxString text;
        runner.GetQueryText(queryId, text);
        return text;
    }
};
}  // namespace

TEST_F(Substitution, ReplacesPlaceholdersInRunOrderWithPageLast)
{
    const unsigned report = reports.NewReport("Params", 8, 10);
    reports.AddParameter(report, "start", 0, 1);
    reports.AddParameter(report, "kind", 3, 2);
    // Differs from "start" only in letter case and has no value yet, so %Start% must survive the
    // first substitution.
    reports.AddParameter(report, "Start", 2, 3);
    // One text covers the cases: parameters with a value, PAGE twice, a LIKE pattern that looks
    // like a placeholder, a parameter still without a value, and a name the report doesn't have.
    const unsigned q = reports.AddQuery(
        report, "Q",
        "select * from t where d>='%start%' and k=%kind% and p=%PAGE% or p=%PAGE% "
        "and s like '%x%' and u=%Start% and v=%missing%",
        1, 0, 0, 1, 1);

    runner.SetParameter("start", "2003-10-5");
    runner.SetParameter("kind", "%PAGE%");  // replaced in turn: PAGE goes last
    runner.SetParameter("PAGE", "3");
    // %kind% first becomes %PAGE%, and the later PAGE step turns that into 3 along with the two
    // written in the query. Were PAGE replaced first, k=%PAGE% would remain.
    EXPECT_EQ(TextOf(q),
              "select * from t where d>='2003-10-5' and k=3 and p=3 or p=3 and s like '%x%' "
              "and u=%Start% and v=%missing%");

    // Names compare with letter case; a second SetParameter replaces the value.
    runner.SetParameter("Start", "7");
    runner.SetParameter("start", "2004-1-2");
    EXPECT_EQ(TextOf(q),
              "select * from t where d>='2004-1-2' and k=3 and p=3 or p=3 and s like '%x%' "
              "and u=7 and v=%missing%");
    ASSERT_NE(runner.FindParameter("Start"), nullptr);
    EXPECT_EQ(*runner.FindParameter("Start"), "7");
    EXPECT_EQ(runner.FindParameter("START"), nullptr);
}

TEST_F(Substitution, OnlyTheQuerysOwnReportCountsAndAQueryWithoutReportStaysAsPassed)
{
    const unsigned outer = reports.NewReport("Outer", 8, 10);
    const unsigned inner = reports.NewReport("Inner", 8, 10);
    reports.AddParameter(outer, "who", 2, 1);
    // The parameter belongs to the outer report and the query to the inner one, so a value for
    // "who" exists but must not reach this text.
    const unsigned q = reports.AddQuery(inner, "Q", "select '%who%'", 1, 0, 0, 1, 1);
    runner.SetParameter("who", "5");
    EXPECT_EQ(TextOf(q), "select '%who%'");

    // SetField takes an SQL expression, so this stores a real null and not the word NULL.
    db().SetField(tables::kReportQueries, "reportId", q, "NULL");
    // A marker that shows whether GetQueryText wrote to its argument at all.
    wxString text = "untouched";
    runner.GetQueryText(q, text);
    EXPECT_EQ(text, "untouched");
}

TEST_F(Substitution, ValuesAreEscapedAsTheyGoIn)
{
    const unsigned report = reports.NewReport("Escape", 8, 10);
    reports.AddParameter(report, "who", 2, 1);
    const unsigned q = reports.AddQuery(report, "Q",
                                        "select count(*) from reports where name='%who%'", 1, 0,
                                        0, 1, 1);

    // The query runs against the reports table itself, and count is the number of rows whose name
    // equals the value.
    struct Case {
        const char* value;
        const char* count;
    } cases[] = {
        {"O'Brien", "1"},
        {"x' or '1'='1", "0"},  // would count every report without escaping
        {"back\\slash", "0"},
        {"2003-10-5", "0"},
    };
    // Gives exactly one row the name that the first case looks for, so a count of 1 proves the
    // quote arrived intact and was not dropped.
    db().SetField(tables::kReports, "name", report, db().Quote("O'Brien"));
    for (const Case& c : cases) {
        runner.SetParameter("who", c.value);
        const wxString sql = TextOf(q);
        EXPECT_EQ(db().QueryValue(sql), c.count) << sql;
        EXPECT_FALSE(db().HasError()) << sql;
    }
}

TEST_F(Substitution, ParametersThatHaveAValueAreNotAsked)
{
    const unsigned report = reports.NewReport("Asked", 8, 10);
    reports.AddParameter(report, "a", 0, 1);
    reports.AddParameter(report, "b", 2, 2);
    runner.SetParameter("a", "2003-10-5");
    runner.SetParameter("b", "4");
    EXPECT_TRUE(runner.AskParameters(report));  // no dialog: this tier has no windows

    // A parameter without a type stops the run: silently in the windows, with one line that
    // names it where nobody watches (a batch run). An unknown type is logged.
    const unsigned untyped = reports.NewReport("Untyped", 8, 10);
    // A negative type makes AddParameter leave the paramType column out, which is how a parameter
    // without a type comes about.
    reports.AddParameter(untyped, "u", -1, 1);
    krWindowedHost windowed;
    krUnattendedHost unattended;
    const struct {
        krRunHost* host;
        size_t lines;
    } hosts[] = {{&windowed, 0}, {&unattended, 1}};
    for (const auto& h : hosts) {
        // A recorder for each host keeps its line count apart from that of the other host.
        testing_support::LogRecorder log;
        runner.SetHost(h.host);
        EXPECT_FALSE(runner.AskParameters(untyped));
        ASSERT_EQ(log.Messages().size(), h.lines) << log.All();
        if (h.lines) {
            EXPECT_TRUE(log.Contains("parameter \"u\" has no type", wxLOG_Error)) << log.All();
        }
    }
    // The hosts are locals of this test while the runner belongs to the fixture and outlives them,
    // so the pointer is dropped first.
    runner.SetHost(nullptr);

    const unsigned odd = reports.NewReport("Odd", 8, 10);
    // Type 9 is not a known one: the run goes on, and the parameter simply stays without a value.
    reports.AddParameter(odd, "o", 9, 1);
    testing_support::LogRecorder log;
    EXPECT_TRUE(runner.AskParameters(odd));
    EXPECT_TRUE(log.Contains("UNKNOWN PARAMETER TYPE"));
    EXPECT_EQ(runner.FindParameter("o"), nullptr);
}
