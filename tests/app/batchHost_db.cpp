// The batch run's host: the --param values answer the runner's questions as the dialogs
// would have, and a value the report cannot take fails the run before anything is written.

#include "app/krBatchHost.h"
#include "engine/krRunner.h"
#include "tests/engine/triggerFixture.h"
#include "tests/support/harness.h"

#include <utility>
#include <vector>

using engine_test::Triggers;
using Values = std::vector<std::pair<wxString, wxString>>;

namespace {
// Tests krBatchHost in its two roles: as the host that a krRunner asks for parameter values while
// saving a report, and as the judge of those values through CheckValues before a run. SetUp adds
// one report whose query selects its four parameters as columns, so the saved text shows which
// answer the runner got for each. The first test compares that text or the logged error, the
// second the verdict and the log. Each case has its own LogRecorder, so one case's message cannot
// satisfy another.
class BatchHost : public Triggers {
protected:
    void SetUp() override
    {
        Triggers::SetUp();
        report = TextReport("Asked", "select '%when%', '%cost%', '%count%', '%who%'");
        // The number after the name sets the rule for a value, as the expected errors show: 0
        // takes a date, 1 and 2 whole numbers, 3 a row id.
        reports.AddParameter(report, "when", 0, 1, "When ?");
        reports.AddParameter(report, "cost", 1, 2);
        reports.AddParameter(report, "count", 2, 3);
        reports.AddParameter(report, "who", 3, 4, "Who ?", "People");
    }
    unsigned report = 0;
};
}  // namespace

TEST_F(BatchHost, TheValuesAnswerEachQuestionAsItsDialogWouldHave)
{
    // Answers come back in the dialogs' form, not as typed: "012" prints as 12 and 2003-10-05 as
    // 2003-10-5.
    const Values all = {{"when", "2003-10-05"}, {"cost", "012"}, {"count", "0"}, {"who", "77"}};
    // Appends without replacing, so the name occurs twice and the later value must win: who=77
    // followed by who=5 prints 5.
    auto with = [&all](const wxString& name, const wxString& value) {
        Values values = all;
        values.emplace_back(name, value);
        return values;
    };
    Values missing = all;
    missing.pop_back();
    const struct Case {
        const char* what;
        Values values;
        const char* text;  // null: nothing written
        const char* says;
    } cases[] = {
        {"every type", all, "2003-10-5|12|0|77\n", ""},
        {"a date with its time of day", with("when", "2003-10-05 08:09:10.25"),
         "2003-10-5 08:09:10.250|12|0|77\n", ""},
        {"the last value of a name", with("who", "5"), "2003-10-5|12|0|5\n", ""},
        {"no value", missing, nullptr,
         "Cannot ask in a batch run: a value for the parameter \"who\""},
        {"a value its dialog cannot give", with("count", "1000000"), nullptr,
         "--param count: \"1000000\" is not a whole number from 0 to 999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = std::string(c.what) + ".txt";
        testing_support::LogRecorder log;
        krBatchHost host(c.values);
        krRunner runner(nullptr, &db(), report, &host);
        EXPECT_EQ(runner.Save(report, dir + "/" + file, false, 1), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(Text(file), c.text);
            EXPECT_TRUE(log.Messages().empty()) << log.All();
        } else {
            EXPECT_FALSE(Exists(file));
            EXPECT_TRUE(log.Contains(c.says, wxLOG_Error)) << log.All();
        }
    }
}

TEST_F(BatchHost, ValuesTheReportCannotTakeAreRefusedBeforeTheRun)
{
    reports.AddParameter(report, "untyped", 9, 5);
    // An empty list passes, since CheckValues judges the values given; a missing one is reported
    // when the runner asks for it.
    const struct Case {
        Values values;
        const char* says;  // empty: the values pass
    } cases[] = {
        {{{"when", "2003-10-05"}, {"who", "77"}}, ""},
        {{}, ""},
        {{{"whom", "77"}}, "The report \"Asked\" has no parameter \"whom\""},
        {{{"when", "5.10.2003"}}, "--param when: \"5.10.2003\" is not a date"},
        {{{"who", "0"}}, "--param who: \"0\" is not a row id"},
        // An earlier value of a name is held to the rule too, though a later one wins.
        {{{"cost", "-1"}, {"cost", "1"}}, "--param cost: \"-1\" is not a whole number"},
        {{{"untyped", "1"}}, "--param untyped: \"1\" is refused"},
    };
    for (const Case& c : cases) {
        testing_support::LogRecorder log;
        const krBatchHost host(c.values);
        const bool pass = *c.says == '\0';
        EXPECT_EQ(host.CheckValues(db(), report, "Asked"), pass) << c.says;
        if (pass)
            EXPECT_TRUE(log.Messages().empty()) << log.All();
        else
            EXPECT_TRUE(log.Contains(c.says, wxLOG_Error)) << log.All();
    }
}
