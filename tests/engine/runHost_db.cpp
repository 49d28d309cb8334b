// What a run asks of its host, answered from a script: the values each parameter type takes,
// a declined question that stops the output, a missing printer, and the review before a send.

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/triggerFixture.h"
#include "tests/support/harness.h"
#include "tests/support/runHost.h"

#include <wx/datetime.h>

using namespace engine_test;
using testing_support::ScriptedHost;

// Covers parameter types 0 to 3: date, money, number and quick pick. The report selects its own
// parameters, so the written file shows the exact text that was put into the query.
TEST_F(Triggers, EachParameterTypeIsAskedOnceInRunOrderAndWrittenAsTheQueryExpectsIt)
{
    const unsigned r = TextReport("Asked", "select '%when%', '%cost%', '%count%', '%who%'");
    // The arguments after the name are the type and the order. The host records a question under
    // the parameter's name, so the list checked below holds "when" and not the prompt "When ?".
    reports.AddParameter(r, "when", 0, 1, "When ?");
    reports.AddParameter(r, "cost", 1, 2);
    reports.AddParameter(r, "count", 2, 3);
    reports.AddParameter(r, "who", 3, 4, "Who ?", "People");
    FileTrigger(r, "file", "asked.txt");

    ScriptedHost host;
    host.dates.push_back(wxDateTime(5, wxDateTime::Oct, 2003));
    // Money and number questions draw on the same queue in the order asked: cost takes 12 and
    // count takes 0. The 0 is a real answer and must not be treated as a declined question.
    host.numbers = {12, 0};
    host.quickPicks.push_back(77);
    krRunner runner(nullptr, &db(), 0);
    // The answers have to be queued before this call, because the questions are asked while the
    // trigger runs.
    runner.RunTrigger(0, "file", nullptr);

    // Months and days without leading zeros, as the date dialog has always given them.
    EXPECT_EQ(Text("asked.txt"), "2003-10-5|12|0|77\n");
    EXPECT_EQ(host.questions, (std::vector<wxString>{"when", "cost", "count", "who"}));
    EXPECT_EQ(host.asked.dates, 1);
    EXPECT_EQ(host.asked.numbers, 2);
    EXPECT_EQ(host.asked.quickPicks, 1);
    EXPECT_FALSE(runner.HasFailed());
}

// Each type is declined in turn as the first of two parameters. The second must then never be
// asked, and no file may appear.
TEST_F(Triggers, ADeclinedQuestionWritesNothingAndAsksNoFurther)
{
    struct Case {
        const char* what;
        int type;
    } cases[] = {{"date", 0}, {"money", 1}, {"number", 2}, {"quick pick", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned r = TextReport(c.what, "select '%first%', '%second%'");
        reports.AddParameter(r, "first", c.type, 1, "", "People");
        // This parameter is there only to show that the questions stop: if it were asked, "second"
        // would join the list of questions.
        reports.AddParameter(r, "second", 2, 2);
        const std::string file = std::string(c.what) + ".txt";
        FileTrigger(r, c.what, file);

        ScriptedHost host;  // no answers: every question is declined
        krRunner runner(nullptr, &db(), 0);
        runner.RunTrigger(0, c.what, nullptr);
        EXPECT_FALSE(Exists(file));
        EXPECT_EQ(host.questions, (std::vector<wxString>{"first"}));
    }
}

TEST_F(Triggers, AMissingPrinterAsksForAPageSetupAndNothingIsPrintedWithoutOne)
{
    const unsigned r = TextReport("Printed", "select 'x'");
    // Trigger values are SQL expressions, so the printer's name carries its own quotes inside the
    // C++ string.
    AddTrigger(r, "print", 1, {{"printer", "'No Such Printer'"}});
    {
        // Each half has a host of its own, so the counts start again and the scripted answer of
        // one run cannot reach the other.
        ScriptedHost host;
        host.pageSetups.push_back(false);
        krRunner runner(nullptr, &db(), 0);
        runner.RunTrigger(0, "print", nullptr);
        EXPECT_EQ(host.asked.pageSetups, 1);
        EXPECT_EQ(host.asked.prints, 0);
    }
    {
        ScriptedHost host;
        host.pageSetups.push_back(true);
        krRunner runner(nullptr, &db(), 0);
        // With the page setup accepted, the run goes on to a single print. The first half differs
        // only in its answer, so the refusal alone accounts for its zero prints.
        runner.RunTrigger(0, "print", nullptr);
        EXPECT_EQ(host.asked.pageSetups, 1);
        EXPECT_EQ(host.asked.prints, 1);
    }
}

TEST_F(Triggers, ASendThatIsNotConfirmedReachesNoServer)
{
    const unsigned r = TextReport("Sent", "select 'x'");
    // Output style 3 sends the file to a server. The port is a closed one, so a connection attempt
    // would fail and could show up as a retry question, which is why a retry count of 0 matters
    // below.
    AddTrigger(r, "send", 3,
               {{"path", "'out/sent.txt'"},
                {"server",
                 db().Quote(wxString::Format("127.0.0.1:%u", testing_support::ClosedPort()))},
                {"username", "'nobody'"},
                {"password", "'none'"},
                {"textOnly", "1"}});
    ScriptedHost host;
    // The refusal is scripted explicitly and the count below must be 1, so the test also shows
    // that the question was really asked before the send was dropped.
    host.confirmSends.push_back(false);
    krRunner runner(nullptr, &db(), 0);
    runner.RunTrigger(0, "send", nullptr);
    EXPECT_EQ(host.asked.confirmSends, 1);
    EXPECT_EQ(host.asked.retries, 0) << "no connection was tried";
    EXPECT_EQ(host.asked.progresses, 1) << "only the report's own Gathering Data";
}
