// Running triggers and stored reports: every trigger of a name, copies, the parameter values
// a stored report hands over, the printer rules, and the stored report's statements.

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "engine/krRunner.h"
#include "db/krTriggerRules.h"
#include "engine/storedReport.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/printServer.h"

#include <wx/cmndata.h>
#include <wx/numdlg.h>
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
    int OnInvoked(T* dialog) const override
    {
        // The toolkit's native dialogs have no title of their own.
        if (!m_title.empty())
            EXPECT_EQ(dialog->GetTitle().ToStdString(), m_title.ToStdString());
        if (m_shown)
            ++*m_shown;
        return m_answer;
    }

private:
    wxString m_title;
    int m_answer;
    int* m_shown;
};

class Triggers : public DbTest {
protected:
    void SetUp() override
    {
        dir = testing_support::TestDir("triggers");
    }
    // A report of one String query whose records end with a newline.
    unsigned TextReport(const wxString& name, const wxString& sql)
    {
        const unsigned id = reports.NewReport(name, 2, 1);
        reports.AddQuery(id, "Q", sql, 1, 0, 0, 2, 1,
                         {{"valueSeparator", "'|'"}, {"recordSeparator", "'\\\\n'"}});
        return id;
    }
    unsigned AddTrigger(unsigned reportId, const wxString& name, int style,
                        const std::map<wxString, wxString>& columns = {})
    {
        const char* t = tables::kReportTriggers;
        const unsigned id = db().NewRow(t);
        db().SetUnsigned(t, "reportId", id, reportId);
        db().SetField(t, "name", id, db().Quote(name));
        db().SetField(t, "outputStyle", id, wxString::Format("%d", style));
        for (const auto& [column, expression] : columns) {
            db().SetField(t, column, id, expression);
            EXPECT_TRUE(testing_support::Written(db())) << column;
        }
        return id;
    }
    unsigned FileTrigger(unsigned reportId, const wxString& name, const std::string& file,
                         const std::map<wxString, wxString>& more = {})
    {
        std::map<wxString, wxString> columns = more;
        columns["path"] = db().Quote(dir + "/" + file);
        columns["textOnly"] = "1";
        return AddTrigger(reportId, name, 2, columns);
    }
    std::string Text(const std::string& file) { return testing_support::FileBytes(dir + "/" + file); }
    bool Exists(const std::string& file) { return std::filesystem::exists(dir + "/" + file); }

    Reports reports{db()};
    std::string dir;
};
}  // namespace

TEST_F(Triggers, EveryTriggerOfTheNameRunsInServerOrder)
{
    // A session counter shows the order in which the reports' queries ran.
    const unsigned a = TextReport("A", "select 'A', @n := coalesce(@n, 0) + 1");
    const unsigned b = TextReport("B", "select 'B', @n := coalesce(@n, 0) + 1");
    FileTrigger(a, "nightly", "a.txt");
    FileTrigger(b, "nightly", "b.txt");
    FileTrigger(b, "other", "other.txt");
    krRunner runner(nullptr, &db(), 0);
    EXPECT_TRUE(runner.RunTrigger(0, "nightly", nullptr));
    EXPECT_EQ(Text("a.txt"), "A|1\n");
    EXPECT_EQ(Text("b.txt"), "B|2\n");
    EXPECT_FALSE(Exists("other.txt"));

    // A name that matches nothing runs nothing and still succeeds.
    EXPECT_TRUE(runner.RunTrigger(0, "nobody", nullptr));
}

