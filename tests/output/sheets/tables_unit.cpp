// The plain rules of the spreadsheet and CSV outputs: sheet names, which decimals a number
// cell holds exactly, date serial numbers and column widths, and CSV's separator and quoting.

#include "output/krCsvSink.h"
#include "delivery/krFtpDestination.h"
#include "output/krOutputKind.h"
#include "output/sheets/krXlsxSink.h"

#include <gtest/gtest.h>

// The cases run in order against one set of taken names, so the expected suffixes depend on
// earlier rows. Two apostrophes leave nothing and take Sheet, which is why the empty name after
// them gets Sheet (2).
TEST(SheetNames, AreMadeValidAndUniqueInAnyCase)
{
    // Starts empty, so History gets its suffix as a reserved name and not because a row took it. A
    // suffix shortens the name: 27 characters and the 4 of the suffix make 31.
    std::set<wxString> used;
    struct Case {
        wxString query;
        wxString sheet;
    } cases[] = {
        {"People", "People"},
        {"people", "people (2)"},
        {"PEOPLE", "PEOPLE (3)"},
        {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
        {"'quoted'", "quoted"},
        {"''", "Sheet"},
        {"", "Sheet (2)"},
        {"tab\there", "tab_here"},
        // 31 characters at most, the suffix included.
        {"A name much longer than thirty-one characters", "A name much longer than thirty-"},
        {"A name much longer than thirty-one characters!", "A name much longer than thi (2)"},
        // An apostrophe the cut leaves at the end goes too.
        {wxString(30, 'x') + "'y", wxString(30, 'x')},
        // Reserved by spreadsheet programs.
        {"History", "History (2)"},
        // Characters beyond the basic plane count twice, as spreadsheet programs count them.
        {wxString::FromUTF8("\xF0\x9F\x98\x80") + wxString(30, 'z'),
         wxString::FromUTF8("\xF0\x9F\x98\x80") + wxString(29, 'z')},
        {wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                            "e"),
         wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                            "e")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xlsxOutput::MakeSheetName(c.query, used), c.sheet) << c.query;
}

