// Saving a report as a spreadsheet workbook (read back the way a spreadsheet program reads
// it, through openpyxl) or as CSV (byte for byte), without a display.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/xlsxRead.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

using namespace engine_test;
using testing_support::DbTest;
using testing_support::FileBytes;
using testing_support::LogRecorder;

namespace {

class TableSave : public DbTest {
protected:
    void SetUp() override { dir = testing_support::TestDir("tables"); }

    // A report with one sub-report query: the sub-report "Lines" gives two rows per record.
    unsigned SubReport()
    {
        const unsigned sub = reports.NewReport("Sub", 2, 1);
        reports.AddParameter(sub, "n", 2, 1);
        reports.AddQuery(sub, "Lines",
                         "select %n% * 10 as tens, 'x' as t union all select %n%, 'y'", 1, 0, 0,
                         2, 1);
        return sub;
    }

    Reports reports{db()};
    krRunner runner{nullptr, &db(), 0};
    std::string dir;
};

}  // namespace

TEST_F(TableSave, AWorkbookHasASheetPerTextQueryWithTypedCells)
{
    const unsigned report = reports.NewReport("Mixed", 2, 1);
    reports.AddQuery(report, "Kinds",
                     "select 1 as id, 'Ann' as name, cast(12.50 as decimal(10,2)) as amount, "
                     "cast('2024-02-29' as date) as born, "
                     "cast('2024-02-29 13:45:30' as datetime) as seen, NULL as nothing, "
                     "cast(2.5 as double) as ratio, "
                     "cast('12345678901234567890.12' as decimal(30,2)) as wide "
                     "union all select 9007199254740993, 'B\"o,b\\nnext', -0.01, "
                     "cast('1899-12-31' as date), cast('1900-01-01' as datetime), '', 1e300, 1",
                     1, 0, 0, 2, 1);
    reports.AddQuery(report, "Pictures", "select 'not a picture'", 2, 0, 0, 2, 1);
    reports.AddQuery(report, "kinds", "select 'a:b' as `what?`", 0, 0, 0, 2, 1);
    reports.AddQuery(report, "Outer", "select 7 union all select 8", 3, 0, 0, 2, 1,
                     {{"subReportId", wxString::Format("%u", SubReport())}});
    reports.AddQuery(report, "Report: 2024/25 [final]", "select 1 as one from dual where false",
                     1, 0, 0, 2, 1);

    const std::string path = dir + "/mixed.xlsx";
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    EXPECT_FALSE(runner.HasMorePages());
    // Integers beyond 2^53 and decimals of more than 15 digits stay text, digit for digit;
    // so do dates before March 1900, which spreadsheet programs do not read alike (Excel
    // counts a 29 February 1900, LibreOffice does not). The picture query has no
    // sheet; the sub-report's query has one, its records in the order of the outer rows.
    EXPECT_EQ(ReadWorkbook(path),
              "sheet Kinds | freeze A2 | widths "
              "18.7109,7.71094,9.28516,12.7109,21.7109,10.4258,8.28516,25.7109\n"
              "str:'id'* | str:'name'* | str:'amount'* | str:'born'* | str:'seen'* | "
              "str:'nothing'* | str:'ratio'* | str:'wide'*\n"
              "int:1 | str:'Ann' | float:12.5 | date:2024-02-29 00:00:00[yyyy-mm-dd] | "
              "date:2024-02-29 13:45:30[yyyy-mm-dd hh:mm:ss] | - | float:2.5 | "
              "str:'12345678901234567890.12'\n"
              "str:'9007199254740993' | str:'B\"o,b\\nnext' | float:-0.01 | str:'1899-12-31' | "
              "str:'1900-01-01 00:00:00' | - | float:1e+300 | int:1\n"
              "sheet kinds (2) | freeze A2 | widths 8.28516\n"
              "str:'what?'*\n"
              "str:'a:b'\n"
              "sheet Lines | freeze A2 | widths 7.14062,6.71094\n"
              "str:'tens'* | str:'t'*\n"
              "int:70 | str:'x'\n"
              "int:7 | str:'y'\n"
              "int:80 | str:'x'\n"
              "int:8 | str:'y'\n"
              "sheet Report_ 2024_25 _final_ | freeze A2 | widths 6.71094\n"
              "str:'one'*\n");
}

