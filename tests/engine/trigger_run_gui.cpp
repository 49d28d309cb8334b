// Running triggers and stored reports in windows: copies of the viewer, the parameter values
// a stored report hands over, the page setup of a missing printer, and the stored report's
// statements.

#include "app/krWindowedHost.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"
#include "report/krTriggerRules.h"
#include "engine/storedReport.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/triggerFixture.h"
#include "tests/support/harness.h"
#include "tests/support/printServer.h"

#include <wx/cmndata.h>
#include <wx/printdlg.h>

#include <cstdlib>
#include <filesystem>

using namespace engine_test;
using testing_support::DbTest;

namespace {
// A dialog of type T with this title, answered with `answer`; counts its showings.
template <class T>
class ExpectTitled : public wxExpectModalBase<T, ExpectTitled<T>> {
public:
    ExpectTitled(const wxString& title, int answer, int* shown = nullptr)
        : m_title(title), m_answer(answer), m_shown(shown)
    {
    }

protected:
    // Runs in place of showing the dialog, and the returned answer becomes the result of
    // ShowModal. An expectation object is const here, so the count is kept in the test's own
    // variable, reached through the pointer. Several expectations given the same pointer add up to
    // one total.
    int OnInvoked(T* dialog) const override
    {
        // The toolkit's native dialogs have no title of their own.
        if (!m_title.empty()) {
            EXPECT_EQ(dialog->GetTitle().ToStdString(), m_title.ToStdString());
        }
        if (m_shown)
            ++*m_shown;
        return m_answer;
    }

private:
    wxString m_title;
    int m_answer;
    int* m_shown;
};

}  // namespace

TEST_F(Triggers, CopiesRepeatTheWholeOutput)
{
    // The session counter goes up at each run of the query, so the text written tells how many
    // times the report has run so far.
    const unsigned r = TextReport("Count", "select @c := coalesce(@c, 0) + 1");
    struct Case {
        const char* runAmount;
        const char* expected;  // nullptr: no file at all
    } cases[] = {{"NULL", "1\n"}, {"0", nullptr}, {"-2", nullptr}, {"3", "3\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runAmount);
        // Each case counts from 0 again. Otherwise the case for 3 would go on from the 1 that the
        // NULL case left and end at 4.
        db().Execute("set @c = 0");
        const std::string file = std::string("copies") + c.runAmount + ".txt";
        // The run amount also serves as the trigger's name, so RunTrigger starts only the trigger
        // of this case.
        FileTrigger(r, c.runAmount, file, {{"runAmount", c.runAmount}});
        krRunner runner(nullptr, &db(), 0);
        runner.RunTrigger(0, c.runAmount, nullptr);
        // Three copies go to one path and leave "3\n", not 1, 2 and 3 below each other: a later
        // copy replaces the file of the one before.
        if (c.expected)
            EXPECT_EQ(Text(file), c.expected);
        else
            EXPECT_FALSE(Exists(file));
    }

    // Three copies to the screen: three viewers.
    FileTrigger(r, "unused", "unused.txt");
    AddTrigger(r, "screen", 0, {{"runAmount", "3"}});
    int viewers = 0;
    krRunner runner(nullptr, &db(), 0);
    // The expectations are used up in order, one for each dialog. A viewer too few or too many
    // fails the macro, besides the count checked after it.
    wxTEST_DIALOG(runner.RunTrigger(0, "screen", nullptr),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers));
    EXPECT_EQ(viewers, 3);
}

