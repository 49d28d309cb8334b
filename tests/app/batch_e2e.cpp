// vexa-reports --batch as a user runs it: the program itself, as a child process with no
// display at all, against a fresh copy of the demo database.

#include "app/kfReport.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"
#include "tests/app/appTest.h"
#include "tests/design/designFixture.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/xlsxRead.h"
#include "tests/support/demo.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/image.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::CommandOutput;
using testing_support::FileBytes;
using testing_support::PdfInfo;
using testing_support::PdfInfoValue;
using testing_support::PdfText;
using testing_support::ShellQuoted;
using testing_support::TestDatabase;

// Starts the report program as a child process and judges it by its exit status, its printed text
// and the files it leaves. Batch::SetUp loads a demo database and writes a settings file whose
// profile leads to it, so rows a test changes through tdb are what the next Launch works on.
// Launch turns an argument list into one shell command and returns an Outcome. Status 0 stands for
// success, 1 for a run that failed and 2 for wrong usage. Several tests also compare the files of
// two ways of output byte for byte, so both ways must keep giving the same result.
struct Outcome {
    // Starts at a number no program can exit with, so a status that was never filled in matches no
    // expectation.
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs the program with no display in its environment.
Outcome Launch(const std::vector<std::string>& args)
{
    // env -u removes the variables for the child alone. The test process keeps its own display,
    // which the Save button's test needs for its window.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                          ShellQuoted(testing_support::ProgramPath());
    // Each argument is quoted by itself, so "Balances, 15 per page" stays one argument and a
    // parameter value with quotes in it reaches the program unchanged.
    for (const std::string& a : args)
        command += " " + ShellQuoted(a);
    Outcome outcome;
    // Errors are merged into the same text, so an empty output proves silence on both streams.
    outcome.output = CommandOutput(command + " 2>&1", &outcome.status);
    return outcome;
}

// The test framework builds a new fixture object for each test, so tdb and the demo data are made
// anew and a test may rename tables or rewrite rows without putting them back for the next one.
class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test reports misleading
        // errors about a database that was never filled.
        ASSERT_TRUE(testing_support::LoadDemo(tdb.db()));
        // The usable profile stands second on purpose of the check: a program that ignored
        // --profile and took the first would try port 1 and fail. "Elsewhere" also serves as the
        // profile that cannot connect.
        testing_support::ResetSettings(
            app_test::ProfilesFile({{"Elsewhere", "127.0.0.1", "1", "", "", ""},
                                    app_test::TestProfile("Demo copy", tdb.name())}));
        m_dir = testing_support::TestDir("batch");
    }
    // Report ids are looked up by name, so the tests do not depend on the numbers the demo data
    // happens to get. The result is 0 when the query gives no number.
    unsigned ReportId(const wxString& name)
    {
        unsigned long id = 0;
        // "binary" compares the exact bytes, so a name that differs only in case does not match.
        tdb->QueryValue("select id from reports where binary name=" + tdb->Quote(name))
            .ToULong(&id);
        return static_cast<unsigned>(id);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    TestDatabase tdb;
    std::string m_dir;
};

// Writes one report in two ways, by the child process and by the Save button of a kfReport page in
// this process, and compares the bytes. A change to one way of saving that misses the other shows
// up here.
TEST_F(Batch, TextOutputHasTheBytesOfTheSaveButtonsFile)
{
    const Outcome run = Launch({"--batch", "--profile", "Demo copy", "--save",
                                "Balances, 15 per page", "--output", Path("batch.txt")});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");

    // The Save button of the report's page, given the file in its dialog.
    const unsigned report = ReportId("Balances, 15 per page");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "batch test", wxPoint(0, 0), wxSize(1100, 760));
    auto* notebook = new wxNotebook(frame, wxID_ANY);
    auto* page = new kfReport(notebook, &tdb.db(), report);
    notebook->AddPage(page, page->GetName(), true);
    frame->Show();
    testing_support::PumpEvents(30);
    auto save = [page](const wxString& path) {
        // The click opens a modal dialog, which would wait for a user; wxTEST_DIALOG answers it
        // with the handler given here and reports a failure if the expected file dialog does not
        // appear.
        wxTEST_DIALOG(design_testing::Click(page->FindWindow(kfReport::kSaveId)),
                      design_testing::ExpectWith<wxFileDialog>([&](wxFileDialog* dialog) {
                          // The wait is limited to 100 rounds, so a chooser that never accepts the
                          // path leads to a failed comparison later instead of a test that hangs.
                          dialog->SetPath(path);
                          // The native chooser takes the path only once it has read the folder.
                          for (int i = 0; i < 100 && dialog->GetPath() != path; ++i)
                              testing_support::PumpEvents(20);
                          return wxID_OK;
                      }));
    };
    save(Path("button.txt"));
    // The same button writes every page into a PDF document.
    save(Path("button.pdf"));
    const std::string info = PdfInfo(Path("button.pdf"));
    // The 40 customers at 15 a page make pages of 15, 15 and 10 records, hence 3.
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "3") << info;
    // Destroy on a frame only schedules its deletion. Pumping events afterwards lets the page go
    // while the database it was given still exists.
    frame->Destroy();
    testing_support::PumpEvents(20);

    const std::string bytes = FileBytes(Path("batch.txt"));
    EXPECT_EQ(bytes, FileBytes(Path("button.txt")));
    // Comparing two files would also succeed if both were wrong in the same way, so one known
    // record is checked too, with the layout's fixed texts, its tabs and the CR LF line end.
    EXPECT_NE(bytes.find("Sami O'Brien\t (\tDresden\t)  \t2968.44\r\n"), std::string::npos)
        << bytes;
}

