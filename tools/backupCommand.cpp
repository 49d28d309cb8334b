/*
 * Prepares what mysqldump and mysql are started with: the argument vectors, the password file and
 * a readable form of the command. BackupArguments and RestoreArguments put the option file
 * argument straight after the tool and share LoginArguments. An OptionFile fills a pipe with the
 * password in its constructor and holds the reading end until it is destroyed, so it must live
 * until the tool has been started. CommandText only words the same arguments for display.
 */
#include "tools/backupCommand.h"

#include "db/kcProfile.h"
#include "report/tables.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace backup {

// wxTRANSLATE only marks the prompts for the catalogue; they still have to be translated where
// they are shown.
const ToolInfo kMysqldump = {"Tools/mysqldump", "mysqldump",
                             wxTRANSLATE("Please locate the mysqldump program"),
                             wxTRANSLATE("Where is the mysqldump program ?")};
const ToolInfo kMysql = {"Tools/mysql", "mysql", wxTRANSLATE("Please locate the mysql program"),
                         wxTRANSLATE("Where is the mysql program ?")};

const char* const kBackupExtension = "bck";
const char* const kBackupWildcard = "*.bck";
// Pairs of label and pattern: "*.bck" selects *.bck, "All files" selects *.
const char* const kRestoreWildcard = wxTRANSLATE("*.bck|*.bck|All files|*");

wxString WithBackupExtension(const wxString& path)
{
    // An empty path stays empty instead of becoming the bare name ".bck".
    if (path.empty())
        return path;
    const wxString ending = wxString(".") + kBackupExtension;
    // "old" becomes "old.bck", while "Old.BCK" is left alone.
    if (path.Lower().EndsWith(ending))
        return path;
    return path + ending;
}

wxString FindOnPath(const wxString& fileName)
{
    wxString path;
    if (!wxGetEnv("PATH", &path))
        return wxString();
    for (const wxString& folder : wxStringTokenize(path, ":", wxTOKEN_RET_EMPTY)) {
        // An empty PATH entry means the current folder; a tool found there is no better
        // guess than the usual place.
        if (folder.empty())
            continue;
        const wxString candidate = folder + "/" + fileName;
        // Both tests are needed: a folder can pass the X_OK check too, and FileExists refuses it.
        if (wxFileName::FileExists(candidate) && ::access(candidate.fn_str(), X_OK) == 0)
            return candidate;
    }
    return wxString();
}

wxString ToolFolder(const wxString& fileName)
{
    const wxString found = FindOnPath(fileName);
    return found.empty() ? wxString("/usr/bin") : wxFileName(found).GetPath();
}

std::string OptionFile::QuoteValue(const std::string& value)
{
    std::string quoted = "\"";
    for (char c : value) {
        switch (c) {
        case '\\':
            quoted += "\\\\";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\'':
            quoted += "\\'";
            break;
        case '\n':
            // A raw line break would end the password's line in the option file.
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\b':
            quoted += "\\b";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string OptionFile::Contents(const wxString& password)
{
    // [client] is read by both mysqldump and mysql.
    return "[client]\npassword=" + QuoteValue(password.utf8_string()) + "\n";
}

OptionFile::OptionFile(const wxString& password)
{
    int ends[2];
    // On any failure m_readFd stays -1 and IsOk tells the caller.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    // Above the descriptor the tool reads, so that handing it over is always a real dup2
    // (which clears close-on-exec on the copy).
    const int readFd = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 10);
    ::close(ends[0]);
    // The whole file fits the pipe's buffer; a write that would block is a failure.
    const std::string contents = Contents(password);
    // A partial write counts as a failure, since the tool would read a cut-off password.
    const bool written = readFd >= 0 && ::write(ends[1], contents.data(), contents.size()) ==
                                            static_cast<ssize_t>(contents.size());
    // The tool sees the end of the file only once the writing end is closed. What it reads is gone
    // from the pipe, so one OptionFile serves one run.
    const bool closed = ::close(ends[1]) == 0;
    if (!written || !closed) {
        if (readFd >= 0)
            ::close(readFd);
        return;
    }
    m_readFd = readFd;
}

OptionFile::~OptionFile()
{
    if (m_readFd >= 0)
        ::close(m_readFd);
}

wxString OptionFile::Argument()
{
    // Names the descriptor as numbered in the tool, giving /dev/fd/3, and not m_readFd.
    return wxString::Format("--defaults-extra-file=/dev/fd/%d", kToolDescriptor);
}

const char* const kMaxPacketArgument = "--max-allowed-packet=1G";

std::vector<wxString> LoginArguments(const BackupLogin& login)
{
    std::vector<wxString> args;
    if (!login.user.empty())
        args.push_back("--user=" + login.user);
    if (const unsigned port = profiles::ParsePort(login.port))
        args.push_back(wxString::Format("--port=%u", port));
    if (!login.host.empty())
        args.push_back("--host=" + login.host);
    return args;
}

std::vector<wxString> BackupArguments(const wxString& tool, const wxString& optionFileArg,
                                      const BackupLogin& login, const wxString& resultFile,
                                      bool reportTablesOnly)
{
    std::vector<wxString> args = {tool, optionFileArg, "--opt", kMaxPacketArgument};
    for (const wxString& a : LoginArguments(login))
        args.push_back(a);
    args.push_back("--result-file=" + resultFile);
    // Whatever follows "--" is a name, even one that starts with a dash.
    args.push_back("--");
    args.push_back(login.database);
    // mysqldump takes names after the database as tables; with none it dumps the whole database.
    if (reportTablesOnly)
        for (const char* table : tables::kReportTables)
            args.push_back(table);
    return args;
}

std::vector<wxString> RestoreArguments(const wxString& tool, const wxString& optionFileArg,
                                       const BackupLogin& login)
{
    std::vector<wxString> args = {tool, optionFileArg, kMaxPacketArgument};
    for (const wxString& a : LoginArguments(login))
        args.push_back(a);
    // Joined to its option by "=", a name that starts with a dash cannot be taken for another
    // option.
    args.push_back("--database=" + login.database);
    return args;
}

namespace {
wxString QuoteForReading(const wxString& arg)
{
    // An empty argument is quoted as well, or it would vanish from the text.
    if (!arg.empty() && arg.find_first_of(" \t\n\"'\\$`;&|<>()*?#~") == wxString::npos)
        return arg;
    wxString quoted = "\"";
    for (wxUniChar c : arg) {
        // These four keep a special meaning inside double quotes: a$b becomes "a\$b".
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
}  // namespace

wxString CommandText(const std::vector<wxString>& args)
{
    wxString text;
    for (const wxString& a : args) {
        if (!text.empty())
            text += ' ';
        text += QuoteForReading(a);
    }
    return text;
}

wxString CommandText(const std::vector<wxString>& args, const wxString& inputFile)
{
    // The "<" is added outside the quoting, so it reads as a redirection and not as an argument.
    return CommandText(args) + " < " + QuoteForReading(inputFile);
}

}  // namespace backup
