// Running the tools: a child process started from an argument vector (no shell), waited
// for while the application's windows stay disabled and keep repainting.

#include "tools/backupCommand.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace backup {

namespace {

int WaitFor(pid_t pid)
{
    // Asked of the console base: wxTheApp casts to wxApp, which a batch run's object is not.
    wxAppConsole* app = wxAppConsole::GetInstance();
    const bool gui = app && app->IsGUI();
    std::unique_ptr<wxWindowDisabler> disabler;
    std::unique_ptr<wxBusyCursor> busy;
    if (gui) {
        disabler = std::make_unique<wxWindowDisabler>();
        busy = std::make_unique<wxBusyCursor>();
    }
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, gui ? WNOHANG : 0);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
        if (gui && done == 0) {
            app->Yield(true);
            wxMilliSleep(10);
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunTool(const std::vector<wxString>& args, const wxString& inputFile,
            const OptionFile* options)
{
    if (args.empty() || args[0].empty())
        return -1;
    std::vector<std::string> bytes;
    bytes.reserve(args.size());
    for (const wxString& a : args)
        bytes.push_back(a.utf8_string());
    std::vector<char*> argv;
    for (std::string& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    const std::string input = inputFile.empty() ? "/dev/null" : inputFile.utf8_string();
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    int firstClosed = 3;
    if (options) {
        if (!options->IsOk()) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, options->Descriptor(),
                                         OptionFile::kToolDescriptor);
        firstClosed = OptionFile::kToolDescriptor + 1;
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The tool has no business with our connection socket or any other descriptor.
    posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
#endif
    pid_t pid = 0;
    // glibc reports a program that cannot be run (or an input that cannot be opened) here.
    const int started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    return WaitFor(pid);
}

Outcome Backup(const wxString& tool, const BackupLogin& login, const wxString& file,
               bool reportTablesOnly)
{
    Outcome outcome;
    OptionFile options(login.password);
    std::string partial;
    if (!file.empty()) {
        partial = (file + ".partial-XXXXXX").utf8_string();
        const int fd = ::mkstemp(partial.data());
        if (fd < 0)
            partial.clear();
        else
            ::close(fd);
    }
    const std::vector<wxString> args =
        BackupArguments(tool, options.Argument(), login,
                        partial.empty() ? file : wxString::FromUTF8(partial), reportTablesOnly);
    outcome.commandText = CommandText(args);
    if (options.IsOk() && !partial.empty()) {
        if (RunTool(args, "", &options) == 0 &&
            ::rename(partial.c_str(), file.utf8_string().c_str()) == 0)
            outcome.ok = true;
        else
            ::unlink(partial.c_str());
    }
    return outcome;
}

Outcome Restore(const wxString& tool, const BackupLogin& login, const wxString& file)
{
    Outcome outcome;
    OptionFile options(login.password);
    const std::vector<wxString> args = RestoreArguments(tool, options.Argument(), login);
    outcome.commandText = CommandText(args, file);
    // A folder opens as input too, and mysql would read nothing from it and succeed.
    struct stat st {};
    if (options.IsOk() && ::stat(file.utf8_string().c_str(), &st) == 0 && S_ISREG(st.st_mode))
        outcome.ok = RunTool(args, file, &options) == 0;
    return outcome;
}

}  // namespace backup
