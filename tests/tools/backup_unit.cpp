/*
 * Checks the pieces of a backup one by one without a database server: argument lists, the command
 * text shown to people, option file quoting, tool lookup, running a child process and the backup
 * file name. Small shell scripts take the place of the MySQL tools and write what they receive
 * into a scratch folder, where the test reads it back after RunTool returns. EnvVar changes the
 * environment of the whole process, so its scope has to enclose the calls that depend on it.
 */
#include "report/tables.h"
#include "tests/support/harness.h"
#include "tools/backupCommand.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteScript(const fs::path& path, const std::string& body, unsigned mode = 0755)
{
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run. Passing 0644 as the mode makes a script that can't
    // be executed.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), mode);
}

// A folder of its own under the test home, emptied first.
fs::path Scratch(const std::string& name)
{
    const fs::path dir = fs::path(testing_support::TestHome()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Sets an environment variable for the lifetime of the object.
class EnvVar {
public:
    // The name is kept as a pointer for the destructor, so it has to outlive the object; the
    // string literals passed here do.
    EnvVar(const char* name, const wxString& value) : m_name(name)
    {
        m_had = wxGetEnv(name, &m_old);
        wxSetEnv(name, value);
    }
    ~EnvVar()
    {
        if (m_had)
            wxSetEnv(m_name, m_old);
        else
            wxUnsetEnv(m_name);
    }

private:
    const char* m_name;
    wxString m_old;
    bool m_had = false;
};

const BackupLogin kLogin = {"db.example", "3307", "shop", "clerk", "s3cret pass"};

}  // namespace

TEST(BackupArguments, WholeDatabaseAndReportTables)
{
    const std::vector<wxString> whole = backup::BackupArguments("/opt/my tools/mysqldump",
                                                                "--defaults-extra-file=/tmp/x",
                                                                kLogin, "/b/my file.bck", false);
    const std::vector<wxString> expected = {"/opt/my tools/mysqldump",
                                            "--defaults-extra-file=/tmp/x",
                                            "--opt",
                                            "--max-allowed-packet=1G",
                                            "--user=clerk",
                                            "--port=3307",
                                            "--host=db.example",
                                            "--result-file=/b/my file.bck",
                                            "--",
                                            "shop"};
    EXPECT_EQ(whole, expected);

    const std::vector<wxString> reports = backup::BackupArguments("mysqldump",
                                                                  "--defaults-extra-file=/tmp/x",
                                                                  kLogin, "r.bck", true);
    // The whole-database list has 10 entries, so this one has 19: the same options, the database
    // at index 9 and the nine tables behind it. With no table names after the database, mysqldump
    // saves all of its tables.
    ASSERT_EQ(reports.size(), expected.size() + 9);
    const std::vector<wxString> tail(reports.end() - 9, reports.end());
    EXPECT_EQ(tail, (std::vector<wxString>{"reportTriggers", "reports", "reportLayouts",
                                           "reportParameters", "reportPictures", "reportQueries",
                                           "reportQueryLayouts", "storedReports", "quickpicks"}));
    EXPECT_EQ(reports[reports.size() - 10], "shop");
}

TEST(BackupArguments, RestoreNamesTheDatabaseAndThePasswordIsNowhere)
{
    const std::vector<wxString> restore =
        backup::RestoreArguments("/usr/bin/mysql", "--defaults-extra-file=/tmp/x", kLogin);
    EXPECT_EQ(restore,
              (std::vector<wxString>{"/usr/bin/mysql", "--defaults-extra-file=/tmp/x",
                                     "--max-allowed-packet=1G", "--user=clerk", "--port=3307",
                                     "--host=db.example", "--database=shop"}));
    // Index 0 is the tool itself, so the option file argument has to be at index 1; the MySQL
    // tools accept it only ahead of other options.
    for (const auto& args :
         {restore, backup::BackupArguments("t", "--defaults-extra-file=f", kLogin, "f", true)}) {
        EXPECT_TRUE(args[1].StartsWith("--defaults-extra-file=")) << "must be the first option";
        for (const wxString& a : args)
            EXPECT_FALSE(a.Contains("s3cret")) << a;
        EXPECT_FALSE(backup::CommandText(args).Contains("s3cret"));
    }
}

TEST(BackupArguments, LoginValuesTheConnectionWouldNotUseAreLeftOut)
{
    // Empty hosts and users give no argument. A port counts only if it is all digits and not zero:
    // "3306 ", "+3306" and "33x" are dropped, while "03306" becomes 3306. Values are joined to
    // their option with an equals sign, so a host such as "-h" can't be taken for an option.
    struct Case {
        BackupLogin login;
        std::vector<wxString> args;
    } cases[] = {
        {{"", "", "d", "", "p"}, {}},
        {{"h", "0", "d", "u", ""}, {"--user=u", "--host=h"}},
        {{"h", "3306 ", "d", "u", ""}, {"--user=u", "--host=h"}},
        {{"h", "+3306", "d", "u", ""}, {"--user=u", "--host=h"}},
        {{"h", "33x", "d", "u", ""}, {"--user=u", "--host=h"}},
        {{"h", "03306", "d", "u", ""}, {"--user=u", "--port=3306", "--host=h"}},
        {{"-h", "1", "d", "-u x", ""}, {"--user=-u x", "--port=1", "--host=-h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login.port + "|" + c.login.user + "|" + c.login.host);
        EXPECT_EQ(backup::LoginArguments(c.login), c.args);
    }
}

TEST(CommandText, QuotesWhatAReaderCouldNotSplit)
{
    // A word is put in quotes when it is empty or holds a blank, quote, backslash, semicolon or
    // dollar sign. Inside the quotes, a double quote, backslash or dollar sign gets a backslash in
    // front, so x\y is shown as "x\\y".
    struct Case {
        std::vector<wxString> args;
        const char* text;
    } cases[] = {
        {{"/usr/bin/mysqldump", "--opt", "db"}, "/usr/bin/mysqldump --opt db"},
        {{"/opt/my tools/mysqldump", "--result-file=a b.bck"},
         "\"/opt/my tools/mysqldump\" \"--result-file=a b.bck\""},
        {{"t", "--user=o\"k", "x\\y", ""}, "t \"--user=o\\\"k\" \"x\\\\y\" \"\""},
        {{"t", "a;b", "$HOME"}, "t \"a;b\" \"\\$HOME\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backup::CommandText(c.args), c.text);
    EXPECT_EQ(backup::CommandText({"mysql", "--database=d"}, "/b/my backup.bck"),
              "mysql --database=d < \"/b/my backup.bck\"");
    EXPECT_EQ(backup::CommandText({"mysql"}, ""), "mysql < \"\"");
}

TEST(OptionFile, QuotesThePasswordForTheToolsReader)
{
    // The value is quoted even when it is plain or empty, which keeps outer blanks and stops a
    // hash from starting a comment. Quotes and backslashes get a backslash, and tab and line break
    // become \t and \n.
    struct Case {
        const char* password;
        const char* quoted;
    } cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {" two words ", "\" two words \""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"it's", "\"it\\'s\""},
        {"back\\slash\\", "\"back\\\\slash\\\\\""},
        {"#not a comment", "\"#not a comment\""},
        {"tab\there\nline", "\"tab\\there\\nline\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backup::OptionFile::QuoteValue(c.password), c.quoted) << c.password;
    EXPECT_EQ(backup::OptionFile::Contents(wxString::FromUTF8("p\xc3\xa4ss")),
              "[client]\npassword=\"p\xc3\xa4ss\"\n");
}

TEST(OptionFile, ReachesTheToolOnAPipeAndNeverTheDisk)
{
    const fs::path tmp = Scratch("optfile-tmp");
    EnvVar tmpdir("TMPDIR", tmp.string());
    const fs::path dir = Scratch("optfile-tool");
    const fs::path out = dir / "out";
    // Reads the option file the way the tools do, by the name its argument gives.
    WriteScript(dir / "tool", "f=${1#--defaults-extra-file=}\nstat -L -c %F \"$f\" > '" +
                                  out.string() + ".kind'\ncat \"$f\" > '" + out.string() + "'\n");
    {
        // The argument names descriptor 3 of the child, so it is of use only when the same
        // OptionFile is handed to RunTool. The script calls stat before cat because a pipe can be
        // read only once.
        backup::OptionFile file("a \"b\"");
        ASSERT_TRUE(file.IsOk());
        EXPECT_EQ(backup::OptionFile::Argument(), "--defaults-extra-file=/dev/fd/3");
        EXPECT_EQ(backup::RunTool({(dir / "tool").string(), backup::OptionFile::Argument()}, "",
                                  &file),
                  0);
    }
    EXPECT_EQ(ReadFile(out), "[client]\npassword=\"a \\\"b\\\"\"\n");
    EXPECT_EQ(ReadFile(out.string() + ".kind"), "fifo\n");
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST(ToolLookup, FirstExecutableOnPathElseUsrBin)
{
    const fs::path a = Scratch("path a"), b = Scratch("path-b");
    WriteScript(a / "mysqldump", "exit 0\n", 0644);  // not executable: passed over
    WriteScript(b / "mysqldump", "exit 0\n");
    fs::create_directories(a / "mysql");  // a folder is no program
    {
        // The search passes over the empty first entry and the file in "path a" that isn't
        // executable, and stops at path-b. For mysql it meets only a folder, whose execute bits
        // alone would look like a program, so FindOnPath gives nothing and ToolFolder falls back
        // to /usr/bin.
        EnvVar path("PATH", ":" + a.string() + ":" + b.string());
        EXPECT_EQ(backup::FindOnPath("mysqldump"), (b / "mysqldump").string());
        EXPECT_EQ(backup::ToolFolder("mysqldump"), b.string());
        EXPECT_EQ(backup::FindOnPath("mysql"), "");
        EXPECT_EQ(backup::ToolFolder("mysql"), "/usr/bin");
    }
    EnvVar path("PATH", "");
    EXPECT_EQ(backup::ToolFolder("mysqldump"), "/usr/bin");
}

TEST(RunTool, ArgumentsArriveIntactWithoutAShell)
{
    const fs::path dir = Scratch("run tool");
    const fs::path tool = dir / "echo args";
    const fs::path out = dir / "out";
    // Each argument is printed in brackets on its own line, so a split, expanded or lost one would
    // show, even the empty last one. Exit status 7 has to come back as the result of RunTool.
    WriteScript(tool, "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out.string() +
                          "'\nexit 7\n");
    const std::vector<wxString> args = {tool.string(), "two words", "a\"quote",   "it's",
                                        "$HOME",       "*",         "; rm -rf /", ""};
    EXPECT_EQ(backup::RunTool(args), 7);
    EXPECT_EQ(ReadFile(out), "[two words]\n[a\"quote]\n[it's]\n[$HOME]\n[*]\n[; rm -rf /]\n[]\n");
}

TEST(RunTool, InputFileAndInheritedDescriptors)
{
    const fs::path dir = Scratch("run-input");
    const fs::path input = dir / "in put;x.sql";
    std::ofstream(input) << "select 1;\n";
    const fs::path out = dir / "out";
    // Reports what arrives on standard input and which descriptors above 2 are open.
    WriteScript(dir / "tool",
                "cat > '" + out.string() + "'\nls /proc/$$/fd > '" + out.string() + ".fds'\n");
    // Opened without O_CLOEXEC, this descriptor would pass to a child by default, so the check
    // fails unless RunTool keeps it back.
    const int stray = ::open("/dev/null", O_RDONLY);  // as a connection socket would be
    ASSERT_GE(stray, 3);
    EXPECT_EQ(backup::RunTool({(dir / "tool").string()}, input.string()), 0);
    EXPECT_EQ(ReadFile(out), "select 1;\n");
    std::istringstream fds(ReadFile(out.string() + ".fds"));
    std::string fd;
    while (fds >> fd)
        EXPECT_NE(fd, std::to_string(stray)) << "the tool inherited a descriptor";
    // The script's redirection empties the output file again, so the text of the first run can't
    // be mistaken for input of this one.
    EXPECT_EQ(backup::RunTool({(dir / "tool").string()}), 0);
    EXPECT_EQ(ReadFile(out), "") << "without an input file the tool reads nothing";
    ::close(stray);
}

TEST(RunTool, ToolsThatCannotRunOrDoNotEndWell)
{
    const fs::path dir = Scratch("run-fail");
    WriteScript(dir / "killed", "kill -9 $$\n");
    WriteScript(dir / "noexec", "exit 0\n", 0644);
    // RunTool gives the tool's own exit status, or -1 when there is none to give: the program
    // can't be started, a signal ended it or the input file can't be opened. /bin/true with a
    // missing input gives -1 and not 0, so a failed redirection isn't taken for success.
    struct Case {
        std::vector<wxString> args;
        wxString input;
        int rc;
    } cases[] = {
        {{(dir / "missing").string()}, "", -1},
        {{(dir / "noexec").string()}, "", -1},
        {{dir.string()}, "", -1},
        {{""}, "", -1},
        {{(dir / "killed").string()}, "", -1},
        {{"/bin/true"}, (dir / "no such input").string(), -1},
        {{"/bin/false"}, "", 1},
        {{"/bin/true"}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(backup::RunTool(c.args, c.input), c.rc);
    }
}

TEST(BackupFile, TheNameEndsInTheBackupExtension)
{
    // The extension is added to the name and never replaces another one, so dump.sql becomes
    // dump.sql.bck. An ending in capitals counts as present, and an empty name stays empty, so it
    // still reads as no file chosen.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"/home/u/monday", "/home/u/monday.bck"},
        {"/home/u/monday.bck", "/home/u/monday.bck"},
        {"/home/u/MONDAY.BCK", "/home/u/MONDAY.BCK"},
        {"/home/u/db.2024-01-05", "/home/u/db.2024-01-05.bck"},
        {"/home/u/v1.2/dump.sql", "/home/u/v1.2/dump.sql.bck"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backup::WithBackupExtension(c.typed), c.kept) << c.typed;
}