TEST_F(Batch, PdfOutputIsOneDocumentOfEveryPage)
{
    const Outcome run = Launch({"--batch", "--profile", "Demo copy", "--save",
                                "Balances, 15 per page", "--output", Path("balances.pdf")});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string info = PdfInfo(Path("balances.pdf"));
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "3") << info;
    // PDF sizes are in points, 72 to an inch: 612 x 792 is 8.5 by 11 inches. The first 13
    // characters are exactly "612 x 792 pts", which leaves out a paper name that may follow.
    EXPECT_EQ(PdfInfoValue(info, "Page size").substr(0, 13), "612 x 792 pts") << info;
    const std::string text = PdfText(Path("balances.pdf"));
    const size_t first = text.find("Kara Cruz");        // customer 1, page 1
    const size_t sixteenth = text.find("Liam Eklund");  // customer 16, page 2
    const size_t last = text.find(wxString::FromUTF8("Mona García").utf8_str().data());  // 40
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(sixteenth, std::string::npos) << text;
    ASSERT_NE(last, std::string::npos) << text;
    // The extracted text has a form feed at the end of each page. Customer 1 must stand before the
    // first one, and customer 16, the first record after a page of 15, behind it.
    EXPECT_LT(first, text.find('\f'));
    EXPECT_GT(sixteenth, text.find('\f'));
    // The last form feed closes page 3 and is the final character, at size() - 1. Searching
    // backwards from size() - 2 skips it and finds the one between pages 2 and 3, so customer 40
    // must come after that.
    EXPECT_GT(last, text.rfind('\f', text.size() - 2));
}