// One separator for the whole file, whatever each layout's own is, so that every line splits
// alike; each query's records start with its column names.
TEST_F(TableSave, CsvHasOneSeparatorAHeaderPerQueryAndQuotesWhatItMust)
{
    const unsigned report = reports.NewReport("Csv", 2, 1);
    // The layouts' separators play no part in CSV.
    reports.AddQuery(report, "Semicolons",
                     "select 'a;b' as a, 'plain' as b, NULL as c, 'q\"q' as d "
                     "union all select 'line\\nbreak', 'cr\\rx', '', ' x,y '",
                     1, 0, 0, 2, 1, {{"valueSeparator", "';'"}, {"recordSeparator", "'\\\\n'"}});
    reports.AddQuery(report, "Pictures", "select 'not a picture'", 2, 0, 0, 2, 1);
    reports.AddQuery(report, "Tabs", "select 'a\\tb' as `tab\tbed`, 'c' as `semi;colon`", 0, 0, 0,
                     2, 1, {{"valueSeparator", "'\\\\t'"}});
    reports.AddQuery(report, "Outer", "select 7 union all select 8", 3, 0, 0, 2, 1,
                     {{"subReportId", wxString::Format("%u", SubReport())}});
    reports.AddQuery(report, "Unicode",
                     wxString::FromUTF8("select 'Gr\xC3\xBC\xC3\x9F''e' as `\xC3\xA9`, "
                                        "'\xE2\x82\xAC' as `\xE2\x82\xAC`"),
                     1, 0, 0, 2, 1);
    // The sub-report's query goes on under its header for the next outer record.
    const std::string comma =
        "a,b,c,d\r\n"
        "a;b,plain,,\"q\"\"q\"\r\n"
        "\"line\nbreak\",\"cr\rx\",,\" x,y \"\r\n"
        "tab\tbed,semi;colon\r\n"
        "a\tb,c\r\n"
        "tens,t\r\n"
        "70,x\r\n"
        "7,y\r\n"
        "80,x\r\n"
        "8,y\r\n"
        "\xC3\xA9,\xE2\x82\xAC\r\n"
        "Gr\xC3\xBC\xC3\x9F'e,\xE2\x82\xAC\r\n";
    const std::string path = dir + "/report.csv";
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    EXPECT_FALSE(runner.HasMorePages());
    EXPECT_EQ(FileBytes(path), comma);
    EXPECT_EQ(ReadCsv(path),
              "['a', 'b', 'c', 'd']\n"
              "['a;b', 'plain', '', 'q\"q']\n"
              "['line\\nbreak', 'cr\\rx', '', ' x,y ']\n"
              "['tab\\tbed', 'semi;colon']\n"
              "['a\\tb', 'c']\n"
              "['tens', 't']\n"
              "['70', 'x']\n"
              "['7', 'y']\n"
              "['80', 'x']\n"
              "['8', 'y']\n"
              "['\xC3\xA9', '\xE2\x82\xAC']\n"
              "[\"Gr\xC3\xBC\xC3\x9F'e\", '\xE2\x82\xAC']\n");

    // Asked for, a byte order mark comes first; nothing else changes.
    runner.SetCsvByteOrderMark(true);
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    EXPECT_EQ(FileBytes(path), "\xEF\xBB\xBF" + comma);
    ReadCsv(path);
    runner.SetCsvByteOrderMark(false);

    // Another separator, and no header.
    runner.SetCsvSeparator(";");
    runner.SetCsvHeader(false);
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    EXPECT_EQ(FileBytes(path),
              "\"a;b\";plain;;\"q\"\"q\"\r\n"
              "\"line\nbreak\";\"cr\rx\";; x,y \r\n"
              "a\tb;c\r\n"
              "70;x\r\n"
              "7;y\r\n"
              "80;x\r\n"
              "8;y\r\n"
              "Gr\xC3\xBC\xC3\x9F'e;\xE2\x82\xAC\r\n");
    ReadCsv(path, ';');
    runner.SetCsvSeparator("\t");
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    const std::string tabs =
        "a;b\tplain\t\t\"q\"\"q\"\r\n"
        "\"line\nbreak\"\t\"cr\rx\"\t\t x,y \r\n"
        "\"a\tb\"\tc\r\n";
    EXPECT_EQ(FileBytes(path).substr(0, tabs.size()), tabs);
    ReadCsv(path, '\t');
}

