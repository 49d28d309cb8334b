#pragma once
// The plain side of backup and restore: what the MySQL command-line tools are given and how
// they are run. The password travels only in a private option file, never on a command line
// (every user of the machine can read command lines in the process list), and the tools are
// started from an argument vector without a shell, so blanks and quotes arrive intact.

#include <wx/string.h>

#include <vector>

// Connection values handed to mysqldump and mysql: those of the profile last connected.
struct BackupLogin {
    wxString host;
    wxString port;  // decimal text as the profile holds it
    wxString database;
    wxString user;
    wxString password;
};

// The values of the profile last connected (empty before the first connection).
BackupLogin CurrentProfileLogin();

namespace backup {

// The "Not Found" question and the tool selector, per tool.
struct ToolInfo {
    const char* settingsKey;  // under the root of the settings store
    const char* fileName;     // as looked up on PATH
    const char* locateMessage;
    const char* selectorPrompt;
};
extern const ToolInfo kMysqldump;
extern const ToolInfo kMysql;

// Backup files are known by their extension: Restore lists them first.
extern const char* const kBackupExtension;  // "bck"
// The file selectors' types: backups, and for Restore every file as well (a backup made
// elsewhere may be named otherwise).
extern const char* const kBackupWildcard;
extern const char* const kRestoreWildcard;
// `path` with ".bck" added when its name does not already end in it (in any letter case),
// so that Restore finds it among the backups.
wxString WithBackupExtension(const wxString& path);

// Folder of the first executable `fileName` on PATH; "/usr/bin" when there is none.
wxString ToolFolder(const wxString& fileName);
// Full path of the first executable `fileName` on PATH; empty when there is none.
wxString FindOnPath(const wxString& fileName);

// An option file that holds the password, on a pipe: the secret never touches the disk, so
// nothing is left behind even when the program is killed. The tool reads it as descriptor
// kToolDescriptor (see RunTool).
class OptionFile {
public:
    static constexpr int kToolDescriptor = 3;

    explicit OptionFile(const wxString& password);
    ~OptionFile();
    OptionFile(const OptionFile&) = delete;
    OptionFile& operator=(const OptionFile&) = delete;

    bool IsOk() const { return m_readFd >= 0; }
    // The pipe's reading end, to hand to the tool.
    int Descriptor() const { return m_readFd; }
    // The argument that makes a tool read this file; it must be the tool's first option.
    static wxString Argument();

    // `value` in double quotes with the escapes the tools' option file reader undoes.
    static std::string QuoteValue(const std::string& value);
    // The whole file for `password`.
    static std::string Contents(const wxString& password);

private:
    int m_readFd = -1;
};

// Options for user, port and host. Empty values (and a port the connection reads as 0) are
// left out, so that the tools fall back to the same defaults as the client library.
std::vector<wxString> LoginArguments(const BackupLogin& login);

// The largest packet the tools may send or take: pictures of up to the server's limit must
// survive a backup and a restore.
extern const char* const kMaxPacketArgument;

// mysqldump: `optionFileArg` first, then --opt, the packet size, the login, the result file
// and the database;
// the report tables follow in backup order when `reportTablesOnly`.
std::vector<wxString> BackupArguments(const wxString& tool, const wxString& optionFileArg,
                                      const BackupLogin& login, const wxString& resultFile,
                                      bool reportTablesOnly);
// mysql: `optionFileArg`, the packet size, the login; the backup file is its standard input
// (see RunTool).
std::vector<wxString> RestoreArguments(const wxString& tool, const wxString& optionFileArg,
                                       const BackupLogin& login);

// The command as a user reads it in a message, arguments quoted where needed; the second
// form ends with "< file" for a tool that reads `inputFile`. The password is not part of it.
wxString CommandText(const std::vector<wxString>& args);
wxString CommandText(const std::vector<wxString>& args, const wxString& inputFile);

// Runs args[0] with the arguments, no shell, standard input from `inputFile` (from
// /dev/null when empty), `options` (when given) as descriptor OptionFile::kToolDescriptor and
// no other descriptor of ours, and waits for it to end. While it runs, the application's windows
// are disabled and events keep being handled. The tool's exit code; -1 when it could not be
// started (or the input file could not be opened) or ended by a signal.
int RunTool(const std::vector<wxString>& args, const wxString& inputFile = "",
            const OptionFile* options = nullptr);

// The outcome of one operation.
struct Outcome {
    bool ok = false;
    wxString commandText;  // for the failure message
};

// Dumps the login's database (or its report tables) into `file`. The dump is written next
// to `file` and takes its name only when the tool succeeded, so that a failing backup
// leaves an older backup of the same name as it was.
Outcome Backup(const wxString& tool, const BackupLogin& login, const wxString& file,
               bool reportTablesOnly);
// Loads `file` into the login's database.
Outcome Restore(const wxString& tool, const BackupLogin& login, const wxString& file);

}  // namespace backup