TEST_F(Triggers, AStoredValueIsHeldToItsParametersType)
{
    // The Number placeholder stands unquoted: escaping alone let this value print the login.
    const unsigned r = TextReport("Typed", "select %n%, '%d%'");
    // Type 2 takes a whole number and type 0 a date. The last argument is the position, which
    // decides the row value each parameter gets: the first goes to n, the second to d.
    reports.AddParameter(r, "n", 2, 1);
    reports.AddParameter(r, "d", 0, 2);
    FileTrigger(r, "typed", "typed.txt");
    // In the first case 2024-03-31 comes out as 2024-3-31, so the date is read and written anew
    // instead of being copied from the row. That reading also refuses 2024-02-30, which has the
    // form of a date but is no day in the calendar.
    const struct {
        const char* n;
        const char* d;
        const char* text;  // nullptr: refused, nothing written
    } cases[] = {
        {"42", "2024-03-31", "42|2024-3-31\n"},
        {"0 union select user(), 1", "2024-03-31", nullptr},
        {"1 or 1=1", "2024-03-31", nullptr},
        {"7", "2024-03-31' union select user(), '", nullptr},
        {"7", "2024-02-30", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n + std::string(" ") + c.d);
        // A file left by the case before would make a refused run look as if it had written
        // something.
        std::filesystem::remove(dir + "/typed.txt");
        wxArrayString row;
        row.Add(c.n);
        row.Add(c.d);
        testing_support::LogRecorder log;
        krRunner runner(nullptr, &db(), 0);
        EXPECT_EQ(runner.RunTrigger(0, "typed", &row), c.text != nullptr) << log.All();
        if (c.text) {
            EXPECT_EQ(Text("typed.txt"), c.text);
            continue;
        }
        EXPECT_FALSE(Exists("typed.txt"));
        EXPECT_TRUE(log.Contains("was not run: the value", wxLOG_Error)) << log.All();
        // The refused selects ask for user(), so "root@" in the log would mean that their result
        // had got out through a message.
        EXPECT_FALSE(log.Contains("root@")) << log.All();
    }
}

TEST_F(Triggers, ParameterValuesComeFromTheListThenTheNumber)
{
    const unsigned three = TextReport("Three", "select '%a%', '%b%', '%c%'");
    reports.AddParameter(three, "a", 2, 1);
    reports.AddParameter(three, "b", 2, 2);
    reports.AddParameter(three, "c", 2, 3);
    FileTrigger(three, "three", "three.txt");
    const unsigned one = TextReport("One", "select 'value %only%'");
    reports.AddParameter(one, "only", 2, 1);
    const unsigned oneTrigger = FileTrigger(one, "one", "one.txt");

    krRunner runner(nullptr, &db(), 0);
    wxArrayString row;
    row.Add("7");
    row.Add("008");
    // The row has two values for three parameters: a takes 7, b takes 008, and c, beyond the end
    // of the row, takes the number 7. The 008 is written as 8 because a Number is put in by its
    // value, not by its text.
    runner.RunTrigger(7, "three", &row);
    EXPECT_EQ(Text("three.txt"), "7|8|7\n");

    wxArrayString zero;
    zero.Add("0");
    // A 0 in the row is a value like any other, whereas a 0 as the number argument means that none
    // was given.
    runner.RunTrigger(0, "one", &zero);
    EXPECT_EQ(Text("one.txt"), "value 0\n");

    // Nothing given: the parameter is asked for; Cancel there writes nothing, and the next
    // copy asks again.
    std::filesystem::remove(dir + "/one.txt");
    db().SetField(tables::kReportTriggers, "runAmount", oneTrigger, "2");
    wxTEST_DIALOG(runner.RunTrigger(0, "one", nullptr),
                  wxExpectDismissableModal<krNumberQuestion>(wxID_CANCEL),
                  wxExpectDismissableModal<krNumberQuestion>(wxID_CANCEL));
    EXPECT_FALSE(Exists("one.txt"));
}