// A NUL byte or bytes of another encoding would make the file no UTF-8 text: they are
// replaced, with one warning however many there are.
TEST_F(TableSave, CsvReplacesNulBytesAndBytesThatAreNotUtf8AndWarnsOnce)
{
    const unsigned report = reports.NewReport("Bytes", 2, 1);
    reports.AddQuery(report, "Bytes",
                     "select unhex('610062') as nul, unhex('636166E9') as latin1 "
                     "union all select unhex('FF'), 'fine'",
                     1, 0, 0, 2, 1);
    const std::string path = dir + "/bytes.csv";
    LogRecorder log;
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(FileBytes(path), "nul,latin1\r\na" + r + "b,caf" + r + "\r\n" + r + ",fine\r\n");
    EXPECT_EQ(ReadCsv(path),
              "['nul', 'latin1']\n['a\xEF\xBF\xBD"
              "b', 'caf\xEF\xBF\xBD']\n"
              "['\xEF\xBF\xBD', 'fine']\n");
    int warnings = 0;
    for (const wxString& m : log.Messages())
        warnings += m.Contains("bytes that are not UTF-8") ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(TableSave, AFailedRunOrAnUnwritablePathKeepsTheOlderFile)
{
    const unsigned report = reports.NewReport("Broken", 2, 1);
    reports.AddQuery(report, "Good", "select 1", 1, 0, 0, 2, 1);
    const unsigned bad = reports.AddQuery(report, "Bad", "select 1", 1, 0, 0, 2, 1);
    // The rows stream in from the server: the second statement fails at its third row, after
    // two rows came.
    const wxString failures[] = {
        "select * from no_such_table",
        "select seq, if(seq < 3, seq, (select 1 union all select 2)) from seq_1_to_5"};
    const wxString reasons[] = {"Table", "Subquery returns more than 1 row"};
    for (const char* name : {"/old.xlsx", "/old.csv"}) {
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(name + (" " + failures[k]));
            db().SetField(tables::kReportQueries, "query", bad, db().Quote(failures[k]));
            const std::string path = dir + name;
            ASSERT_TRUE(testing_support::WriteFile(path, "older"));
            LogRecorder log;
            EXPECT_FALSE(runner.Save(report, path, false, 1));
            EXPECT_TRUE(log.Contains("Query Error - Bad - " + reasons[k]))
                << log.Messages().size();
            EXPECT_EQ(FileBytes(path), "older");
        }
        LogRecorder log;
        EXPECT_FALSE(runner.Save(report, dir + "/no/such/dir" + name, false, 1));
        EXPECT_TRUE(log.Contains("Error Saving Report: Could not open file.  Report not saved"));
    }
    // Nothing is left beside the targets.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos)
            << entry.path();
}

// The sheet's chunks are deflated on worker threads and written as they come back; a write
// that fails there fails the save with the system's reason and leaves the older file.
TEST_F(TableSave, ASheetThatCannotBeWrittenFailsTheSaveAndKeepsTheOlderFile)
{
    const unsigned report = reports.NewReport("Big", 2, 1);
    reports.AddQuery(report, "Hashes", "select seq, md5(seq), sha1(seq) from seq_1_to_100000", 1,
                     0, 0, 2, 1);
    const std::string path = dir + "/big.xlsx";
    ASSERT_TRUE(testing_support::WriteFile(path, "older"));
    // Files of this process may grow to 1 MB; a longer write fails instead of killing it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    LogRecorder log;
    const bool saved = runner.Save(report, path, false, 1);
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.Contains("a sheet could not be written: File too large"))
        << (log.Messages().empty() ? wxString() : log.Messages().back());
    EXPECT_EQ(FileBytes(path), "older");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos)
            << entry.path();
}

TEST_F(TableSave, LongTextIsCutToACellWithAWarningAndBinaryBytesStayReadable)
{
    const unsigned report = reports.NewReport("Long", 2, 1);
    reports.AddQuery(report, "Long",
                     "select repeat('x', 40000) as long_text, unhex('FF00C3A9') as bytes, "
                     "concat('tab\\there', char(1)) as control",
                     1, 0, 0, 2, 1);
    const std::string path = dir + "/long.xlsx";
    LogRecorder log;
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    EXPECT_TRUE(log.Contains("cut to fit a spreadsheet cell", wxLOG_Warning));
    const std::string read = ReadWorkbook(path);
    EXPECT_NE(read.find("str:'" + std::string(32767, 'x') + "' | "), std::string::npos);
    EXPECT_EQ(read.find(std::string(32768, 'x')), std::string::npos);
    // Bytes that are not UTF-8 are read as Latin-1 (the NUL byte goes); control characters
    // are kept, escaped as the file format has it ("_x0001_").
    EXPECT_NE(read.find("str:'\xC3\xBF\xC3\x83\xC2\xA9' | str:'tab\\there\\x01'"),
              std::string::npos)
        << read.substr(read.size() - 60);
}