TEST_F(Batch, JpegOutputIsAPictureOfThePage)
{
    // Here the report is given by its id in digits, where other tests give its name; --save has to
    // accept both.
    const Outcome run = Launch({"--batch", "--profile", "Demo copy", "--save",
                                std::to_string(ReportId("Orders of one customer")), "--output",
                                Path("orders.jpg"), "--param", "customer=8"});
    ASSERT_EQ(run.status, 0) << run.output;
    wxImage picture;
    // Naming the JPEG type makes loading fail for a file that has the extension but holds
    // something else.
    ASSERT_TRUE(picture.LoadFile(Path("orders.jpg"), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(picture.GetSize(), wxSize(816, 528));
}

TEST_F(Batch, SpreadsheetAndCsvOutputsGoByTheExtension)
{
    const std::vector<std::string> save = {
        "--batch", "--profile", "Demo copy", "--save", "Balances, 15 per page", "--output"};
    // The shared arguments end in --output, so the first element passed in has to be the path;
    // further options come after it.
    auto with = [&save](std::vector<std::string> more) {
        std::vector<std::string> args = save;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The capital extension is deliberate: the kind of output must be found without regard to
    // case.
    Outcome run = Launch(with({Path("balances.XLSX")}));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string book = engine_test::ReadWorkbook(Path("balances.XLSX"));
    // A sheet for the title and one for the customers, with every record, not the 15 of a
    // page; names as text, balances as numbers.
    EXPECT_EQ(book.rfind("sheet Title | freeze A2 |", 0), 0u) << book;
    EXPECT_NE(book.find("\nsheet Customers | freeze A2 |"), std::string::npos) << book;
    // The listing has 2 sheet lines, 2 lines of column names, 1 title record and 40 customers, 45
    // in all. A workbook cut to the first page would give only 15 customers.
    EXPECT_EQ(std::count(book.begin(), book.end(), '\n'), 2 + 2 + 1 + 40) << book;
    EXPECT_NE(book.find("\nstr:\"Sami O'Brien\" | str:' (' | str:'Dresden' | str:')  ' | "
                        "float:2968.44\n"),
              std::string::npos)
        << book;

    run = Launch(with({Path("balances.csv"), "--csv-bom"}));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string csv = FileBytes(Path("balances.csv"));
    // These three bytes are the UTF-8 byte order mark. Searching backwards from position 0 can
    // match only at the very start, so a mark elsewhere does not count.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    // Commas, whatever the layouts' separators, and the column names before each query's
    // records.
    const std::string rows = engine_test::ReadCsv(Path("balances.csv"));
    EXPECT_NE(rows.find("\n[\"Sami O'Brien\", ' (', 'Dresden', ')  ', '2968.44']\n"),
              std::string::npos)
        << rows;
    // Each of the two queries has a line of column names, then come 1 title record and 40
    // customers: 43 lines.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2 + 1 + 40) << rows;
    run = Launch(with({Path("plain.csv")}));
    ASSERT_EQ(run.status, 0) << run.output;
    // Without --csv-bom the file must be the same except for the mark, so the first three bytes of
    // the other file are dropped before comparing.
    EXPECT_EQ(FileBytes(Path("plain.csv")), csv.substr(3));
    // Another separator, and without the names.
    run = Launch(with({Path("semicolons.csv"), "--csv-separator", ";", "--csv-no-header"}));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string semicolons = engine_test::ReadCsv(Path("semicolons.csv"), ';');
    EXPECT_NE(semicolons.find("\n[\"Sami O'Brien\", ' (', 'Dresden', ')  ', '2968.44']\n"),
              std::string::npos)
        << semicolons;
    // --csv-no-header takes away both lines of names, which leaves 1 + 40 of the 43.
    EXPECT_EQ(std::count(semicolons.begin(), semicolons.end(), '\n'), 1 + 40) << semicolons;

    // A trigger's path picks the kind in the same way.
    tdb.Exec(
        wxString::Format("insert into reportTriggers (reportId, name, runAmount, outputStyle, "
                         "path) values (%u, 'Sheet file', 1, 2, %s)",
                         ReportId("Balances, 15 per page"), tdb->Quote(Path("job.xlsx"))));
    // A stored report finds its triggers by name, so the text in this column must equal the name
    // of the trigger inserted above. The column name is in backquotes because TRIGGER is a
    // reserved word in SQL.
    tdb.Exec("insert into storedReports (name, `trigger`) values ('Sheet job', 'Sheet file')");
    run = Launch({"--batch", "--profile", "Demo copy", "--run-stored", "Sheet job"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(engine_test::ReadWorkbook(Path("job.xlsx")), book);

    // A CSV option beside --run-stored counts as wrong usage, hence status 2, although the same
    // job has just succeeded without it.
    run = Launch({"--batch", "--profile", "Demo copy", "--run-stored", "Sheet job", "--csv-bom"});
    EXPECT_EQ(run.status, 2) << run.output;
}

TEST_F(Batch, ParametersComeFromTheCommandLineOrTheRunFails)
{
    const std::vector<std::string> save = {
        "--batch",  "--profile",       "Demo copy", "--save", "Orders of one customer",
        "--output", Path("orders.txt")};
    // Without a value the run must end by itself with an error, since there is nobody to answer
    // the parameter's dialog.
    Outcome run = Launch(save);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("parameter \"customer\""), std::string::npos) << run.output;
    // The first line break is also the last character, so the output is one line. An empty output
    // would pass as well, because find's npos equals size() - 1 wrapped around at size 0; the
    // check for the message above rules that out.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "more than the one line:\n"
                                                            << run.output;

    std::vector<std::string> with = save;
    with.insert(with.end(), {"--param", "customer=8"});
    run = Launch(with);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string text = FileBytes(Path("orders.txt"));
    EXPECT_EQ(text.rfind("Hugo Berg, Porto\n", 0), 0u) << text;

    // Values are held to what the parameter's dialog allows: a row id for a quick pick.
    with = save;
    // The quotes would end a quoted value in the SQL text and add a condition of their own. The
    // row id rule turns the value down as a whole instead of taking the leading 8.
    with.insert(with.end(), {"--param", "customer=8' or '1'='1"});
    run = Launch(with);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("is not a row id"), std::string::npos) << run.output;
    with = save;
    with.insert(with.end(), {"--param", "custmer=8"});
    run = Launch(with);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("has no parameter \"custmer\""), std::string::npos) << run.output;
}

// Checks from both ends that refused values stay out of the SQL: the program must fail with its
// message and write no file, and the server's own log must hold no statement with the value in it.
// One run with an acceptable value shows that the log does record the report's query.
TEST_F(Batch, HostileParameterValuesNeverReachAStatement)
{
    // Reports whose parameters take no value (an unknown type, no type) beside a quick pick,
    // each placeholder unquoted, where a value would be read as SQL.
    auto addReport = [this](const char* name, const char* query, const wxString& parameters) {
        tdb.Exec(wxString::Format("insert into reports (name) values ('%s')", name));
        const unsigned report = ReportId(name);
        tdb.Exec(
            wxString::Format("insert into reportLayouts (ID, width, height) values (%u, 4, 2)",
                             report));
        tdb.Exec(
            wxString::Format("insert into reportQueries (reportId, name, runOrder, query) "
                             "values (%u, 'Who', 1, %s)",
                             report, tdb->Quote(query)));
        // last_insert_id() is the id of the query row just added on this connection. Another
        // insert with an automatic id between the two statements would attach the layout to the
        // wrong row.
        tdb.Exec(
            "insert into reportQueryLayouts (ID, type, x, y, width, height) values "
            "(last_insert_id(), 1, 0, 0, 4, 2)");
        wxString values = parameters;
        // The id is known only once the report row exists, so callers write the word REPORT in its
        // place. Replace changes each occurrence, so that word must not appear in a parameter's
        // name or class.
        values.Replace("REPORT", wxString::Format("%u", report));
        tdb.Exec(
            "insert into reportParameters (reportId, name, paramType, runOrder, paramClass) "
            "values " +
            values);
    };
    // The comment at the end of the query goes to the server with it and marks the statement, so
    // it can be found in the log later.
    addReport("Hostile",
              "select name from customers where id=%customer% and %odd%=%odd% -- hostile-run",
              "(REPORT, 'customer', 3, 1, 'Customers'), (REPORT, 'odd', 9, 2, NULL)");
    addReport("Untyped", "select name from customers where id=%untyped%",
              "(REPORT, 'untyped', NULL, 1, NULL)");

    // Every statement the server is sent goes to its general log while the runs go on.
    auto admin = testing_support::AdminConnection();
    // Both settings belong to the whole server, not to this connection, so their values are kept
    // here and put back after the runs.
    const wxString output = admin->QueryValue("select @@global.log_output");
    const wxString logging = admin->QueryValue("select @@global.general_log");
    // The log is pointed at a table before it is switched on, so the statements of the runs land
    // where a query can count them.
    ASSERT_TRUE(admin->Execute("set global log_output='TABLE'"));
    ASSERT_TRUE(admin->Execute("set global general_log=1"));

    const std::string hostile = "0 union select 1, concat(user,0x3a,password) from mysql.user";
    auto save = [this](const char* report) {
        return std::vector<std::string>{"--batch", "--profile", "Demo copy",        "--save",
                                        report,    "--output",  Path("hostile.txt")};
    };
    // In the first case customer has an acceptable value, so the refusal can come only from odd.
    // The last case begins with a valid id, which shows that a number followed by more text is
    // refused too.
    const struct {
        const char* report;
        std::vector<std::string> params;
        const char* says;
    } cases[] = {
        {"Hostile", {"customer=8", "odd=" + hostile}, "--param odd: "},
        {"Untyped", {"untyped=" + hostile}, "--param untyped: "},
        {"Hostile", {"customer=" + hostile}, "is not a row id"},
        {"Hostile", {"customer=8' or '1'='1"}, "is not a row id"},
        {"Hostile", {"customer=8 or 1=1"}, "is not a row id"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = save(c.report);
        for (const std::string& p : c.params)
            args.insert(args.end(), {"--param", p});
        const Outcome run = Launch(args);
        EXPECT_EQ(run.status, 1) << c.params.back() << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // The path is the same in each case, so a file written by any of them would be seen here.
        EXPECT_FALSE(wxFileName::FileExists(Path("hostile.txt")));
    }
    // The good value runs the report's statement, which the log shows with the value in it.
    const Outcome good = Launch([&] {
        std::vector<std::string> args = save("Hostile");
        args.insert(args.end(), {"--param", "customer=8"});
        return args;
    }());

    // Read with the pattern cut in two, so that this statement does not find itself.
    auto logged = [&admin](const char* first, const char* second) {
        const wxString a = admin->Quote(first), b = admin->Quote(second);
        return admin->QueryValue(wxString::Format(
            "select count(*) from mysql.general_log where command_type='Query' and "
            "convert(argument using utf8mb4) like concat('%%', %s, %s, '%%')",
            a, b));
    };
    // The counts are taken while the log is still in place; the lines after them restore the
    // settings and empty the table. That removes each entry in it, not just those of this test, so
    // the server must be one kept for testing.
    const wxString unions = logged("union sel", "ect 1, concat(user");
    const wxString orTrue = logged("or '1'", "='1");
    const wxString runs = logged("where id=8 and %odd%=%odd% -- hos", "tile-run");
    admin->Execute("set global general_log=" + logging);
    admin->Execute("set global log_output='" + output + "'");
    admin->Execute("truncate table mysql.general_log");

    // The statement went out with its placeholders left (the run logs the failing query).
    EXPECT_EQ(good.status, 1) << good.output;
    EXPECT_NE(good.output.find("UNKNOWN PARAMETER TYPE"), std::string::npos) << good.output;
    // A count other than 0 proves that logging worked. Without it the two zeros below would also
    // come from a log that recorded nothing.
    EXPECT_NE(runs, "0");
    EXPECT_EQ(unions, "0");
    EXPECT_EQ(orTrue, "0");
}

// Follows one stored report through its parts: the statement before, its triggers of several
// kinds, and the statement after. It then adds a second job that takes parameter values from a
// query, and finally makes that job's output fail.
TEST_F(Batch, AStoredReportRunsItsFileTriggersBetweenItsStatements)
{
    // The demo job writes to /tmp; this copy of it writes here.
    tdb.Exec("update reportTriggers set path=" + tdb->Quote(Path("nightly.txt")) +
             " where name='Nightly customer files' and textOnly is not null");
    // Two demo triggers share this name and differ in textOnly: set for the text file, null for
    // the PDF. The condition on that column keeps each path with its own kind.
    tdb.Exec("update reportTriggers set path=" + tdb->Quote(Path("nightly.pdf")) +
             " where name='Nightly customer files' and textOnly is null");
    // A screen output has nobody to look at it: skipped with a warning.
    tdb.Exec(
        wxString::Format("insert into reportTriggers (reportId, name, runAmount, outputStyle) "
                         "values (%u, 'Nightly customer files', 1, 0)",
                         ReportId("Balances, 15 per page")));
    tdb.Exec("create table job_log (step varchar(10))");
    // The doubled quotes are one level of SQL quoting: the column receives insert into job_log
    // values ('pre'); with single ones.
    tdb.Exec(
        "update storedReports set initQuery='insert into job_log values (''pre'');', "
        "cleanQuery='insert into job_log values (''post'')' "
        "where name='Nightly customer files'");

    Outcome run = Launch(
        {"--batch", "--profile", "Demo copy", "--run-stored", "Nightly customer files"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(
                  "warning: Screen output of report \"Balances, 15 per page\" skipped"),
              std::string::npos)
        << run.output;
    // The steps are sorted as text, descending, so 'pre' precedes 'post' because r comes after o.
    // The exact match also fails if either statement is missing or ran twice.
    EXPECT_EQ(tdb->QueryValue("select group_concat(step order by step desc) from job_log"),
              "pre,post");

    run = Launch({"--batch", "--profile", "Demo copy", "--save", "Balances, 15 per page",
                  "--output", Path("saved.txt")});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(FileBytes(Path("nightly.txt")), FileBytes(Path("saved.txt")));
    const std::string info = PdfInfo(Path("nightly.pdf"));
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "3") << info;

    // One run per row of the parameter query, its columns the report's parameter values.
    tdb.Exec(
        wxString::Format("insert into reportTriggers (reportId, name, runAmount, outputStyle, "
                         "textOnly, path) values (%u, 'Orders file', 1, 2, 1, %s)",
                         ReportId("Orders of one customer"), tdb->Quote(Path("orders.txt"))));
    // The query's column is called id while the report's parameter is called customer, so the
    // value cannot be matched by name. With limit 1 there is a single row, hence one run and one
    // file.
    tdb.Exec(
        "insert into storedReports (name, `trigger`, paramQuery) values "
        "('Orders of the richest customer', 'Orders file', "
        "'select id from customers order by balance desc limit 1')");
    run = Launch(
        {"--batch", "--profile", "Demo copy", "--run-stored", "Orders of the richest customer"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(FileBytes(Path("orders.txt"))
                  .rfind(wxString::FromUTF8("Pavel García, Aarhus\n").utf8_str().data(), 0),
              0u)
        << FileBytes(Path("orders.txt"));

    // A job whose outputs fail fails.
    tdb.Exec("update reportTriggers set path=" + tdb->Quote(Path("no/such/folder.pdf")) +
             " where name='Orders file'");
    run = Launch(
        {"--batch", "--profile", "Demo copy", "--run-stored", "Orders of the richest customer"});
    // An output that cannot be written must show in the status of the whole job, or a scheduler
    // that reads only the exit status would take it for a success.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Error Saving Report"), std::string::npos) << run.output;
}

// Goes through whatever reports the demo database holds, so a report added to it is tried in the
// five kinds without a change here. A new parameter does need an entry in the map below.
TEST_F(Batch, EveryDemoReportIsWrittenInEveryKindWithoutADisplay)
{
    // Values for the demo reports' parameters, by name.
    const std::map<std::string, std::string> values = {{"customerId", "8"},
                                                       {"since", "2026-01-01"},
                                                       {"minimum", "100"},
                                                       {"customer", "8"}};
    kcResult reports = tdb->RunQuery("select id, name from reports order by id");
    int seen = 0;
    while (reports.Next()) {
        const std::string id = reports.Field(0).ToStdString();
        std::vector<std::string> params;
        kcResult names = tdb->RunQuery("select name from reportParameters where reportId=" + id);
        while (names.Next()) {
            const auto value = values.find(names.Field(0).ToStdString());
            // Stops the test with the parameter's name. Without an entry the run would fail
            // anyway, with a less direct message, and the iterator must not be read at the end of
            // the map.
            ASSERT_NE(value, values.end())
                << "a demo parameter without a value here: " << names.Field(0);
            params.insert(params.end(), {"--param", value->first + "=" + value->second});
        }
        for (const char* kind : {"pdf", "jpg", "txt", "xlsx", "csv"}) {
            const std::string out = Path("report-" + id + "." + kind);
            std::vector<std::string> args = {"--batch", "--profile", "Demo copy", "--save",
                                             id,        "--output",  out};
            args.insert(args.end(), params.begin(), params.end());
            const Outcome run = Launch(args);
            // Not fatal, so one kind that fails does not hide the results of the others.
            EXPECT_EQ(run.status, 0) << reports.Field(1) << " as " << kind << ":\n" << run.output;
            EXPECT_TRUE(wxFileName::FileExists(out)) << out;
        }
        ++seen;
    }
    // Guards against a loop that ran over no reports and so checked nothing.
    EXPECT_GE(seen, 2);
}

// A table of command lines with the status and a part of the text expected from each. The rows
// that differ from the demo data, the reports Broken and Untyped, are made first, because the
// cases refer to them by name.
TEST_F(Batch, UsageErrorsAndFailuresHaveTheirExitStatus)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
        bool oneLine = false;  // all the run says is that line
    };
    const std::string out = Path("x.txt");
    tdb.Exec("insert into reports (name) values ('Broken')");
    const unsigned broken = ReportId("Broken");
    tdb.Exec(
        wxString::Format("insert into reportLayouts (ID, width, height) values (%u, '4', '2')",
                         broken));
    // The query names a table that does not exist, so the report itself is found and the failure
    // comes only when its data is fetched. It is saved as PDF and as text, and both must report
    // it.
    tdb.Exec(
        wxString::Format("insert into reportQueries (reportId, name, runOrder, query) values "
                         "(%u, 'Bad one', 1, 'select nothing from nowhere')",
                         broken));
    tdb.Exec(
        "insert into reportQueryLayouts (ID, type, x, y, width, height) values "
        "(last_insert_id(), 1, 0, 0, 3, 1)");
    tdb.Exec("insert into reports (name) values ('Untyped')");
    // paramType is left out of the insert, which gives a parameter without a type; the last case
    // expects the run to refuse it by name.
    tdb.Exec(
        wxString::Format("insert into reportParameters (reportId, name, runOrder) values "
                         "(%u, 'kind', 1)",
                         ReportId("Untyped")));
    const Case cases[] = {
        {{"--help"}, 0, "--batch --profile TITLE --run-stored NAME"},
        {{"--batch", "--profile", "Demo copy", "--save", "1", "--output", out, "--colour"},
         2,
         "unknown option --colour"},
        {{"--batch", "--profile", "Demo copy", "--save", "1"}, 2, "--save needs --output"},
        {{"--batch", "--profile", "Nobody", "--save", "1", "--output", out},
         1,
         "no database profile titled \"Nobody\""},
        {{"--batch", "--profile", "Elsewhere", "--save", "1", "--output", out},
         1,
         "Cannot connect with the profile \"Elsewhere\""},
        {{"--batch", "--profile", "Demo copy", "--save", "No such report", "--output", out},
         1,
         "There is no report named \"No such report\""},
        {{"--batch", "--profile", "Demo copy", "--save", "Balances, 15 per page", "--output",
          Path("missing/folder/x.txt")},
         1,
         "Error Saving Report: Could not open file.  Report not saved"},
        {{"--batch", "--profile", "Demo copy", "--save", "Broken", "--output", Path("b.pdf")},
         1,
         "Query Error - Bad one - "},
        {{"--batch", "--profile", "Demo copy", "--save", "Broken", "--output", Path("b.txt")},
         1,
         "Query Error - Bad one - "},
        {{"--batch", "--profile", "Demo copy", "--run-stored", "No such job"},
         1,
         "There is no stored report named \"No such job\""},
        {{"--batch", "--profile", "Demo copy", "--save", "Untyped", "--output", out},
         1,
         "The parameter \"kind\" has no type",
         true},
    };
    // The last argument labels a wrong status, as it is mostly what sets the case apart.
    for (const Case& c : cases) {
        const Outcome run = Launch(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        if (c.oneLine) {
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        }
    }
}

// Damages the report tables in different ways and expects status 1 with the cause in the text.
// This matters most for missing tables, where a report could otherwise come out empty and look
// like a success.
TEST_F(Batch, MissingTablesUnknownStylesAndTriggersFailTheRun)
{
    struct Case {
        const char* change;  // made before the run
        // "select 1" changes nothing, so the two last changes stay. That does no harm in this
        // order: the job with the unknown style runs first, and the next change leads the job away
        // from those triggers.
        const char* undo;    // after it
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<std::string> save = {
        "--batch", "--profile", "Demo copy", "--save", "Balances, 15 per page", "--output"};
    auto saving = [&](const std::string& file) {
        std::vector<std::string> args = save;
        args.push_back(Path(file));
        return args;
    };
    const std::vector<std::string> job = {"--batch", "--profile", "Demo copy", "--run-stored",
                                          "Nightly customer files"};
    // The expected messages name the tables in lower case while the statements use mixed case, so
    // these cases count on a server that folds table names.
    const Case cases[] = {
        {"rename table reportQueries to hidden", "rename table hidden to reportQueries",
         saving("q.pdf"), "reportqueries' doesn't exist"},
        {"rename table reportQueries to hidden", "rename table hidden to reportQueries",
         saving("q.txt"), "reportqueries' doesn't exist"},
        {"rename table reportQueryLayouts to hidden", "rename table hidden to reportQueryLayouts",
         saving("l.pdf"), "reportquerylayouts' doesn't exist"},
        {"rename table reportQueryLayouts to hidden", "rename table hidden to reportQueryLayouts",
         saving("l.txt"), "reportquerylayouts' doesn't exist"},
        {"rename table reportQueryLayouts to hidden", "rename table hidden to reportQueryLayouts",
         saving("l.jpg"), "reportquerylayouts' doesn't exist"},
        {"update reportTriggers set outputStyle=9 where name='Nightly customer files'",
         "select 1", job, "\"Nightly customer files\" of report"},
        {"update storedReports set `trigger`='Gone' where name='Nightly customer files'",
         "select 1", job, "runs the trigger \"Gone\", which does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        tdb.Exec(c.change);
        const Outcome run = Launch(c.args);
        // Undone before the checks and whatever the result was, so the next case finds its tables
        // under their usual names.
        tdb.Exec(c.undo);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }

    // A picture of a page whose data failed does not replace the older one.
    tdb.Exec("update reportQueries set query='select nothing from nowhere' where name like '%'");
    {
        // The braces end the stream's life, which writes out and closes the file before the child
        // process runs.
        std::ofstream older(Path("older.jpg"), std::ios::binary);
        older << "older";
    }
    const std::vector<std::string> args = saving("older.jpg");
    const Outcome run = Launch(args);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Query Error - "), std::string::npos) << run.output;
    EXPECT_EQ(FileBytes(Path("older.jpg")), "older");
}

// A folder on a tmpfs of its own (the tests run as root in CI), filled so that only about
// `freeBytes` are left; unmounted again at the end.
class SmallDisk {
public:
    SmallDisk(const std::string& dir, size_t freeBytes) : m_dir(dir)
    {
        // The new file system holds 1 MiB. errno is read straight after the failed call, before
        // another call can change it, and kept as text because a constructor has no result;
        // callers ask Mounted() first.
        m_mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") == 0;
        if (!m_mounted)
            m_why = std::strerror(errno);
        m_freeBytes = freeBytes;
    }
    ~SmallDisk()
    {
        // Unmounts only what was mounted here. MNT_DETACH takes the folder away at once even if a
        // file in it is still open, where a plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    // Takes all the space but `freeBytes`: a reserve is written first, the rest filled up to
    // the last byte, and the reserve given back.
    void Fill()
    {
        const std::string reserve = m_dir + "/reserve";
        // The reserve has to be there before the filling starts, or no space could be given back.
        // A failed assertion leaves this method only; the caller goes on, with the failure
        // recorded.
        ASSERT_TRUE(testing_support::WriteFile(reserve, std::string(m_freeBytes, 'r')));
        std::ofstream filler(m_dir + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Each block is flushed so that the lack of space shows at once. The failed flush marks
        // the stream as bad, the next write then fails too, and the loop ends.
        while (filler.write(block.data(), block.size()))
            filler.flush();
        std::filesystem::remove(reserve);
    }
    // Every name in the folder, to show that nothing was left behind.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        // The order of a directory listing is not specified, so the names are sorted; otherwise
        // two equal folders could compare as different.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_dir;
    std::string m_why;
    size_t m_freeBytes = 0;
    bool m_mounted = false;
};

TEST_F(Batch, AFullDiskFailsTheRunAndKeepsTheOlderFile)
{
    const std::string disk = Path("disk");
    std::filesystem::create_directories(disk);
    // Must outlive the runs: its destructor unmounts the folder when the test ends, also after a
    // skip or a failed assertion.
    SmallDisk small(disk, 8192);
    if (!small.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs on " << disk << " (" << small.Why()
                     << "); the full disk is tested where the tests run as root";

    // Some thousand records: every kind of output is larger than the space that is left.
    engine_test::Reports reports(tdb.db());
    const unsigned big = reports.NewReport("Big", 8.5, 11);
    // The recursion counts from 1 to 3000. A record has at least 41 characters, "record 1 of the
    // big report, with its text", so the text alone exceeds 120,000 bytes against the 8192 left
    // free.
    reports.AddQuery(big, "Records",
                     "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
                     "select concat('record ', i, ' of the big report, with its text') from n",
                     0, 0.5, 0.5, 7.5, 10, {{"recordSeparator", "'\\\\n'"}});
    tdb.Exec(
        wxString::Format("insert into reportTriggers (reportId, name, runAmount, outputStyle, "
                         "textOnly, path) values (%u, 'Big file', 1, 2, 1, %s)",
                         big, tdb->Quote(disk + "/trigger.txt")));
    tdb.Exec("insert into storedReports (name, `trigger`) values ('Big job', 'Big file')");

    const std::vector<std::string> save = {"--batch", "--profile", "Demo copy",
                                           "--save",  "Big",       "--output"};
    struct Case {
        std::string file;
        std::vector<std::string> args;
    };
    // Empty arguments stand for a plain --save to the file. The last case reaches its file through
    // a stored report's trigger, which must treat a full disk in the same way.
    const Case cases[] = {
        {"big.txt", {}},
        {"big.pdf", {}},
        {"big.jpg", {}},
        {"trigger.txt", {"--batch", "--profile", "Demo copy", "--run-stored", "Big job"}},
    };
    // The older files are written before the disk is filled, as there might be no room for them
    // later.
    for (const Case& c : cases)
        ASSERT_TRUE(testing_support::WriteFile(disk + "/" + c.file, "the older " + c.file));
    small.Fill();
    // Taken after Fill, so it lists the filler and the older files but no longer the reserve.
    const std::vector<std::string> before = small.Names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = disk + "/" + c.file;
        std::vector<std::string> args = c.args;
        if (args.empty()) {
            args = save;
            args.push_back(path);
        }
        const Outcome run = Launch(args);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(path + ": No space left on device"), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "not one line:\n"
                                                                << run.output;
        // The old content can survive only if the program does not empty the file before the new
        // content is complete.
        EXPECT_EQ(FileBytes(path), "the older " + c.file);
        // A leftover would also take space from the next case and so change what that case tests.
        EXPECT_EQ(small.Names(), before) << "a temporary file was left";
    }
}

TEST_F(Batch, APdfPageOutsideWhatPdfAllowsIsRefused)
{
    engine_test::Reports reports(tdb.db());
    const unsigned report = reports.NewReport("Odd page", 8.5, 11);
    reports.AddQuery(report, "One", "select 'one'", 0, 0, 0, 2, 1);
    // Each width tests another way to be out of range: 1e308 overflows a double when turned into
    // points, 1e-300 is positive but far too small, 10000 is an ordinary number above 200. nan
    // compares false with everything, so a test for "too small or too large" would let it pass.
    for (const char* width : {"1e308", "1e-300", "10000", "nan"}) {
        SCOPED_TRACE(width);
        reports.SetPage(report, "width", width);
        // The width is part of the file name, so each case looks for a file of its own.
        const std::string out = Path(std::string("odd-") + width + ".pdf");
        const Outcome run = Launch(
            {"--batch", "--profile", "Demo copy", "--save", "Odd page", "--output", out});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("a PDF page is 1/24 to 200 inches a side"), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "not one line:\n"
                                                                << run.output;
        EXPECT_FALSE(wxFileName::FileExists(out));
    }
}

TEST_F(Batch, ATriggersPageLoopGoesOnAfterAPageThatFailed)
{
    engine_test::Reports reports(tdb.db());
    const unsigned report = reports.NewReport("Three pages", 2, 1);
    // Three customers at one record a page make three pages. The first picture keeps the plain
    // name and later ones get their number before the extension: page.jpg, page-2.jpg, page-3.jpg.
    reports.AddQuery(report, "One a page", "select name from customers where id <= 3 order by id",
                     1, 0, 0, 2, 1, {{"RecordsPerPage", "1"}});
    tdb.Exec(
        wxString::Format("insert into reportTriggers (reportId, name, runAmount, outputStyle, "
                         "path) values (%u, 'Pages', 1, 2, %s)",
                         report, tdb->Quote(Path("page.jpg"))));
    tdb.Exec("insert into storedReports (name, `trigger`) values ('Pages job', 'Pages')");
    // Page 2 cannot be written: a folder holds its name.
    std::filesystem::create_directories(Path("page-2.jpg"));

    const Outcome run = Launch(
        {"--batch", "--profile", "Demo copy", "--run-stored", "Pages job"});
    EXPECT_EQ(run.status, 1) << run.output;
    // A folder in the way stops root as well, whom file permissions would not, so the failure is
    // the same for whichever user runs the tests.
    EXPECT_NE(run.output.find(Path("page-2.jpg") + ": Is a directory"), std::string::npos)
        << run.output;
    for (const char* page : {"page.jpg", "page-3.jpg"}) {
        wxImage picture;
        EXPECT_TRUE(picture.LoadFile(Path(page), wxBITMAP_TYPE_JPEG)) << page;
    }
    // The loop must go on after the failure but still end at the last page.
    EXPECT_FALSE(wxFileName::FileExists(Path("page-4.jpg")));
}

TEST_F(Batch, AnEmailTriggerSendsTheReportOrFailsTheRunWithTheServersReply)
{
    const char* port = std::getenv("VEXA_SMTP_PORT");
    const char* ca = std::getenv("VEXA_SMTP_CA");
    const char* mail = std::getenv("VEXA_SMTP_MAIL");
    ASSERT_TRUE(port && ca && mail)
        << "run the tests with scripts/test, which starts the SMTP server";
    // The mail server and its CA file beside the profiles; root keys come before any group.
    testing_support::ResetSettings(
        std::string("TlsCaFile=") + ca + "\n" +
        app_test::ProfilesFile({app_test::TestProfile("Demo copy", tdb.name())}) +
        "[Mail]\nHost=127.0.0.1\nPort=" + port +
        "\nSecurity=STARTTLS\nUser=" + std::getenv("VEXA_SMTP_USER") +
        "\nPassword=" + std::getenv("VEXA_SMTP_PASSWORD") + "\nSender=reports@vexa.example\n");
    // For output style 4 the path column holds the recipient and device the name of the attached
    // file; there is no file path on this machine in the row.
    tdb.Exec(
        wxString::Format("insert into reportTriggers (reportId, name, runAmount, outputStyle, "
                         "textOnly, path, device) values (%u, 'Mail balances', 1, 4, 1, "
                         "'ann@example.org', 'balances.txt')",
                         ReportId("Balances, 15 per page")));
    tdb.Exec("insert into storedReports (name, `trigger`) values ('Mailed', 'Mail balances')");
    // Lists the .txt files, one for each message received. The attachment lies beside them as a
    // separate file, named in the summary.
    auto messages = [mail] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mail))
            if (entry.path().extension() == ".txt")
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const size_t before = messages().size();
    Outcome run = Launch({"--batch", "--profile", "Demo copy", "--run-stored", "Mailed"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> after = messages();
    ASSERT_EQ(after.size(), before + 1);
    // The last name in sorted order is taken as the new message, so the server's file names have
    // to sort in order of arrival.
    const std::string summary = FileBytes(after.back());
    EXPECT_NE(summary.find("subject: Balances, 15 per page\n"), std::string::npos) << summary;
    // The attachment's file name stands between the last tab and the end of that line. With the
    // tab at 50 and the line break at 62, the 62 - 50 - 1 = 11 characters from 51 on are taken.
    const size_t tab = summary.rfind('\t');
    ASSERT_NE(tab, std::string::npos) << summary;
    const std::string attachment = FileBytes(
        std::string(mail) + "/" + summary.substr(tab + 1, summary.find('\n', tab) - tab - 1));
    run = Launch({"--batch", "--profile", "Demo copy", "--save", "Balances, 15 per page",
                  "--output", Path("saved.txt")});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(attachment, FileBytes(Path("saved.txt")));

    // Only the recipient changes, so the server still accepts the login and the failure is its
    // answer to this address.
    tdb.Exec("update reportTriggers set path='refused@example.org' where name='Mail balances'");
    run = Launch({"--batch", "--profile", "Demo copy", "--run-stored", "Mailed"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Recipient address rejected"), std::string::npos) << run.output;
    // The failure text may quote the server but must not give away the password from the settings.
    EXPECT_EQ(run.output.find(std::getenv("VEXA_SMTP_PASSWORD")), std::string::npos)
        << run.output;
    EXPECT_EQ(messages().size(), before + 1);
}

TEST_F(Batch, AnFtpTriggerSendsWithoutReviewOnlyWhenAskedTo)
{
    const char* port = std::getenv("VEXA_FTP_PORT");
    const char* root = std::getenv("VEXA_FTP_ROOT");
    ASSERT_TRUE(port && root) << "run the tests with scripts/test, which starts the FTP server";
    // For output style 3 the path is the file's name on the server, and the server column holds
    // host and port together.
    tdb.Exec(wxString::Format(
        "insert into reportTriggers (reportId, name, runAmount, outputStyle, textOnly, path, "
        "server, username, password, passive) values (%u, 'Ftp balances', 1, 3, 1, "
        "'nightly-batch.txt', %s, %s, %s, 1)",
        ReportId("Balances, 15 per page"), tdb->Quote(wxString("127.0.0.1:") + port),
        tdb->Quote(std::getenv("VEXA_FTP_USER")), tdb->Quote(std::getenv("VEXA_FTP_PASSWORD"))));
    tdb.Exec("insert into storedReports (name, `trigger`) values ('Sent', 'Ftp balances')");
    const std::string sent = std::string(root) + "/nightly-batch.txt";
    // The server's folder outlives the test, so a file left by an earlier run would break the
    // check that nothing was sent. Removing a file that is not there is no error.
    std::filesystem::remove(sent);

    // Nobody answers the review question: the send fails, and says why.
    Outcome run = Launch({"--batch", "--profile", "Demo copy", "--run-stored", "Sent"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("review"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(sent));

    run = Launch(
        {"--batch", "--profile", "Demo copy", "--run-stored", "Sent", "--send-without-review"});
    ASSERT_EQ(run.status, 0) << run.output;
    run = Launch({"--batch", "--profile", "Demo copy", "--save", "Balances, 15 per page",
                  "--output", Path("saved.txt")});
    ASSERT_EQ(run.status, 0) << run.output;
    // The bytes must equal those of a plain --save, so the transfer may not change line ends on
    // the way.
    EXPECT_EQ(FileBytes(sent), FileBytes(Path("saved.txt")));
    std::filesystem::remove(sent);
}

}  // namespace
