// The batch command line and the profile lookup: plain logic, no server, no window.

#include "app/batchOptions.h"
#include "engine/parameterValue.h"
#include "app/batchProfile.h"
#include "app/myConfig.h"
#include "tests/support/harness.h"

#include <wx/tokenzr.h>

namespace {

// Checks the batch command line from text to result: Args cuts a line into words,
// ParseBatchOptions turns them into options or an error text, and the tests compare both. Valid
// lines are checked field by field, while refused lines and the choice between windows, help and
// batch run from tables. The last two tests leave the parser: one looks up a profile by title in
// settings written for the test, the other checks which parameter values are accepted and how they
// are rewritten. Args splits at spaces, so an argument that itself holds a space must be given as
// a list.
std::vector<wxString> Args(const wxString& line)
{
    std::vector<wxString> args;
    // With a space as the only delimiter the tokenizer works like strtok: repeated spaces give no
    // empty word, and an empty line gives an empty list. The windowed case with the line "" relies
    // on that.
    wxStringTokenizer words(line, " ");
    while (words.HasMoreTokens())
        args.push_back(words.GetNextToken());
    return args;
}

// Several valid lines are parsed into the same object, one after another. ASSERT_TRUE stops at the
// first refused line, since the fields checked after it would then say nothing.
TEST(BatchOptions, TheThreeFormsParse)
{
    BatchOptions o;
    wxString error;
    // The last parameter uses the attached form, so it is cut twice: "--param=note=a=b" first
    // gives the option and "note=a=b", and that gives "note" and "a=b".
    ASSERT_TRUE(ParseBatchOptions(
        Args("--batch --profile Main --save Invoices --output /tmp/a.pdf --param from=2024-01-01 "
             "--param to=2024-12-31 --param=note=a=b"),
        &o, &error))
        << error;
    EXPECT_EQ(o.action, BatchOptions::Action::Save);
    EXPECT_EQ(o.profile, "Main");
    EXPECT_EQ(o.report, "Invoices");
    EXPECT_EQ(o.output, "/tmp/a.pdf");
    // ASSERT, not EXPECT: the indexing below needs all three entries to exist.
    ASSERT_EQ(o.params.size(), 3u);
    EXPECT_EQ(o.params[0], std::make_pair(wxString("from"), wxString("2024-01-01")));
    EXPECT_EQ(o.params[1], std::make_pair(wxString("to"), wxString("2024-12-31")));
    // Only the first "=" separates name and value.
    EXPECT_EQ(o.params[2], std::make_pair(wxString("note"), wxString("a=b")));

    // Given as a list because "Nightly run" holds a space. The object still carries the report,
    // output and parameters of the first parse, which must not count against --run-stored here,
    // although --output and --param are refused beside it. --batch need not come first either.
    ASSERT_TRUE(ParseBatchOptions({"--run-stored", "Nightly run", "--batch", "--profile=Main"},
                                  &o, &error))
        << error;
    EXPECT_EQ(o.action, BatchOptions::Action::RunStored);
    EXPECT_EQ(o.stored, "Nightly run");
    EXPECT_EQ(o.profile, "Main");

    // The profile's Timeout stands unless --timeout replaces it; 0 is a value (no limit).
    EXPECT_FALSE(o.haveTimeout);
    ASSERT_TRUE(
        ParseBatchOptions(Args("--batch --profile Main --run-stored x --timeout 0"), &o, &error))
        << error;
    EXPECT_TRUE(o.haveTimeout);
    EXPECT_EQ(o.timeoutSeconds, 0u);
    ASSERT_TRUE(ParseBatchOptions(Args("--batch --profile Main --save 1 --output a.txt "
                                       "--timeout=45"),
                                  &o, &error))
        << error;
    EXPECT_EQ(o.timeoutSeconds, 45u);
    EXPECT_TRUE(BatchUsage().Contains("--timeout SECONDS"));

    // A send of either form may go without its review question.
    EXPECT_FALSE(o.sendWithoutReview);
    ASSERT_TRUE(ParseBatchOptions(Args("--batch --profile Main --run-stored x "
                                       "--send-without-review"),
                                  &o, &error))
        << error;
    EXPECT_TRUE(o.sendWithoutReview);
    EXPECT_FALSE(ParseBatchOptions(Args("--batch --profile Main --run-stored x "
                                        "--send-without-review=yes"),
                                   &o, &error));
    // A known batch option is still refused when --batch itself is absent.
    EXPECT_FALSE(ParseBatchOptions(Args("--send-without-review"), &o, &error));
    EXPECT_FALSE(o.csvByteOrderMark);
    ASSERT_TRUE(
        ParseBatchOptions(Args("--batch --csv-bom --profile Main --save 1 --output a.csv"), &o,
                          &error))
        << error;
    EXPECT_TRUE(o.csvByteOrderMark);
    EXPECT_TRUE(BatchUsage().Contains("--csv-bom"));
    // An empty separator stands for "not given". The line just parsed sets only the byte order
    // mark, so both other CSV options must still have their defaults.
    EXPECT_TRUE(o.csvSeparator.empty());
    EXPECT_FALSE(o.csvNoHeader);
    ASSERT_TRUE(ParseBatchOptions(Args("--batch --profile Main --save 1 --output a.csv "
                                       "--csv-separator ; --csv-no-header"),
                                  &o, &error))
        << error;
    EXPECT_EQ(o.csvSeparator, ";");
    EXPECT_TRUE(o.csvNoHeader);
    // The C++ literal holds a backslash and a "t", two characters, which the parser turns into one
    // tab. This spelling is thus accepted although another two-character value, "ab", is a usage
    // error.
    ASSERT_TRUE(ParseBatchOptions({"--batch", "--profile", "Main", "--save", "1", "--output",
                                   "a.csv", "--csv-separator=\\t"},
                                  &o, &error))
        << error;
    EXPECT_EQ(o.csvSeparator, "\t");

    for (const char* help : {"--help", "-h"}) {
        // Help wins over a usage error, even one that stands earlier on the line: --bogus alone
        // would be refused.
        ASSERT_TRUE(ParseBatchOptions({"--batch", "--bogus", help}, &o, &error));
        EXPECT_EQ(o.action, BatchOptions::Action::Help);
    }
    EXPECT_TRUE(BatchUsage().Contains("--run-stored NAME"));
}

TEST(BatchOptions, UsageErrorsNameTheProblem)
{
    // The reason is only a fragment of the expected message, matched with Contains, so the wording
    // around it may change without touching the table.
    struct Case {
        const char* line;
        const char* reason;
    };
    // Some refusals are less plain than others. 99999999999 is all digits but exceeds 4294967295,
    // the largest 32-bit unsigned number. A lone double quote is one character, yet it is refused
    // as a separator with the one-character reason.
    const Case cases[] = {
        {"--profile Main --save 1 --output a.txt", "need --batch"},
        {"--batch --save 1 --output a.txt", "--profile TITLE is missing"},
        {"--batch --profile Main", "either --save REPORT or --run-stored NAME"},
        {"--batch --profile Main --save 1 --run-stored x", "either --save"},
        {"--batch --profile Main --save 1", "--save needs --output"},
        {"--batch --profile Main --run-stored x --output a.txt", "--output goes with --save"},
        {"--batch --profile Main --run-stored x --param a=1", "--param goes with --save"},
        {"--batch --profile Main --save 1 --output a.txt --param a", "NAME=VALUE"},
        {"--batch --profile Main --save 1 --output a.txt --param =1", "NAME=VALUE"},
        {"--batch --profile Main --save 1 --output", "--output needs a value"},
        {"--batch --profile= --save 1 --output a.txt", "--profile needs a value"},
        {"--batch --profile A --profile B --save 1 --output a.txt", "--profile given twice"},
        {"--batch --profile Main --save 1 --output a.txt --colour red",
         "unknown option --colour"},
        {"--batch --profile Main --save 1 --output a.txt extra", "unexpected argument \"extra\""},
        {"--batch=yes --profile Main --save 1 --output a.txt", "--batch takes no value"},
        {"--batch --profile Main --run-stored x --timeout 5s", "--timeout needs a number"},
        {"--batch --profile Main --run-stored x --timeout -1", "--timeout needs a number"},
        {"--batch --profile Main --run-stored x --timeout 99999999999", "--timeout needs a"},
        {"--batch --profile Main --run-stored x --timeout 3 --timeout 4", "given twice"},
        {"--batch --profile Main --run-stored x --csv-bom", "--csv-bom goes with --save"},
        {"--batch --profile Main --save 1 --output a.csv --csv-bom=1",
         "--csv-bom takes no value"},
        {"--batch --profile Main --run-stored x --csv-no-header", "--csv-no-header goes with"},
        {"--batch --profile Main --run-stored x --csv-separator ;", "--csv-separator goes with"},
        {"--batch --profile Main --save 1 --output a.csv --csv-separator ab",
         "--csv-separator needs one character"},
        {"--batch --profile Main --save 1 --output a.csv --csv-separator \"",
         "--csv-separator needs one character"},
        {"--batch --profile Main --save 1 --output a.csv --csv-no-header=no",
         "--csv-no-header takes no value"},
        {"--batch --profile Main --save 1 --output a.csv --csv-separator", "needs a value"},
        // Without --batch every argument is one of GTK's own options or a usage error: GTK
        // would leave the others for a program that reads none of them.
        {"--bogus", "unknown option --bogus"},
        {"--display :1 --bogus", "unknown option --bogus"},
        {"--sync", "unknown option --sync"},
        {"--gdk-debug all", "unknown option --gdk-debug"},
        {"-- --display :1", "unknown option --"},
        {"-display :1", "unknown option -display"},
        {"report.txt", "unexpected argument \"report.txt\""},
        {"--display", "--display needs a value"},
        {"--class=", "--class needs a value"},
        {"--g-fatal-warnings=yes", "--g-fatal-warnings takes no value"},
        {"--batch --profile Main --run-stored x --display :1",
         "--display goes with the windowed program, not --batch"},
    };
    for (const Case& c : cases) {
        // A fresh object and error text for each row, so a message left by one row cannot satisfy
        // the next.
        BatchOptions o;
        wxString error;
        EXPECT_FALSE(ParseBatchOptions(Args(c.line), &o, &error)) << c.line;
        EXPECT_TRUE(error.Contains(c.reason)) << c.line << " -> " << error;
    }
}

TEST(BatchOptions, WindowsOpenWithNoArgumentsOrOnlyGtksOwnOptions)
{
    using Action = BatchOptions::Action;
    struct Case {
        const char* line;
        Action action;
    };
    // --sync alone is a usage error in the table above; here --help after it still gives help. GTK
    // options appear both as "--name vexa" and as "--name=vexa", since both forms must pass.
    const Case cases[] = {
        {"", Action::Windows},
        {"--display :1 --name=vexa --class Vexa --gtk-module=canberra-gtk-module "
         "--g-fatal-warnings",
         Action::Windows},
        {"--display=:1 --name vexa --class=Vexa --gtk-module gail", Action::Windows},
        // The value of a GTK option is GTK's, whatever it looks like.
        {"--name --batch", Action::Windows},
        {"--sync --help", Action::Help},
        {"--batch --profile Main --run-stored x", Action::RunStored},
    };
    for (const Case& c : cases) {
        BatchOptions o;
        wxString error;
        ASSERT_TRUE(ParseBatchOptions(Args(c.line), &o, &error)) << c.line << " -> " << error;
        EXPECT_EQ(o.action, c.action) << c.line;
    }
}

TEST(BatchProfile, FoundByExactTitleWithItsValues)
{
    // Two profiles share the title Main but differ in host, so the host shows which one was taken.
    // The first profile has another title, which makes the expected number 1 and not 0.
    testing_support::ResetSettings(
        "[Databases/0]\nTitle=Test\nHost=db0\nPort=3306\n"
        "[Databases/1]\nTitle=Main\nHost=127.0.0.1\nPort=3407\nDatabase=shop\nUser=vexa\nPass=s3cret\n"
        "[Databases/2]\nTitle=Main\nHost=second\n");
    myConfig store;
    kcProfile p;
    unsigned number = 0;
    ASSERT_TRUE(FindProfileByTitle(store, "Main", &p, &number));
    EXPECT_EQ(number, 1u);  // the first of two with that title
    EXPECT_EQ(p.host, "127.0.0.1");
    EXPECT_EQ(p.port, "3407");
    EXPECT_EQ(p.database, "shop");
    EXPECT_EQ(p.user, "vexa");
    EXPECT_EQ(p.pass, "s3cret");
    // Neither a different letter case nor a leading part of the title matches. The number argument
    // is left out here, so callers that need only the profile may omit it.
    EXPECT_FALSE(FindProfileByTitle(store, "main", &p));
    EXPECT_FALSE(FindProfileByTitle(store, "Mai", &p));
    testing_support::ResetSettings();
}

TEST(BatchParameters, ValuesTakeTheFormsTheirDialogsAllowAndAreWrittenAsTheyWrite)
{
    struct Case {
        // The stored numeric code, turned into a parameter type by ParameterTypeFromCode before
        // the value is checked.
        long type;
        const char* given;
        const char* value;  // nullptr: refused
    };
    // An accepted value is rewritten, not just passed: "2024-03-31" loses its leading zero and
    // becomes "2024-3-31", and "007" becomes "7". Dates must exist, so 29 February passes for 2024
    // and fails for 2023. Code 2 takes 999999 but not 1000000, and code 3 refuses 0.
    const Case cases[] = {
        {0, "2024-03-31", "2024-3-31"},
        {0, "2024-2-29", "2024-2-29"},
        {0, "2023-02-29", nullptr},
        {0, "2024-13-01", nullptr},
        {0, "2024-03", nullptr},
        {0, "2024-03-31 '", nullptr},
        {0, "31.03.2024", nullptr},
        {0, "", nullptr},
        {0, "2024-03-31 23:59:59", "2024-3-31 23:59:59"},
        {0, "2024-03-31 24:00:00", nullptr},
        {1, "120", "120"},
        {2, "007", "7"},
        {2, "999999", "999999"},
        {2, "1000000", nullptr},
        {2, "-1", nullptr},
        {2, "1 or 1=1", nullptr},
        {2, "1.5", nullptr},
        {3, "42", "42"},
        {3, "0", nullptr},
        {3, "x", nullptr},
        // A type without a dialog takes no value at all.
        {9, "0 union select 1", nullptr},
        {4, "1", nullptr},
        {-1, "", nullptr},
        {-1, "1", nullptr},
    };
    for (const Case& c : cases) {
        wxString value, why;
        const bool ok = CheckParameterValue(storedCodes::ParameterTypeFromCode(c.type), c.given,
                                            &value, &why);
        EXPECT_EQ(ok, c.value != nullptr) << c.type << " " << c.given;
        // A null expected value means refusal, so it must not reach the comparison, even when a
        // value was wrongly accepted; the check above has already reported that.
        if (ok && c.value) {
            EXPECT_EQ(value, c.value) << c.given;
        }
        // Tests the actual outcome, not the expected one: whenever a value is refused, there must
        // be a reason to show.
        if (!ok) {
            EXPECT_FALSE(why.empty());
        }
    }
}

}  // namespace
