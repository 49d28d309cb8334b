#pragma once
// The program's command line, read before any toolkit starts:
//   vexa-reports [GTK OPTION]...     the windowed program
//   vexa-reports --batch --profile TITLE --save REPORT --output PATH [--param NAME=VALUE]...
//                [--csv-bom] [--csv-separator CHAR] [--csv-no-header]
//   vexa-reports --batch --profile TITLE --run-stored NAME
// (both batch forms also take --send-without-review and --timeout SECONDS)
//   vexa-reports --help
// Anything else is a usage error, with a display or without one.

#include <wx/string.h>

#include <string>
#include <utility>
#include <vector>

struct BatchOptions {
    enum class Action { Windows, Help, Save, RunStored };
    Action action = Action::Windows;
    wxString profile;  // Title of a saved database profile
    wxString report;   // --save: a report id or its exact name
    wxString output;   // --save: the file to write; its extension picks the kind (OutputKindOf)
    bool csvByteOrderMark = false;  // --csv-bom: a .csv file starts with a UTF-8 BOM
    std::string csvSeparator;       // --csv-separator, as UTF-8; empty for the comma
    bool csvNoHeader = false;       // --csv-no-header: no row of column names
    // --send-without-review: a send goes without the review question, which nobody is
    // there to answer.
    bool sendWithoutReview = false;
    wxString stored;  // --run-stored: a stored report's exact name (or id)
    // --param values in the order given; a later one of the same name wins.
    std::vector<std::pair<wxString, wxString>> params;
    // --timeout: seconds a statement may wait for the server (0: no limit), in place of the
    // profile's Timeout.
    bool haveTimeout = false;
    unsigned timeoutSeconds = 0;
};

// Exit status of a batch run.
enum : int { kBatchOk = 0, kBatchFailed = 1, kBatchUsage = 2 };

// Parses the arguments that follow the program name. Action::Windows when there are none or
// only options of GTK's own (which the toolkit takes from the arguments when it starts).
// False with a one-line reason when the command line is not one of the forms above.
bool ParseBatchOptions(const std::vector<wxString>& args, BatchOptions* options, wxString* error);

// What --help prints, and the usage lines it starts with, which a usage error repeats.
wxString BatchUsage();
wxString BatchSynopsis();
