/*
 * Turns the command line into a BatchOptions and supplies the help text. ParseBatchOptions looks
 * for a help request first, then walks the arguments once, storing values and noting which options
 * it saw. Which options go together is checked only after the walk, so their order on the command
 * line does not matter. The first problem found ends the parse with its reason. The usage text is
 * written by hand and has to be kept in step with the parser.
 */
#include "app/batchOptions.h"

#include "output/krCsvSink.h"

namespace {

const char* const kBatch = "--batch";
const char* const kHelp = "--help";

// Matches the whole argument only: "--help=x" is not a help request and ends up as an unknown
// option.
bool IsHelp(const wxString& arg) { return arg == kHelp || arg == "-h"; }

// The options GTK itself takes when the windowed program starts it, as Debian's GTK 3 has
// them; GTK removes them from the arguments before the program sees the rest. Its debugging
// options (--gtk-debug, --gdk-debug, ...) exist in debugging builds of GTK only: a released
// GTK would leave them, and the program would start as if they had not been given.
struct ToolkitOption {
    const char* name;
    // Whether the option uses up the argument after it when no "=value" is attached.
    bool takesValue;
};
const ToolkitOption kToolkitOptions[] = {
    {"--display", true},           {"--name", true}, {"--class", true}, {"--gtk-module", true},
    {"--g-fatal-warnings", false},
};

// Expects the bare name, with any "=value" already cut off. The result points into the static
// table, or is null for a name that is not GTK's.
const ToolkitOption* FindToolkitOption(const wxString& name)
{
    for (const ToolkitOption& option : kToolkitOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

}  // namespace

wxString BatchSynopsis()
{
    return "Usage:\n"
           "  vexa-reports [GTK OPTION]...\n"
           "  vexa-reports --batch --profile TITLE --save REPORT --output PATH "
           "[--param NAME=VALUE]...\n"
           "               [--csv-bom] [--csv-separator CHAR] [--csv-no-header]\n"
           "  vexa-reports --batch --profile TITLE --run-stored NAME\n"
           "  vexa-reports --help\n"
           "Both batch forms also take --send-without-review and --timeout SECONDS.\n";
}

wxString BatchUsage()
{
    return BatchSynopsis() +
           "\n"
           "Without --batch the program starts with its windows, and passes these options\n"
           "on to GTK:\n"
           "  --display DISPLAY   the X display to open\n"
           "  --name NAME         the program's name for the window manager\n"
           "  --class CLASS       the program's class for the window manager\n"
           "  --gtk-module MODULES\n"
           "                      more GTK modules to load\n"
           "  --g-fatal-warnings  makes every warning of GTK end the program\n"
           "\n"
           "With --batch it runs a report without any window and without a display.\n"
           "  --profile TITLE     the saved database profile with this Title\n"
           "  --save REPORT       the report with this id or exact name\n"
           "  --output PATH       the file to write: a path ending in .txt is text, .pdf a PDF\n"
           "                      document of every page, .xlsx a spreadsheet workbook, .csv\n"
           "                      comma-separated values, anything else a JPEG picture\n"
           "  --csv-bom           starts a .csv file with a UTF-8 byte order mark, for\n"
           "                      spreadsheet programs that need one\n"
           "  --csv-separator CHAR\n"
           "                      separates the fields of a .csv file with CHAR (one\n"
           "                      character, or \\t for a tab) in place of the comma\n"
           "  --csv-no-header     leaves out the row of column names that starts each\n"
           "                      query's records in a .csv file\n"
           "  --param NAME=VALUE  the value of the report's parameter NAME; may repeat\n"
           "  --run-stored NAME   runs the stored report with this exact name (or id)\n"
           "  --send-without-review\n"
           "                      sends to FTP, FTPS and SFTP servers without the review\n"
           "                      question a send asks first (without it such a send fails)\n"
           "  --timeout SECONDS   how long a statement may wait for the database server\n"
           "                      (and a transfer for its server) before the run fails, in\n"
           "                      place of the profile's Timeout (default 600; 0 waits\n"
           "                      without limit)\n"
           "\n"
           "  --help, -h          prints this text\n"
           "\n"
           "Any other argument is a usage error.\n"
           "Exit status: 0 when everything ran, 1 when the run failed, 2 for a usage error.\n";
}

// Resets *options first, so nothing from an earlier call survives. On false, *options may be
// partly filled and should not be used; *error is written only on failure.
bool ParseBatchOptions(const std::vector<wxString>& args, BatchOptions* options, wxString* error)
{
    *options = BatchOptions();
    // Help wins wherever it stands, ahead of any error elsewhere and even in the place of a value:
    // "--profile -h" prints the help.
    for (const wxString& arg : args)
        if (IsHelp(arg)) {
            options->action = BatchOptions::Action::Help;
            return true;
        }

    // Stores the reason and returns false, so that each check below can be a single return
    // statement.
    auto fail = [error](const wxString& why) {
        *error = why;
        return false;
    };
    bool batch = false;
    bool haveProfile = false, haveSave = false, haveOutput = false, haveStored = false;
    // Set by everything except --batch and GTK's options. Whether --batch is there is known only
    // after the walk, as it may come last.
    bool batchOptionGiven = false;
    wxString toolkitOption;  // the first one given
    // Timeout and separator stay text during the walk, so they share the code for missing,
    // repeated and empty values; they are converted afterwards.
    wxString timeoutText;
    bool haveSeparator = false;
    wxString separatorText;
    wxString csvOptionGiven;  // the last one given
    for (size_t i = 0; i < args.size(); ++i) {
        wxString name = args[i];
        wxString value;
        bool inlineValue = false;
        // The split is at the first '=', so "--param=region=a=b" gives the name --param and the
        // value "region=a=b". An argument without the leading "--" is left whole.
        if (name.StartsWith("--") && name.Contains("=")) {
            value = name.AfterFirst('=');
            name = name.BeforeFirst('=');
            inlineValue = true;
        }
        if (name == kBatch) {
            if (inlineValue)
                return fail("--batch takes no value");
            batch = true;
            continue;
        }
        // The values of GTK's options are stepped over here; otherwise the ":0" of "--display :0"
        // would be refused as an unexpected argument.
        if (const ToolkitOption* toolkit = FindToolkitOption(name)) {
            if (!toolkit->takesValue) {
                if (inlineValue)
                    return fail(name + " takes no value");
            } else {
                // The next argument is taken only when no "=" was given. So "--name=" is refused
                // as empty and does not swallow what follows, and "--name" at the very end fails
                // the same way.
                if (!inlineValue && i + 1 < args.size())
                    value = args[++i];
                if (value.empty())
                    return fail(name + " needs a value");
            }
            if (toolkitOption.empty())
                toolkitOption = name;
            continue;
        }
        batchOptionGiven = true;
        // A switch without a value may be repeated without effect, unlike the options with a value
        // below, which are refused the second time.
        if (name == "--csv-bom" || name == "--csv-no-header") {
            if (inlineValue)
                return fail(name + " takes no value");
            (name == "--csv-bom" ? options->csvByteOrderMark : options->csvNoHeader) = true;
            csvOptionGiven = name;
            continue;
        }
        if (name == "--send-without-review") {
            if (inlineValue)
                return fail("--send-without-review takes no value");
            options->sendWithoutReview = true;
            continue;
        }
        // Each option that may appear once sets both pointers: seen to its flag, target to where
        // its value goes. --param leaves both null, and that is how it is told apart further down.
        bool* seen = nullptr;
        wxString* target = nullptr;
        if (name == "--profile") {
            seen = &haveProfile;
            target = &options->profile;
        } else if (name == "--save") {
            seen = &haveSave;
            target = &options->report;
        } else if (name == "--output") {
            seen = &haveOutput;
            target = &options->output;
        } else if (name == "--run-stored") {
            seen = &haveStored;
            target = &options->stored;
        } else if (name == "--timeout") {
            // The flag in the result doubles as the seen flag, so a given 0 (no limit) differs
            // from no --timeout at all.
            seen = &options->haveTimeout;
            target = &timeoutText;
        } else if (name == "--csv-separator") {
            seen = &haveSeparator;
            target = &separatorText;
            csvOptionGiven = name;
        } else if (name != "--param") {
            return fail(name.StartsWith("-") ? "unknown option " + name
                                             : "unexpected argument \"" + name + "\"");
        }
        // The next argument is the value whatever it looks like: in "--profile --save" the title
        // becomes "--save".
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return fail(name + " needs a value");
            value = args[++i];
        }
        // Only the name must not be empty: "city=" is accepted with an empty value, "=x" is
        // refused. Repeated names are all kept, in order.
        if (!target) {
            if (!value.Contains("=") || value.BeforeFirst('=').empty())
                return fail("--param needs NAME=VALUE, got \"" + value + "\"");
            options->params.emplace_back(value.BeforeFirst('='), value.AfterFirst('='));
            continue;
        }
        if (*seen)
            return fail(name + " given twice");
        if (value.empty())
            return fail(name + " needs a value");
        *seen = true;
        *target = value;
    }

    // Without --batch only GTK's options may have been given; a batch option on its own is an
    // error rather than being ignored.
    if (!batch) {
        if (batchOptionGiven)
            return fail("these options need --batch");
        options->action = BatchOptions::Action::Windows;
        return true;
    }
    // A batch run starts no GTK: the option would do nothing.
    if (!toolkitOption.empty())
        return fail(toolkitOption + " goes with the windowed program, not --batch");
    // The digit test keeps out signs and blanks, which ToULong alone could let through. Nine
    // digits reach 999999999 at most, which fits a 32-bit unsigned, so the cast loses nothing.
    if (options->haveTimeout) {
        unsigned long seconds = 0;
        if (timeoutText.find_first_not_of("0123456789") != wxString::npos ||
            timeoutText.length() > 9 || !timeoutText.ToULong(&seconds))
            return fail("--timeout needs a number of seconds, got \"" + timeoutText + "\"");
        options->timeoutSeconds = static_cast<unsigned>(seconds);
    }
    // Without the option csvSeparator stays empty, which stands for the comma.
    if (haveSeparator && !csvOutput::ParseSeparator(separatorText, &options->csvSeparator))
        return fail(
            "--csv-separator needs one character that can separate fields (or \\t), "
            "got \"" +
            separatorText + "\"");
    if (!haveProfile)
        return fail("--profile TITLE is missing");
    // The two flags are equal when both options were given or neither was, and both cases are
    // errors.
    if (haveSave == haveStored)
        return fail("give either --save REPORT or --run-stored NAME");
    if (haveSave) {
        if (!haveOutput)
            return fail("--save needs --output PATH");
        options->action = BatchOptions::Action::Save;
    } else {
        // Options that only a save uses are refused here, so a stored report never runs with a
        // setting that would have no effect.
        if (haveOutput)
            return fail("--output goes with --save, not --run-stored");
        if (!options->params.empty())
            return fail(
                "--param goes with --save; a stored report takes its values from its "
                "parameter query");
        if (!csvOptionGiven.empty())
            return fail(csvOptionGiven + " goes with --save");
        options->action = BatchOptions::Action::RunStored;
    }
    return true;
}
