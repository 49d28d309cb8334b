// The command line as the program itself reads it, run as a child process: an argument it
// does not know is a usage error before any toolkit starts, with a display or without one,
// and GTK's own options still reach GTK. No database server is needed.

#include "app/batchOptions.h"
#include "tests/support/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::CommandOutput;
using testing_support::ShellQuoted;

struct Outcome {
    int status = -1;
    std::string errors;  // stderr only
};

// Runs the program with `args`, under the test's display or with none at all. A program that
// wrongly opened its windows would wait for a user: `timeout` ends it, and its status (124)
// fails the test instead of hanging it.
Outcome Launch(const std::vector<std::string>& args, bool display,
               const std::string& environment = "")
{
    std::string command = display ? "" : "env -u DISPLAY -u WAYLAND_DISPLAY ";
    command += environment.empty() ? "" : "env " + environment + " ";
    command += "timeout -k 5 60 " + ShellQuoted(testing_support::ProgramPath());
    for (const std::string& a : args)
        command += " " + ShellQuoted(a);
    Outcome outcome;
    outcome.errors = CommandOutput(command + " 2>&1 >/dev/null", &outcome.status);
    return outcome;
}

const char* const kToolkitFailed = "Unable to initialize GTK+";

TEST(CommandLine, AnUnknownArgumentIsAUsageErrorWithOrWithoutADisplay)
{
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--sync"}, "unknown option --sync"},
        {{"report.pdf"}, "unexpected argument \"report.pdf\""},
        {{"--display"}, "--display needs a value"},
        {{"--display", ":65000", "--colour", "red"}, "unknown option --colour"},
        {{"--profile", "Demo database", "--run-stored", "Nightly customer files"},
         "these options need --batch"},
        {{"--batch", "--profile", "Demo", "--run-stored", "x", "--display=:0"},
         "--display goes with the windowed program, not --batch"},
    };
    for (const bool display : {false, true})
        for (const Case& c : cases) {
            const Outcome run = Launch(c.args, display);
            EXPECT_EQ(run.status, kBatchUsage) << c.args.front() << " display " << display;
            EXPECT_EQ(run.errors, std::string("vexa-reports: ") + c.says + "\n" +
                                      BatchSynopsis().utf8_string() +
                                      "Try 'vexa-reports --help'.\n")
                << c.args.front() << " display " << display;
        }
}

TEST(CommandLine, NoArgumentsAndGtksOwnOptionsStartTheToolkit)
{
    struct Case {
        std::vector<std::string> args;
        bool display;  // run under the test's display
    };
    const Case cases[] = {
        {{}, false},
        {{"--name", "vexa", "--class=Vexa", "--gtk-module", "gail", "--g-fatal-warnings"}, false},
        // Under a display that works, only GTK itself taking --display makes the start fail.
        {{"--display", ":65000"}, true},
        {{"--display=:65000"}, true},
    };
    for (const Case& c : cases) {
        const Outcome run = Launch(c.args, c.display);
        const std::string first = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_NE(run.status, kBatchUsage) << first;
        EXPECT_NE(run.errors.find(kToolkitFailed), std::string::npos) << first << "\n"
                                                                      << run.errors;
    }
}

// Scripts read what batch mode prints: it stays English in a German session, although the
// German catalog lies beside the program, where the windowed program finds it.
TEST(CommandLine, BatchModeSpeaksEnglishWhateverTheLocale)
{
    const std::string german =
        "LANGUAGE=de LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 LC_MESSAGES=de_DE.UTF-8";
    const std::vector<std::vector<std::string>> runs = {
        {"--bogus"},
        {"--help"},
        {"--batch", "--profile", "No such profile", "--run-stored", "Nightly"},
    };
    for (const auto& args : runs) {
        const Outcome english = Launch(args, false, "LANGUAGE=en LANG=C.UTF-8 LC_ALL=C.UTF-8");
        const Outcome inGerman = Launch(args, false, german);
        EXPECT_FALSE(english.errors.empty() && args.front() != "--help") << args.front();
        EXPECT_EQ(inGerman.status, english.status) << args.back();
        EXPECT_EQ(inGerman.errors, english.errors) << args.back();
    }
}

}  // namespace