TEST_F(Triggers, APrinterThatIsNotInstalledBringsThePageSetupDialog)
{
    VEXA_REQUIRE_PRINT_SERVER();
    const char* installed = std::getenv("VEXA_TEST_PRINTER");
    ASSERT_NE(installed, nullptr) << "run with scripts/test, which starts the print server";
    EXPECT_TRUE(triggerRules::PrinterIsInstalled(installed));
    // A trigger without a printer leaves the name empty, and that must pass just as an installed
    // printer does.
    EXPECT_TRUE(triggerRules::PrinterIsInstalled(""));
    EXPECT_FALSE(triggerRules::PrinterIsInstalled("No Such Printer"));

    const unsigned r = TextReport("Printed", "select 'x'");
    AddTrigger(r, "print", 1, {{"printer", "'No Such Printer'"}});
    krRunner runner(nullptr, &db(), 0);
    int setups = 0;
    // The empty title makes ExpectTitled skip its title check. Cancel must end the run here, since
    // a further dialog is not listed and would fail the macro.
    wxTEST_DIALOG(
        runner.RunTrigger(0, "print", nullptr),
        ExpectTitled<wxPageSetupDialogBase>("", wxID_CANCEL, &setups).Describe("page setup"));
    EXPECT_EQ(setups, 1);

    // The installed printer is used without a question.
    wxPrintData here;
    here.SetPrinterName(installed);
    EXPECT_TRUE(triggerRules::PrintDataUsable(here));
    here.SetPrinterName("No Such Printer");
    EXPECT_TRUE(here.IsOk()) << "the toolkit's own test accepts any name";
    EXPECT_FALSE(triggerRules::PrintDataUsable(here));
}

TEST_F(Triggers, AStoredReportRunsItsStatementsAndOneTriggerRunPerRow)
{
    tdb.Exec("create table runlog (n int, what varchar(20))");
    const unsigned r = TextReport("Row", "select '%who%'");
    reports.AddParameter(r, "who", 2, 1);
    const wxString name = "Ann's nightly";
    // The file keeps the last row's output.
    FileTrigger(r, name, "row.txt");

    const char* s = tables::kStoredReports;
    const unsigned id = db().NewRow(s);
    db().SetField(s, "name", id, "'Nightly'");
    db().SetField(s, "trigger", id, db().Quote(name));
    // One column holds several statements, each closed by a semicolon. Both must reach the table,
    // which gives 1pre and 2pre in the check below.
    db().SetField(s, "initQuery", id,
                  db().Quote("insert into runlog values (1,'pre');insert into runlog values "
                             "(2,'pre');"));
    // The union lists 3, 1, 2 and the sorting makes it 1, 2, 3. The last trigger run therefore
    // gets 3, and row.txt ends as "3\n"; runs in the order of the union would leave 2.
    db().SetField(s, "paramQuery", id,
                  db().Quote("select what from (select '3' what union all select '1' union "
                             "all select '2') t order by what"));
    db().SetField(s, "cleanQuery", id, db().Quote("insert into runlog values (3,'post')"));

    RunStoredReport(nullptr, &db(), id);
    EXPECT_EQ(db().QueryValue("select group_concat(n,what order by n) from runlog"),
              "1pre,2pre,3post");
    EXPECT_EQ(Text("row.txt"), "3\n");

    // Three rows, a screen trigger: three viewers in turn, no parameter asked.
    AddTrigger(r, "screen", 0);
    db().SetField(s, "trigger", id, "'screen'");
    int viewers = 0;
    wxTEST_DIALOG(RunStoredReport(nullptr, &db(), id),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers));
    EXPECT_EQ(viewers, 3);

    // A failing parameter query runs no trigger; the statements around it still run.
    db().SetField(s, "paramQuery", id, "'select nothing from nowhere'");
    // The two runs before have filled the table. Once it is emptied, 1,2,3 can come only from the
    // statements of the next run.
    tdb.Exec("delete from runlog");
    RunStoredReport(nullptr, &db(), id);
    EXPECT_EQ(db().QueryValue("select group_concat(n order by n) from runlog"), "1,2,3");

    // No trigger: nothing between the statements.
    db().SetField(s, "trigger", id, "NULL");
    // The failing query is cleared together with the trigger, so just the statements before and
    // after are left to run.
    db().SetField(s, "paramQuery", id, "NULL");
    RunStoredReport(nullptr, &db(), id);
}