TEST(SheetNumbers, DecimalsOfMoreThanFifteenDigitsAreNotNumbers)
{
    struct Case {
        const char* text;
        int digits;
    } cases[] = {
        {"0", 0},
        {"0.00", 0},
        {"12.50", 3},
        {"-0.0012", 2},
        {"100", 1},
        {"1000.001", 7},
        {"123456789012345", 15},
        {"1234567890.123456", 16},
        {"99999999999999999999.9999999999", 30},
        {"1.5e10", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xlsxOutput::SignificantDigits(c.text), c.digits) << c.text;
}

// The whole part counts days from 1 January 1900 as day 1, and the fraction is the part of the day
// gone by: 13:45:30 is 49530 seconds, and 49530 / 86400 is about 0.5733.
TEST(SheetDates, CountFromTheSpreadsheetEpochWithItsLeapDayOf1900)
{
    struct Case {
        int year, month, day, hour, minute;
        double second;
        double serial;
    } cases[] = {
        {1900, 1, 1, 0, 0, 0, 1},
        {1900, 2, 28, 0, 0, 0, 59},
        // 29 February 1900 never was; spreadsheet programs count it as day 60.
        {1900, 3, 1, 0, 0, 0, 61},
        {1970, 1, 1, 0, 0, 0, 25569},
        {2024, 2, 29, 12, 0, 0, 45351.5},
        {2024, 2, 29, 13, 45, 30, 45351 + (13 * 3600 + 45 * 60 + 30) / 86400.0},
        {9999, 12, 31, 0, 0, 0, 2958465},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(xlsxOutput::DateSerial(c.year, c.month, c.day, c.hour, c.minute,
                                                c.second),
                         c.serial)
            << c.year << "-" << c.month << "-" << c.day;
}

// The expected values fit digits 7 pixels wide with 5 pixels of padding, cut to whole pixels and
// then to 1/256 of a character: 8.6 gives 65.2, so 65 pixels, and 65 / 7 cut to 2377 / 256 is
// 9.28515625. Below one character the padding shrinks too: 0.5 gives 6 pixels of 12, stored as 219
// / 256.
TEST(SheetColumns, WidthsAreStoredInWholePixelsOfTheDefaultFont)
{
    // What a spreadsheet program writes for a width typed in characters.
    const std::pair<double, double> cases[] = {
        {6, 6.7109375}, {8.6, 9.28515625}, {18, 18.7109375}, {60, 60.7109375}, {0.5, 0.85546875}};
    for (const auto& [characters, stored] : cases)
        EXPECT_DOUBLE_EQ(xlsxOutput::StoredColumnWidth(characters), stored) << characters;
}

// Quoting depends on the separator in use: a;b stays bare between commas. Quotes inside are
// doubled, so a field of one quote is written as four.
TEST(CsvFields, AreQuotedOnlyWhenTheyHoldASeparatorQuoteOrLineEnd)
{
    struct Case {
        std::string field;
        std::string separator;
        std::string written;
    } cases[] = {
        {"plain", ",", "plain"},
        {"", ",", ""},
        {"a,b", ",", "\"a,b\""},
        {"a;b", ",", "a;b"},
        {"a;b", ";", "\"a;b\""},
        {"say \"hi\"", ",", "\"say \"\"hi\"\"\""},
        {"\"", ",", "\"\"\"\""},
        {"line\nbreak", ",", "\"line\nbreak\""},
        {"cr\rhere", ",", "\"cr\rhere\""},
        {"a\tb", "\t", "\"a\tb\""},
        {"a\tb", ",", "a\tb"},
        {" spaced ", ",", " spaced "},
        {"x\xC2\xA7y", "\xC2\xA7", "\"x\xC2\xA7y\""},
    };
    for (const Case& c : cases) {
        std::string out;
        csvOutput::AppendField(out, c.field.data(), c.field.size(), c.separator);
        EXPECT_EQ(out, c.written) << c.field;
    }
}

// The limit is one character, not one byte, so the two bytes of the section sign pass. A typed
// backslash and t also stand for a tab, but a backslash and n are refused.
TEST(CsvSeparator, IsOneCharacterThatCanSeparateFields)
{
    struct Case {
        const char* given;
        const char* used;  // nullptr: refused
    } cases[] = {
        {",", ","},
        {";", ";"},
        {"\t", "\t"},
        {"\\t", "\t"},
        {"|", "|"},
        {" ", " "},
        {"\xC2\xA7", "\xC2\xA7"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"", nullptr},
        {", ", nullptr},
        {"\t\t", nullptr},
        {"\"", nullptr},
        {"\r", nullptr},
        {"\n", nullptr},
        {"\r\n", nullptr},
        {"a", nullptr},
        {"7", nullptr},
        {"\\n", nullptr},
    };
    for (const Case& c : cases) {
        std::string used;
        const bool ok = csvOutput::ParseSeparator(wxString::FromUTF8(c.given), &used);
        EXPECT_EQ(ok, c.used != nullptr) << c.given;
        // A refused row has a null expected value, and a string must not be compared with a null
        // pointer.
        if (ok && c.used) {
            EXPECT_EQ(used, c.used) << c.given;
        }
    }
}

// The three bytes of a surrogate become three replacement characters, not one. The return value
// must be true exactly when the text was changed.
TEST(CsvText, NulBytesAndBytesThatAreNotUtf8BecomeReplacementCharacters)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {std::string("a\0b", 3), "a" + r + "b"},
        {"\xFF\xFE", r + r},
        {"caf\xE9!", "caf" + r + "!"},        // Latin-1
        {"\xC3", r},                          // cut short
        {"\xC0\xAF", r + r},                  // overlong
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(csvOutput::AppendCleanText(out, c.bytes.data(), c.bytes.size()),
                  c.bytes != c.written)
            << c.bytes;
        EXPECT_EQ(out, c.written) << c.bytes;
    }
}

TEST(OutputPath, SpreadsheetsAndCsvGoByTheirExtensionInAnyCase)
{
    const krOutputKind xlsx = krOutputKind::kXlsx, csv = krOutputKind::kCsv,
                       jpeg = krOutputKind::kJpeg;
    struct Case {
        const char* path;
        krOutputKind kind;
    } cases[] = {
        {"report.xlsx", xlsx},    {"report.XLSX", xlsx}, {"/a.b/r.XlSx", xlsx},
        {"report.csv", csv},      {"report.CSV", csv},   {"u:p@host/dir/f.Csv", csv},
        {"report.xls", jpeg},     {"xlsx", jpeg},        {"/tmp/x.csv/report", jpeg},
        {"report.csv.jpg", jpeg},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputKindOf(c.path), c.kind) << c.path;
    EXPECT_EQ(ExtensionOf(xlsx), ".xlsx");
    EXPECT_EQ(ExtensionOf(csv), ".csv");
    EXPECT_FALSE(SplitConnectString("u:p@host/dir/file.csv").textOnly);
}