// Sheets longer than the rows that fit the column widths stream out as they grow, side by side
// when a sub-report's two queries take turns; markup characters and characters XML cannot
// carry arrive as written.
TEST_F(TableSave, LongSheetsGrowSideBySideAndKeepMarkupAsText)
{
    const unsigned sub = reports.NewReport("Pair", 2, 1);
    reports.AddParameter(sub, "n", 2, 1);
    reports.AddQuery(sub, "Words",
                     "select %n% as n, seq as k, concat(' <a&b> ', seq) as t from seq_1_to_150",
                     1, 0, 0, 2, 1);
    reports.AddQuery(sub, "Ids",
                     "select %n% * 1000 + seq as id, if(seq = 1, concat('a', "
                     "char(0xEFBFBF using utf8mb4), '\"b'), NULL) as odd from seq_1_to_120",
                     1, 0, 0, 2, 1);
    const unsigned report = reports.NewReport("Outer", 2, 1);
    reports.AddQuery(report, "Outer", "select seq from seq_1_to_3", 3, 0, 0, 2, 1,
                     {{"subReportId", wxString::Format("%u", sub)}});

    const std::string path = dir + "/long.xlsx";
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    std::string expected =
        "sheet Words | freeze A2 | widths 6.71094,6.71094,12.7109\n"
        "str:'n'* | str:'k'* | str:'t'*\n";
    for (int n = 1; n <= 3; ++n)
        for (int k = 1; k <= 150; ++k)
            expected += "int:" + std::to_string(n) + " | int:" + std::to_string(k) +
                        " | str:' <a&b> " + std::to_string(k) + "'\n";
    expected +=
        "sheet Ids | freeze A2 | widths 6.71094,6.71094\n"
        "str:'id'* | str:'odd'*\n";
    for (int n = 1; n <= 3; ++n)
        for (int k = 1; k <= 120; ++k)
            expected += "int:" + std::to_string(n * 1000 + k) +
                        (k == 1 ? " | str:'a\\uffff\"b'\n" : " | -\n");
    EXPECT_EQ(ReadWorkbook(path), expected);
}

// What the server holds comes back from every reader as it is: names and texts with characters
// XML cannot carry or that look like the file format's escapes, texts at the cell's limit in
// UTF-16 units, fractions of a second, and days the calendar lacks.
TEST_F(TableSave, AWorkbookReadsBackAsTheServerHoldsItInEveryReader)
{
    ASSERT_TRUE(db().Execute("create table moments (d date, t datetime(6))"));
    ASSERT_TRUE(
        db().Execute("set session sql_mode = concat(@@sql_mode, ',ALLOW_INVALID_DATES')"));
    ASSERT_TRUE(
        db().Execute("insert into moments values ('2024-02-30', '2024-02-29 23:59:59.7'), "
                     "('2024-02-28', '2024-04-31 10:00:00.000000')"));
    const unsigned report = reports.NewReport("Readers", 2, 1);
    reports.AddQuery(report, wxString::FromUTF8("odd \xEF\xBF\xBE\xEF\xBF\xBF name"),
                     "select 'a_x000D_b' as `_x0041_`, 'c_x005F_d_x12_e' as plain", 1, 0, 0, 2,
                     1);
    // 16,384 characters beyond the basic plane are 32,768 UTF-16 units: one too many.
    reports.AddQuery(report, "Wide",
                     wxString::FromUTF8("select repeat('\xF0\x9F\x98\x80', 16384) as faces"), 1,
                     0, 0, 2, 1);
    reports.AddQuery(report, "Moments", "select d, t from moments", 1, 0, 0, 2, 1);

    const std::string path = dir + "/readers.xlsx";
    LogRecorder log;
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    EXPECT_TRUE(log.Contains("cut to fit a spreadsheet cell", wxLOG_Warning));
    EXPECT_TRUE(log.Contains("The date 2024-02-30 is not in the calendar; it was written as text",
                             wxLOG_Warning));
    std::string faces;
    for (int k = 0; k < 16383; ++k)
        faces += "\xF0\x9F\x98\x80";
    EXPECT_EQ(ReadWorkbook(path),
              "sheet odd __ name | freeze A2 | widths 11.7109,17.7109\n"
              "str:'_x0041_'* | str:'plain'*\n"
              "str:'a_x000D_b' | str:'c_x005F_d_x12_e'\n"
              "sheet Wide | freeze A2 | widths 60.7109\n"
              "str:'faces'*\n"
              "str:'" +
                  faces +
                  "'\n"
                  "sheet Moments | freeze A2 | widths 12.7109,28.7109\n"
                  "str:'d'* | str:'t'*\n"
                  "str:'2024-02-30' | "
                  "date:2024-02-29 23:59:59.700000[yyyy-mm-dd hh:mm:ss.000]\n"
                  "date:2024-02-28 00:00:00[yyyy-mm-dd] | str:'2024-04-31 10:00:00.000000'\n");
}

TEST_F(TableSave, AReportWithoutTextQueriesIsAWorkbookWithOneEmptySheet)
{
    const unsigned report = reports.NewReport("Pictures only", 2, 1);
    reports.AddQuery(report, "Pictures", "select 'not a picture'", 2, 0, 0, 2, 1);
    const std::string path = dir + "/empty.xlsx";
    ASSERT_TRUE(runner.Save(report, path, false, 1));
    EXPECT_EQ(ReadWorkbook(path), "sheet Sheet1 | freeze None | widths ?\n");
}