TEST_F(Triggers, CopiesRepeatTheWholeOutput)
{
    const unsigned r = TextReport("Count", "select @c := coalesce(@c, 0) + 1");
    struct Case {
        const char* runAmount;
        const char* expected;  // nullptr: no file at all
    } cases[] = {{"NULL", "1\n"}, {"0", nullptr}, {"-2", nullptr}, {"3", "3\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runAmount);
        db().Execute("set @c = 0");
        const std::string file = std::string("copies") + c.runAmount + ".txt";
        FileTrigger(r, c.runAmount, file, {{"runAmount", c.runAmount}});
        krRunner runner(nullptr, &db(), 0);
        runner.RunTrigger(0, c.runAmount, nullptr);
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
    wxTEST_DIALOG(runner.RunTrigger(0, "screen", nullptr),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers),
                  ExpectTitled<wxDialog>("Report Viewer", wxID_OK, &viewers));
    EXPECT_EQ(viewers, 3);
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
    row.Add("text");
    runner.RunTrigger(7, "three", &row);
    EXPECT_EQ(Text("three.txt"), "7|text|7\n");

    wxArrayString zero;
    zero.Add("0");
    runner.RunTrigger(0, "one", &zero);
    EXPECT_EQ(Text("one.txt"), "value 0\n");

    // Nothing given: the parameter is asked for; Cancel there writes nothing, and the next
    // copy asks again.
    std::filesystem::remove(dir + "/one.txt");
    db().SetField(tables::kReportTriggers, "runAmount", oneTrigger, "2");
    wxTEST_DIALOG(runner.RunTrigger(0, "one", nullptr),
                  wxExpectDismissableModal<wxNumberEntryDialog>(wxID_CANCEL),
                  wxExpectDismissableModal<wxNumberEntryDialog>(wxID_CANCEL));
    EXPECT_FALSE(Exists("one.txt"));
}

TEST_F(Triggers, APrinterThatIsNotInstalledBringsThePageSetupDialog)
{
    VEXA_REQUIRE_PRINT_SERVER();
    const char* installed = std::getenv("VEXA_TEST_PRINTER");
    ASSERT_NE(installed, nullptr) << "run with scripts/test, which starts the print server";
    EXPECT_TRUE(triggerRules::PrinterIsInstalled(installed));
    EXPECT_TRUE(triggerRules::PrinterIsInstalled(""));
    EXPECT_FALSE(triggerRules::PrinterIsInstalled("No Such Printer"));

    const unsigned r = TextReport("Printed", "select 'x'");
    AddTrigger(r, "print", 1, {{"printer", "'No Such Printer'"}});
    krRunner runner(nullptr, &db(), 0);
    int setups = 0;
    wxTEST_DIALOG(runner.RunTrigger(0, "print", nullptr),
                  ExpectTitled<wxPageSetupDialogBase>("", wxID_CANCEL, &setups)
                      .Describe("page setup"));
    EXPECT_EQ(setups, 1);

    // The installed printer is used without a question.
    wxPrintData here;
    here.SetPrinterName(installed);
    EXPECT_TRUE(triggerRules::PrintDataUsable(here));
    here.SetPrinterName("No Such Printer");
    EXPECT_TRUE(here.IsOk()) << "the toolkit's own test accepts any name";
    EXPECT_FALSE(triggerRules::PrintDataUsable(here));
}

TEST_F(Triggers, PrintDataOfATriggerRoundTrips)
{
    const unsigned r = TextReport("Printed", "select 'x'");
    const unsigned t = AddTrigger(r, "print", 1);
    wxPrintData chosen;
    chosen.SetPrinterName("Ann's printer");
    chosen.SetOrientation(wxLANDSCAPE);
    chosen.SetPaperId(wxPAPER_A5);
    chosen.SetColour(false);
    chosen.SetDuplex(wxDUPLEX_VERTICAL);
    chosen.SetCollate(true);
    chosen.SetQuality(wxPRINT_QUALITY_DRAFT);
    triggerRules::StorePrintData(db(), t, chosen);
    EXPECT_EQ(db().GetString(tables::kReportTriggers, "printer", t), "Ann's printer");

    const wxPrintData back = triggerRules::TriggerPrintData(db(), t, wxPrintData());
    EXPECT_EQ(back.GetPrinterName(), "Ann's printer");
    EXPECT_EQ(back.GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(back.GetPaperId(), wxPAPER_A5);
    EXPECT_FALSE(back.GetColour());
    EXPECT_EQ(back.GetDuplex(), wxDUPLEX_VERTICAL);
    EXPECT_TRUE(back.GetCollate());
    EXPECT_EQ(back.GetQuality(), wxPRINT_QUALITY_DRAFT);

    // Columns without a value leave the setting the run starts from.
    const unsigned bare = AddTrigger(r, "bare", 1);
    wxPrintData base;
    base.SetOrientation(wxLANDSCAPE);
    base.SetPaperId(wxPAPER_LETTER);
    const wxPrintData kept = triggerRules::TriggerPrintData(db(), bare, base);
    EXPECT_EQ(kept.GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(kept.GetPaperId(), wxPAPER_LETTER);
    EXPECT_EQ(kept.GetPrinterName(), "");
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
    db().SetField(s, "initQuery", id,
                  db().Quote("insert into runlog values (1,'pre');insert into runlog values "
                             "(2,'pre');"));
    db().SetField(s, "paramQuery", id,
                  db().Quote("select what from (select 'x' what union all select 'y' union "
                             "all select 'z') t order by what"));
    db().SetField(s, "cleanQuery", id, db().Quote("insert into runlog values (3,'post')"));

    RunStoredReport(nullptr, &db(), id);
    EXPECT_EQ(db().QueryValue("select group_concat(n,what order by n) from runlog"),
              "1pre,2pre,3post");
    EXPECT_EQ(Text("row.txt"), "z\n");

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
    tdb.Exec("delete from runlog");
    RunStoredReport(nullptr, &db(), id);
    EXPECT_EQ(db().QueryValue("select group_concat(n order by n) from runlog"), "1,2,3");

    // No trigger: nothing between the statements.
    db().SetField(s, "trigger", id, "NULL");
    db().SetField(s, "paramQuery", id, "NULL");
    RunStoredReport(nullptr, &db(), id);
}
