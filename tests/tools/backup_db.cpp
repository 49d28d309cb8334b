// Backup and restore with Debian's mysqldump and mysql against the private server.

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "tests/support/harness.h"
#include "tools/backupCommand.h"

#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::DbTest;

namespace {

// Runs real backups and restores with mysqldump and mysql on a test server, then checks the
// results from outside: table rows, dump text, the process list and leftover files. A round trip
// goes Fill, Take, backup::Backup, Damage, backup::Restore and Take again, and the two snapshots
// have to match. Damage needs the customers table that Fill creates. PrivateTmp has to exist
// before the tools run, since it redirects TMPDIR for the whole process and is checked once they
// have ended.
const char* const kMysqldump = "/usr/bin/mysqldump";
const char* const kMysql = "/usr/bin/mysql";

// Binary mode keeps the bytes of a dump or picture unchanged. A file that can't be opened gives an
// empty string and no error, which the process watcher relies on when a process ends before its
// files are read.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path Scratch(const std::string& name)
{
    const fs::path dir = fs::path(testing_support::TestHome()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Every table with every row, ordered by the first column, each value as its bytes
// (NULL kept apart from empty).
using Snapshot = std::map<std::string, std::vector<std::vector<std::string>>>;

Snapshot Take(kcDatabase& db)
{
    Snapshot snap;
    std::vector<std::string> names;
    kcResult list = db.RunQuery("SHOW TABLES");
    while (list.Next())
        names.push_back(list.Field(0).utf8_string());
    for (const std::string& table : names) {
        // Indexing the map creates the entry even when the table has no rows, so an empty table
        // differs from a missing one. The reports-only test depends on this when it looks up
        // customers.
        auto& rows = snap[table];
        kcResult r = db.RunQuery("SELECT * FROM `" + wxString::FromUTF8(table) + "` ORDER BY 1");
        while (r.Next()) {
            std::vector<std::string> row;
            for (unsigned i = 0; i < r.FieldCount(); ++i) {
                std::size_t length = 0;
                const char* bytes = r.RawField(i, &length);
                // The explicit length keeps zero bytes inside a blob, where a plain C string would
                // stop. NULL becomes a marker that starts with byte 1, so it differs from the
                // empty string of an empty value.
                row.push_back(r.IsNull(i) ? std::string("\x01NULL") : std::string(bytes, length));
            }
            rows.push_back(row);
        }
    }
    return snap;
}

// Report tables with awkward values, and one business table beside them.
void Fill(testing_support::TestDatabase& tdb)
{
    // The literal is split after \x9f because the e that follows is a hex digit and would be read
    // as part of the escape. In the second name, four backslashes here are two in SQL and one in
    // the stored value, while \\n reaches the server as \n and is stored as a line break.
    tdb.Exec(
        wxString::FromUTF8("INSERT INTO reports(ID, created, name) VALUES (1, now(), "
                           "'Gr\xc3\xb6\xc3\x9f"
                           "e \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac'),"
                           " (2, NULL, 'O''Brien \\\\ back\\nslash'), (3, now(), NULL)"));
    tdb.Exec(
        "INSERT INTO reportQueries(reportId, name, runOrder, query) VALUES "
        "(1, 'q1', 1, 'select * from customers where name like ''%a%'''), (1, 'q2', 2, '')");
    tdb.Exec(
        "INSERT INTO reportQueryLayouts(type, x, y, fontName) VALUES (1, 0.5, 1.25, 'Sans')");
    tdb.Exec("INSERT INTO reportParameters(reportId, name, paramType) VALUES (1, 'from', 2)");
    tdb.Exec("INSERT INTO reportTriggers(reportId, name, password) VALUES (1, 't', 'x\"y')");
    tdb.Exec("INSERT INTO reportLayouts(ID, width, height) VALUES (1, '8.5', '11')");
    tdb.Exec("INSERT INTO storedReports(name, `trigger`, paramQuery) VALUES ('s', 't', NULL)");
    tdb.Exec(
        "INSERT INTO quickpicks(class, title, query) VALUES ('Reports', 'All', "
        "'select ID, name from reports'), ('Reports', 'None', NULL)");
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const unsigned picture = tdb->NewRow(tables::kReportPictures);
    tdb->SetBlob(tables::kReportPictures, "image", picture, bytes.data(), bytes.size());
    // ASSERT_TRUE returns from Fill only, so after a failed write the calling test still runs on,
    // without customers. It can stand here because Fill returns void.
    ASSERT_TRUE(testing_support::Written(tdb.db()));
    tdb.Exec("CREATE TABLE customers (ID INT PRIMARY KEY, name VARCHAR(64), note TEXT)");
    tdb.Exec(wxString::FromUTF8(
        "INSERT INTO customers VALUES (1, 'Ann', NULL), (2, 'Bob', ''), (3, 'Zo\xc3\xab', 'x')"));
}

BackupLogin LoginFor(const testing_support::TestDatabase& tdb)
{
    const testing_support::ServerInfo s = testing_support::Server();
    // The braces fill BackupLogin by position: host, port, database, user, password. Reordering
    // its fields would put values in the wrong place, possibly without a compile error.
    return {wxString::FromUTF8(s.host), wxString::Format("%u", s.port),
            wxString::FromUTF8(tdb.name()), wxString::FromUTF8(s.user),
            wxString::FromUTF8(s.password)};
}

// A login of its own with an awkward password, allowed on one database only.
class AwkwardUser {
public:
    // The process id in the name keeps test processes that run at the same time from sharing an
    // account. The checks below are EXPECT because a fatal GoogleTest assertion can't be used in a
    // constructor.
    AwkwardUser(testing_support::TestDatabase& tdb, const wxString& password)
        : m_name(wxString::Format("vexa_bk_%d", static_cast<int>(::getpid())))
    {
        auto admin = testing_support::AdminConnection();
        admin->Execute("DROP USER IF EXISTS '" + m_name + "'@'127.0.0.1'");
        EXPECT_TRUE(admin->Execute("CREATE USER '" + m_name + "'@'127.0.0.1' IDENTIFIED BY " +
                                   admin->Quote(password)))
            << admin->GetError();
        EXPECT_TRUE(admin->Execute("GRANT ALL ON `" + wxString::FromUTF8(tdb.name()) +
                                   "`.* TO '" + m_name + "'@'127.0.0.1'"))
            << admin->GetError();
        m_login = LoginFor(tdb);
        m_login.user = m_name;
        m_login.password = password;
    }
    ~AwkwardUser()
    {
        testing_support::AdminConnection()->Execute("DROP USER '" + m_name + "'@'127.0.0.1'");
    }
    const BackupLogin& login() const { return m_login; }

private:
    wxString m_name;
    BackupLogin m_login;
};

// Option files go to a folder of the test's own, so that a test can see that none is left.
class PrivateTmp {
public:
    explicit PrivateTmp(const std::string& name) : m_dir(Scratch(name))
    {
        // m_had tells an unset TMPDIR from one set to an empty value, so the destructor can bring
        // back either state.
        m_had = wxGetEnv("TMPDIR", &m_old);
        wxSetEnv("TMPDIR", m_dir.string());
    }
    ~PrivateTmp()
    {
        if (m_had)
            wxSetEnv("TMPDIR", m_old);
        else
            wxUnsetEnv("TMPDIR");
    }
    bool IsEmpty() const { return fs::is_empty(m_dir); }

private:
    fs::path m_dir;
    wxString m_old;
    bool m_had = false;
};

std::vector<std::string> DumpedTables(const fs::path& file)
{
    std::vector<std::string> names;
    // The text and the regex are both named locals because sregex_iterator only refers to them; a
    // temporary would be gone before the first match is read.
    const std::string text = ReadFile(file);
    const std::regex create("CREATE TABLE `([^`]+)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), create);
         it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Changes every kind of thing a restore has to undo.
void Damage(testing_support::TestDatabase& tdb)
{
    // The five statements give a changed row, deleted rows, an added row, a lost blob and a
    // missing table. With --opt, mysqldump writes DROP TABLE and CREATE TABLE ahead of the rows,
    // and that is how a restore gets rid of the added row.
    tdb.Exec("UPDATE reports SET name = 'changed' WHERE ID = 1");
    tdb.Exec("DELETE FROM quickpicks");
    tdb.Exec("INSERT INTO reportQueries(reportId, name) VALUES (9, 'new')");
    tdb.Exec("UPDATE reportPictures SET image = NULL");
    tdb.Exec("DROP TABLE customers");
}

// Backup and restore on a fresh database with the report tables.
class BackupTest : public DbTest {};

}  // namespace

TEST_F(BackupTest, BackupThenRestoreBringsBackEveryTableAndRow)
{
    Fill(tdb);
    const Snapshot before = Take(db());
    ASSERT_EQ(before.size(), 10u);
    const fs::path file = Scratch("round-trip") / "whole.bck";

    const backup::Outcome saved = backup::Backup(kMysqldump, LoginFor(tdb), file.string(), false);
    ASSERT_TRUE(saved.ok) << saved.commandText;
    Damage(tdb);
    // Without this check, a Damage that changed nothing would let a restore that does nothing
    // pass.
    ASSERT_NE(Take(db()), before);

    const backup::Outcome loaded = backup::Restore(kMysql, LoginFor(tdb), file.string());
    ASSERT_TRUE(loaded.ok) << loaded.commandText;
    const Snapshot after = Take(db());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [table, rows] : before) {
        SCOPED_TRACE(table);
        // The fatal checks come first because at() throws for a missing table and the index below
        // would run past the end of a shorter row list.
        ASSERT_EQ(after.count(table), 1u);
        ASSERT_EQ(after.at(table).size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(after.at(table)[i], rows[i]) << "row " << i;
    }
}

TEST_F(BackupTest, APictureAboveTheToolsDefaultPacketSurvivesBackupAndRestore)
{
    // 20 << 20 is 20,971,520 bytes, more than the 16 MiB the mysql client accepts in one packet by
    // default, so the restore needs the raised --max-allowed-packet.
    std::string bytes(20 << 20, '\0');
    // Byte i is 7i modulo 251: byte 35 is 245, byte 36 is 1, and the pattern repeats after 251
    // bytes. That length doesn't divide the usual block sizes, so a lost or doubled block shifts
    // the bytes and shows up.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7) % 251);
    const unsigned picture = tdb->NewRow(tables::kReportPictures);
    tdb->SetBlob(tables::kReportPictures, "image", picture, bytes.data(), bytes.size());
    ASSERT_TRUE(testing_support::Written(tdb.db()));
    const fs::path file = Scratch("large-picture") / "pictures.bck";

    const backup::Outcome saved = backup::Backup(kMysqldump, LoginFor(tdb), file.string(), true);
    ASSERT_TRUE(saved.ok) << saved.commandText;
    tdb.Exec("DELETE FROM reportPictures");
    const backup::Outcome loaded = backup::Restore(kMysql, LoginFor(tdb), file.string());
    ASSERT_TRUE(loaded.ok) << loaded.commandText;
    std::vector<unsigned char> back;
    ASSERT_TRUE(tdb->QueryBlob(wxString::Format("SELECT image FROM reportPictures WHERE ID = %u",
                                                picture),
                               back));
    ASSERT_EQ(back.size(), bytes.size());
    // The bytes are compared as unsigned because char may be signed: byte 200 would then be -56 in
    // the string but 200 in the vector.
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin(), [](unsigned char a, char b) {
        return a == static_cast<unsigned char>(b);
    }));
}

TEST_F(BackupTest, ReportTablesBackupHoldsExactlyTheNineTablesInListOrder)
{
    Fill(tdb);
    const Snapshot before = Take(db());
    const fs::path file = Scratch("reports-only") / "reports.bck";
    const backup::Outcome saved = backup::Backup(kMysqldump, LoginFor(tdb), file.string(), true);
    ASSERT_TRUE(saved.ok) << saved.commandText;

    std::vector<std::string> expected;
    for (const char* table : tables::kReportTables)
        expected.push_back(Lower(table));
    std::vector<std::string> dumped;
    for (const std::string& name : DumpedTables(file))
        dumped.push_back(Lower(name));
    EXPECT_EQ(dumped, expected);

    // Restoring puts the report tables back and leaves the business table alone.
    Damage(tdb);
    // Damage has dropped customers. It is made again with one column and no rows, so a row found
    // in it after the restore could only have come from the dump.
    tdb.Exec("CREATE TABLE customers (ID INT PRIMARY KEY)");
    ASSERT_TRUE(backup::Restore(kMysql, LoginFor(tdb), file.string()).ok);
    Snapshot after = Take(db());
    EXPECT_TRUE(after.at("customers").empty());
    after.erase("customers");
    Snapshot reportsBefore = before;
    reportsBefore.erase("customers");
    EXPECT_EQ(after, reportsBefore);
}

TEST_F(BackupTest, BlanksAndQuotesInPasswordToolPathsAndFileNames)
{
    // One double quote before a hash, a single quote, and a backslash at the end.
    const wxString password = " one \"two #three it's\\";
    // The password also starts with a blank, so the login works only if the option file keeps
    // outer blanks.
    AwkwardUser user(tdb, password);
    Fill(tdb);
    const Snapshot before = Take(db());

    const fs::path tools = Scratch("my tools");
    fs::create_symlink(kMysqldump, tools / "mysql dump");
    fs::create_symlink(kMysql, tools / "my sql");
    const fs::path file = Scratch("back ups") / "my backup; it's \"new\".bck";
    PrivateTmp tmp("tmp-awkward");

    const backup::Outcome saved = backup::Backup((tools / "mysql dump").string(), user.login(),
                                                 file.string(), false);
    ASSERT_TRUE(saved.ok) << saved.commandText;
    EXPECT_TRUE(fs::exists(file));
    Damage(tdb);
    const backup::Outcome loaded = backup::Restore((tools / "my sql").string(), user.login(),
                                                   file.string());
    ASSERT_TRUE(loaded.ok) << loaded.commandText;
    EXPECT_EQ(Take(db()), before);
    EXPECT_TRUE(tmp.IsEmpty()) << "an option file was left behind";
}

TEST_F(BackupTest, ThePasswordIsNeverOnTheToolsCommandLine)
{
    const wxString password = "Qz7 never \"shown\"";
    AwkwardUser user(tdb, password);
    const fs::path dir = Scratch("spy tools");
    const fs::path log = dir / "seen";
    // Records what the process list shows for it and what its option file looks like, then
    // becomes the real tool (same process).
    for (const auto& [name, real] : {std::pair{"dump", kMysqldump}, std::pair{"load", kMysql}}) {
        // The temporary stream closes at the end of this statement, before the script runs; Linux
        // refuses to execute a file that is still open for writing. The script only looks at the
        // option file with stat, since reading the pipe would use up what the real tool needs.
        // Half a second of sleep gives the watcher, which pauses 20 ms between rounds, many
        // chances to see the process.
        std::ofstream(dir / name)
            << "#!/bin/sh\n"
            << "tr '\\0' ' ' < /proc/$$/cmdline >> '" << log.string() << "'\n"
            << "echo >> '" << log.string() << "'\n"
            << "f=${1#--defaults-extra-file=}\n"
            << "stat -L -c 'mode %a %F' \"$f\" >> '" << log.string() << "'\n"
            << "sleep 0.5\n"
            << "exec " << real << " \"$@\"\n";
        ::chmod((dir / name).c_str(), 0755);
    }

    // Watches our children in the process list while the tools run.
    std::atomic<bool> running{true};
    // The watcher alone touches the two sets while it runs, and the test reads them after join, so
    // they need no lock.
    std::set<std::string> cmdlines;
    std::set<std::string> environments;
    std::thread watcher([&] {
        const std::string me = std::to_string(::getpid());
        while (running) {
            for (const auto& entry : fs::directory_iterator("/proc")) {
                const std::string stat = ReadFile(entry.path() / "stat");
                // The program name stands in parentheses and may contain blanks or parentheses
                // itself, so parsing starts after the last closing one. From "42 (my sql) S 17"
                // that leaves state S and parent 17. Entries that are no process, or whose process
                // has just ended, have no parenthesis and are skipped.
                const auto close = stat.rfind(')');
                if (close == std::string::npos)
                    continue;
                std::istringstream fields(stat.substr(close + 2));
                std::string state, ppid;
                fields >> state >> ppid;
                if (ppid != me)
                    continue;
                cmdlines.insert(ReadFile(entry.path() / "cmdline"));
                environments.insert(ReadFile(entry.path() / "environ"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    PrivateTmp tmp("tmp-spy");
    const fs::path file = dir / "b.bck";
    const backup::Outcome saved = backup::Backup((dir / "dump").string(), user.login(),
                                                 file.string(), false);
    const backup::Outcome loaded = backup::Restore((dir / "load").string(), user.login(),
                                                   file.string());
    // The watcher is stopped and joined before the first fatal assertion, because destroying a
    // thread that is still joinable ends the whole program.
    running = false;
    watcher.join();
    EXPECT_TRUE(saved.ok) << saved.commandText;
    EXPECT_TRUE(loaded.ok) << loaded.commandText;

    const std::string secret = password.utf8_string();
    const std::string seen = ReadFile(log);
    EXPECT_NE(seen.find("--defaults-extra-file="), std::string::npos) << seen;
    // The search uses the first word of the password only. It has no blanks or quotes, so it would
    // be found in an escaped form too.
    EXPECT_EQ(seen.find("Qz7"), std::string::npos) << seen;
    // Each tool found its option file, a pipe readable by its owner only.
    std::istringstream lines(seen);
    int modes = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("mode ", 0) == 0) {
            EXPECT_EQ(line, "mode 600 fifo");
            ++modes;
        }
    EXPECT_EQ(modes, 2);
    // The backup and the restore each give at least one command line of their own. With nothing
    // seen, the loops below would pass without checking anything.
    ASSERT_GE(cmdlines.size(), 2u) << "the watcher saw no tool run";
    for (std::string c : cmdlines) {
        std::replace(c.begin(), c.end(), '\0', ' ');
        EXPECT_EQ(c.find("Qz7"), std::string::npos) << c;
    }
    for (const std::string& e : environments)
        EXPECT_EQ(e.find("Qz7"), std::string::npos) << "the password is in the environment";
    EXPECT_TRUE(tmp.IsEmpty()) << "an option file was left behind";
}

TEST_F(BackupTest, FailuresAreReportedMaskedAndLeaveNothingBehind)
{
    Fill(tdb);
    PrivateTmp tmp("tmp-failures");
    const fs::path dir = Scratch("failures");
    const fs::path older = dir / "older.bck";
    ASSERT_TRUE(backup::Backup(kMysqldump, LoginFor(tdb), older.string(), false).ok);
    const std::string olderText = ReadFile(older);
    ASSERT_GT(olderText.size(), 1000u);
    // The bad line stands between two good ones, so the row titled "after" tells whether mysql
    // went on past the error.
    std::ofstream(dir / "broken.bck") << "INSERT INTO quickpicks(title) VALUES ('before');\n"
                                      << "this is not sql;\n"
                                      << "INSERT INTO quickpicks(title) VALUES ('after');\n";
    fs::create_directories(dir / "folder.bck");

    BackupLogin wrong = LoginFor(tdb);
    wrong.password = "WrongPw \"9\"";
    BackupLogin noDatabase = LoginFor(tdb);
    noDatabase.database = "vexa_no_such_db";
    BackupLogin noServer = LoginFor(tdb);
    // Port 1 is a valid number, so LoginArguments passes it on and the failure comes from the
    // connection, not from an option that was left out.
    noServer.port = "1";

    // Every case has to fail. Several backup cases write to older.bck, so comparing that one file
    // after the loop shows whether a failed run touched it.
    struct Case {
        const char* what;
        bool restore;
        wxString tool;
        BackupLogin login;
        fs::path file;
    } cases[] = {
        {"wrong password over an older backup", false, kMysqldump, wrong, older},
        {"no such database over an older backup", false, kMysqldump, noDatabase, older},
        {"no server", false, kMysqldump, noServer, older},
        {"no such folder", false, kMysqldump, LoginFor(tdb), dir / "none" / "x.bck"},
        {"no file chosen", false, kMysqldump, LoginFor(tdb), ""},
        {"no such tool", false, (dir / "mysqldump").string(), LoginFor(tdb), older},
        {"restore: wrong password", true, kMysql, wrong, older},
        {"restore: a statement fails", true, kMysql, LoginFor(tdb), dir / "broken.bck"},
        {"restore: no such file", true, kMysql, LoginFor(tdb), dir / "none.bck"},
        {"restore: a folder", true, kMysql, LoginFor(tdb), dir / "folder.bck"},
        {"restore: no file chosen", true, kMysql, LoginFor(tdb), ""},
        {"restore: no such tool", true, (dir / "mysql").string(), LoginFor(tdb), older},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const backup::Outcome outcome = c.restore
                                            ? backup::Restore(c.tool, c.login, c.file.string())
                                            : backup::Backup(c.tool, c.login, c.file.string(),
                                                             false);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.commandText.StartsWith(c.tool)) << outcome.commandText;
        EXPECT_TRUE(outcome.commandText.Contains(c.login.database)) << outcome.commandText;
        EXPECT_FALSE(outcome.commandText.Contains("WrongPw")) << outcome.commandText;
    }
    EXPECT_EQ(ReadFile(older), olderText) << "a failing backup spoilt the older one";
    // The failing statement stops the restore: nothing after it ran.
    EXPECT_EQ(db().QueryValue("SELECT count(*) FROM quickpicks WHERE title = 'after'"), "0");
    EXPECT_TRUE(tmp.IsEmpty()) << "an option file was left behind";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before the comparison. The
    // exact list also rules out a partial dump under another name and a newly created folder
    // "none".
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"broken.bck", "folder.bck", "older.bck"}));
}
