// The Backup Manager as the user meets it: its three modes, the questions for the tools,
// and the status messages, with Debian's mysqldump and mysql against the private server.

#include "app/myConfig.h"
#include "tools/KAVOBackup.h"

#include "app/myConfig.h"
#include "db/kcDatabase.h"
#include "db/kcProfile.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tools/backupCommand.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using testing_support::DbTest;

namespace {

// The folder is wiped before it is made, so a file left from an earlier run cannot satisfy an
// existence or size check. The names passed in below contain spaces, so the paths handed to the
// settings and the tools contain them too.
fs::path Scratch(const std::string& name)
{
    const fs::path dir = fs::path(testing_support::TestHome()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Presses buttons of the modal Backup Manager in turn, then leaves it with Done.
class ExpectManager : public wxExpectModalBase<KAVOBackup, ExpectManager> {
public:
    // beforeStart runs right before a press of ID_START and before no other button. A test uses it
    // to arm something that must fire while the tool runs.
    explicit ExpectManager(std::vector<int> presses, std::function<void()> beforeStart = {})
        : m_presses(std::move(presses)), m_beforeStart(std::move(beforeStart))
    {
    }

protected:
    // wxTEST_DIALOG calls this in place of a modal loop, and the result becomes what ShowModal
    // returns. Dialogs opened by a press are met by the expectations listed after this one, so
    // their order in a test must be the order in which the presses open them.
    int OnInvoked(KAVOBackup* dialog) const override
    {
        for (int id : m_presses) {
            if (id == KAVOBackup::ID_START && m_beforeStart)
                m_beforeStart();
            testing_support::Click(dialog, id);
        }
        return wxID_OK;
    }

private:
    std::vector<int> m_presses;
    std::function<void()> m_beforeStart;
};

// What a dialog showed when it opened. ExpectMessage fills only the message and title, ExpectFile
// everything but the title. A record used for two dialogs keeps the values of the later one.
struct Asked {
    wxString message, title, directory, file, wildcard;
    long style = 0;
};

class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    // OnInvoked is const, so what was seen leaves through the pointer; the record must outlive the
    // wxTEST_DIALOG statement. The answer is the id of the button taken as pressed, such as
    // wxID_NO for a refused question.
    explicit ExpectMessage(Asked* seen, int answer = wxID_OK) : m_seen(seen), m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        m_seen->message = dialog->GetMessage();
        m_seen->title = dialog->GetTitle();
        return m_answer;
    }

private:
    Asked* m_seen;
    int m_answer;
};

// Answers a file selector with `path` (or cancels it when the answer is wxID_CANCEL).
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
public:
    ExpectFile(const wxString& path, Asked* seen, int answer = wxID_OK)
        : m_path(path), m_seen(seen), m_answer(answer)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        // The proposals are read before SetPath below, which would replace the folder and file
        // name the program had put there.
        m_seen->message = dialog->GetMessage();
        m_seen->directory = dialog->GetDirectory();
        m_seen->file = dialog->GetFilename();
        m_seen->wildcard = dialog->GetWildcard();
        m_seen->style = dialog->GetWindowStyle();
        if (m_answer == wxID_OK) {
            dialog->SetPath(m_path);
            // The native chooser takes the path only once it has read the folder.
            for (int i = 0; i < 100 && dialog->GetPath() != m_path; ++i)
                testing_support::PumpEvents(20);
        }
        // The wait above is bounded at 100 rounds and the answer is returned even when the path
        // has not arrived by then. On a cancel no path is set, which is why the tests pass an
        // empty one.
        return m_answer;
    }

private:
    wxString m_path;
    Asked* m_seen;
    int m_answer;
};

// The profile the connection cycle would have connected with.
kcProfile ProfileFor(const testing_support::TestDatabase& tdb)
{
    // The login must be complete, because the tools log in with the current profile and not
    // through the connection of db(). The wrong password cases further down rely on this: the
    // tools are refused while db() goes on answering.
    const testing_support::ServerInfo s = testing_support::Server();
    kcProfile p;
    p.title = "Test";
    p.host = wxString::FromUTF8(s.host);
    p.port = wxString::Format("%u", s.port);
    p.database = wxString::FromUTF8(tdb.name());
    p.user = wxString::FromUTF8(s.user);
    p.pass = wxString::FromUTF8(s.password);
    return p;
}

// Reads the setting by its full key, such as "Tools/mysqldump". A tool that was not stored reads
// as an empty string, which GivingUpOnTheToolRunsNothing checks.
wxString Stored(const char* key) { return myConfig::Get()->ReadRoot(key); }

// Com_flush counts the FLUSH statements of all connections since the server started, so its value
// means nothing alone: tests take it beforehand and compare. The row is the name and then the
// value, hence Field(1); -1 means that no row came back.
long FlushCount(kcDatabase& db)
{
    kcResult r = db.RunQuery("SHOW GLOBAL STATUS LIKE 'Com_flush'");
    return r.Next() ? std::stol(r.Field(1).ToStdString()) : -1;
}

class BackupManagerTest : public DbTest {
protected:
    void SetUp() override
    {
        // With the settings reset no tool is known, so a test that does not call KnowTheTools
        // meets the question for the program.
        testing_support::ResetSettings();
        profiles::SetCurrent(ProfileFor(tdb));
        // Later checks rest on exactly these two rows: the restored list "first,second" and the
        // count of 2 after the failed operations.
        tdb.Exec("INSERT INTO reports(name) VALUES ('first'), ('second')");
    }
    // The current profile outlives the fixture, so it is cleared here; otherwise the next test
    // could inherit this database or the wrong password set by the restore test.
    void TearDown() override { profiles::SetCurrent(kcProfile()); }

    // Stores both tools so that nothing is asked for them.
    void KnowTheTools()
    {
        myConfig::Get()->WriteRoot(backup::kMysqldump.settingsKey, "/usr/bin/mysqldump");
        myConfig::Get()->WriteRoot(backup::kMysql.settingsKey, "/usr/bin/mysql");
    }
};

}  // namespace

// This test runs a real modal loop instead of wxTEST_DIALOG, since IsModal, the screenshot and the
// Escape key need a dialog that is really shown. The checks are queued before the dialog opens and
// run from inside its loop.
TEST_F(BackupManagerTest, EachModeShowsItsLabelAndButtons)
{
    struct Case {
        // A pointer to the method that opens the mode, so that one body drives all three and can
        // tell later which one it is in.
        void (KAVOBackup::*show)();
        const char* label;
        const char* action;
        const char* shot;
    } cases[] = {
        {&KAVOBackup::ShowBackup, "Backup To :", "&Start Backup", "backup-manager-backup.png"},
        {&KAVOBackup::ShowBackupReports, "Backup Reports To :", "&Start Backup",
         "backup-manager-reports.png"},
        {&KAVOBackup::ShowRestore, "Restore From :", "&Restore", "backup-manager-restore.png"},
    };
    wxFrame parent(nullptr, wxID_ANY, "parent");
    // The parent gets a font of its own choice, so that the comparison in the dialog shows that
    // the font is taken over from the parent.
    parent.SetFont(wxFontInfo(13).Family(wxFONTFAMILY_SWISS));
    parent.Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KAVOBackup dialog(&db(), &parent, *myConfig::Get());
        // Set inside the queued function and tested after the dialog closes. Without it the test
        // would pass with nothing checked if the function never ran.
        bool checked = false;
        dialog.CallAfter([&] {
            testing_support::PumpEvents(200);
            EXPECT_TRUE(dialog.IsModal());
            EXPECT_EQ(dialog.GetTitle(), "Backup Manager");
            EXPECT_EQ(dialog.GetFont(), parent.GetFont());
            std::vector<wxString> labels;
            for (wxWindow* child : dialog.GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child))
                    labels.push_back(text->GetLabel());
            // Comparing the whole list, not searching it, also proves that no label of another
            // mode is present.
            EXPECT_EQ(labels, std::vector<wxString>{c.label});
            auto* file = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(KAVOBackup::ID_FILE));
            ASSERT_NE(file, nullptr);
            EXPECT_FALSE(file->IsEnabled()) << "only Browse chooses the file";
            EXPECT_TRUE(file->GetValue().empty());
            EXPECT_EQ(dialog.FindWindow(KAVOBackup::ID_BROWSE)->GetLabel(), "&Browse...");
            EXPECT_EQ(dialog.FindWindow(KAVOBackup::ID_START)->GetLabel(), c.action);
            EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), "&Done");
            EXPECT_EQ(dialog.GetEscapeId(), wxID_OK);
            // VEXA_SHOT_DIR keeps the pictures for a look.
            const char* shots = std::getenv("VEXA_SHOT_DIR");
            // Without VEXA_SHOT_DIR, or with an empty one, the picture goes to the test's home.
            EXPECT_TRUE(testing_support::TakeScreenshot(
                (shots && *shots ? std::string(shots) : testing_support::TestHome()) + "/" +
                c.shot));
            checked = true;
            // The two backup modes are left with Done and the restore mode with Escape, so both
            // ways out are exercised.
            if (c.show != &KAVOBackup::ShowRestore) {
                testing_support::Click(&dialog, wxID_OK);  // Done closes it
                return;
            }
            // wxDialog handles Escape in its wxEVT_CHAR_HOOK handler and turns it into a press of
            // the button named by GetEscapeId, which is Done here. The event is sent straight to
            // the dialog, so it does not depend on keyboard focus.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(&dialog);
            dialog.GetEventHandler()->ProcessEvent(escape);
        });
        (dialog.*c.show)();
        EXPECT_TRUE(checked);
        EXPECT_FALSE(dialog.IsModal());
    }
}

TEST_F(BackupManagerTest, TheFirstBackupAsksForMysqldumpTheSecondAsksNothing)
{
    const fs::path dir = Scratch("asks once");
    const wxString first = (dir / "first backup.bck").string();
    Asked browse, notFound, where, status;
    {
        KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
        // Browse opens the first selector. Start then finds no stored mysqldump, so the message,
        // the selector for the program and finally the status follow, in that order.
        wxTEST_DIALOG(dialog.ShowBackup(),
                      ExpectManager({KAVOBackup::ID_BROWSE, KAVOBackup::ID_START}),
                      ExpectFile(first, &browse), ExpectMessage(&notFound),
                      ExpectFile("/usr/bin/mysqldump", &where), ExpectMessage(&status));
    }
    EXPECT_EQ(browse.message, "Choose the file you would like to backup to");
    EXPECT_EQ(browse.file, "backup");
    EXPECT_EQ(browse.wildcard, "*.bck");
    EXPECT_TRUE(browse.style & wxFD_SAVE);
    EXPECT_TRUE(browse.style & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(notFound.message, "Please locate the mysqldump program");
    EXPECT_EQ(notFound.title, "Not Found");
    EXPECT_EQ(where.message, "Where is the mysqldump program ?");
    EXPECT_EQ(where.directory, backup::ToolFolder("mysqldump"));
    EXPECT_EQ(where.file, "mysqldump");
    EXPECT_TRUE(where.style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(status.message, "Backup Complete");
    EXPECT_EQ(status.title, "Backup Status");
    EXPECT_EQ(Stored("Tools/mysqldump"), "/usr/bin/mysqldump");
    EXPECT_TRUE(fs::file_size(first.ToStdString()) > 0);

    // The path is in the store's file, and a store read afresh from it asks nothing.
    std::ifstream stored(myConfig::FilePath().ToStdString());
    std::stringstream text;
    text << stored.rdbuf();
    // The file is read while the settings object still lives, so the path must have been written
    // when it was learnt and not when the object is destroyed.
    EXPECT_NE(text.str().find("mysqldump=/usr/bin/mysqldump"), std::string::npos) << text.str();
    // Set returns the former global object and leaves it to the caller, who must delete it. With
    // none installed, the next use of the settings cannot answer from memory.
    delete wxConfigBase::Set(nullptr);
    const wxString second = (dir / "second.bck").string();
    {
        KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
        // No entry for a missing tool is listed: if the program asked again, the dialog would not
        // match the next expectation and the test would fail.
        wxTEST_DIALOG(dialog.ShowBackup(),
                      ExpectManager({KAVOBackup::ID_BROWSE, KAVOBackup::ID_START}),
                      ExpectFile(second, &browse), ExpectMessage(&status));
    }
    EXPECT_EQ(status.message, "Backup Complete");
    EXPECT_TRUE(fs::exists(second.ToStdString()));
}

TEST_F(BackupManagerTest, AToolThatWasDeletedIsAskedForAgain)
{
    const fs::path dir = Scratch("moved tools");
    // Two links to one real program stand for its old and new place. Once the first is removed,
    // the setting still holds a path, but nothing is there; that is a different case from a
    // setting that was never stored.
    fs::create_symlink("/usr/bin/mysqldump", dir / "old dump");
    fs::create_symlink("/usr/bin/mysqldump", dir / "new dump");
    myConfig::Get()->WriteRoot("Tools/mysqldump", (dir / "old dump").string());
    fs::remove(dir / "old dump");
    // A table that is not part of the reports, so that its absence from the dump can be checked
    // below.
    tdb.Exec("CREATE TABLE customers (ID INT PRIMARY KEY)");
    Asked browse, notFound, where, status;
    KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
    wxTEST_DIALOG(dialog.ShowBackupReports(),
                  ExpectManager({KAVOBackup::ID_BROWSE, KAVOBackup::ID_START}),
                  ExpectFile((dir / "reports.bck").string(), &browse), ExpectMessage(&notFound),
                  ExpectFile((dir / "new dump").string(), &where), ExpectMessage(&status));
    EXPECT_EQ(browse.message, "Choose the file you would like to save your reports to");
    EXPECT_EQ(browse.file, "reports");
    EXPECT_EQ(notFound.message, "Please locate the mysqldump program");
    EXPECT_EQ(status.message, "Backup Complete");
    EXPECT_EQ(Stored("Tools/mysqldump"), (dir / "new dump").string());
    // The report tables in list order, and nothing else.
    std::ifstream dump(dir / "reports.bck");
    std::stringstream text;
    text << dump.rdbuf();
    const std::string body = text.str();
    const auto first = body.find("CREATE TABLE `");
    ASSERT_NE(first, std::string::npos);
    // "CREATE TABLE `" has 14 characters, so first + 14 is where the table's name begins, and
    // "reporttriggers" is 14 characters long as well. Lower() makes the check independent of the
    // letter case the server keeps.
    EXPECT_EQ(wxString(body.substr(first + 14, 14)).Lower(), "reporttriggers");
    EXPECT_EQ(body.find("`customers`"), std::string::npos);
}

TEST_F(BackupManagerTest, WhileTheToolRunsTheWindowsAreDisabled)
{
    const fs::path dir = Scratch("slow tool");
    const fs::path tool = dir / "slow dump";
    // The script waits 0.4 seconds and then becomes mysqldump with the same arguments, so the
    // backup still succeeds. The unnamed stream is closed at the end of this statement, so the
    // script is complete before it is run.
    std::ofstream(tool) << "#!/bin/sh\nsleep 0.4\nexec /usr/bin/mysqldump \"$@\"\n";
    // A file made by a stream is not executable, and the tool has to be started as a program.
    fs::permissions(tool, fs::perms::owner_all);
    myConfig::Get()->WriteRoot("Tools/mysqldump", tool.string());
    wxFrame frame(nullptr, wxID_ANY, "main");
    frame.Show();
    KAVOBackup dialog(&db(), &frame, *myConfig::Get());
    // Three states: -1 until the timer has fired, then 1 for an enabled frame or 0 for a disabled
    // one. A timer that never fires therefore fails the check instead of passing it.
    int seen = -1;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { seen = frame.IsEnabled() ? 1 : 0; });
    Asked browse, status;
    wxTEST_DIALOG(dialog.ShowBackup(),
                  ExpectManager({KAVOBackup::ID_BROWSE, KAVOBackup::ID_START},
                                [&] { timer.StartOnce(150); }),
                  ExpectFile((dir / "b.bck").string(), &browse), ExpectMessage(&status));
    EXPECT_EQ(status.message, "Backup Complete");
    EXPECT_EQ(seen, 0) << "the main window was usable while the tool ran (-1: not looked at)";
    EXPECT_TRUE(frame.IsEnabled());
}

TEST_F(BackupManagerTest, GivingUpOnTheToolRunsNothing)
{
    const fs::path dir = Scratch("give up");
    Asked browse, notFound, where, again;
    // Taken before the first restore, as the base for both comparisons below: unchanged after the
    // refusal, raised after the consent.
    const long flushes = FlushCount(db());
    KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
    // The selector cancelled: the question comes back; Cancel there ends the operation.
    Asked confirm;
    // No to the question restores nothing and looks for no program.
    const fs::path chosen0 = dir / "older.bck";
    std::ofstream(chosen0) << "-- nothing\n";
    // No file is chosen yet, so Start itself opens the selector before the question is put.
    wxTEST_DIALOG(dialog.ShowRestore(), ExpectManager({KAVOBackup::ID_START}),
                  ExpectFile(chosen0.string(), &browse), ExpectMessage(&confirm, wxID_NO));
    EXPECT_TRUE(confirm.message.StartsWith("Restore the database")) << confirm.message;
    EXPECT_TRUE(confirm.message.Contains("changes made since the backup are lost"));
    EXPECT_EQ(FlushCount(db()), flushes) << "a restore that was refused touched the server";
    // The file chosen before is kept: nothing asks for it again.
    wxTEST_DIALOG(dialog.ShowRestore(), ExpectManager({KAVOBackup::ID_START}),
                  ExpectMessage(&confirm, wxID_YES), ExpectMessage(&notFound),
                  ExpectFile("", &where, wxID_CANCEL), ExpectMessage(&again, wxID_CANCEL));
    EXPECT_EQ(notFound.message, "Please locate the mysql program");
    EXPECT_EQ(where.message, "Where is the mysql program ?");
    EXPECT_EQ(where.file, "mysql");
    // The same question twice shows that cancelling the selector leads back to it and does not end
    // the operation.
    EXPECT_EQ(again.message, notFound.message);
    EXPECT_EQ(Stored("Tools/mysql"), "");
    // The flush is sent before the program is looked for, so it counts even though the restore was
    // given up. The check is a lower bound because flushes of other connections are counted too.
    EXPECT_GE(FlushCount(db()), flushes + 1) << "FLUSH TABLES comes first";
}

TEST_F(BackupManagerTest, RestoreBringsBackTheBackupAndFailuresSayWhatRan)
{
    KnowTheTools();
    const fs::path dir = Scratch("restore here");
    const wxString file = (dir / "my backup.bck").string();
    Asked browse, status;
    {
        KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
        wxTEST_DIALOG(dialog.ShowBackup(),
                      ExpectManager({KAVOBackup::ID_BROWSE, KAVOBackup::ID_START}),
                      ExpectFile(file, &browse), ExpectMessage(&status));
        ASSERT_EQ(status.message, "Backup Complete");
    }
    // Changes the data after the backup, so that finding both names again can only come from the
    // restored file.
    tdb.Exec("DELETE FROM reports WHERE name = 'first'");
    const long flushes = FlushCount(db());
    {
        KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
        Asked confirm;
        wxTEST_DIALOG(dialog.ShowRestore(),
                      ExpectManager({KAVOBackup::ID_BROWSE, KAVOBackup::ID_START}),
                      ExpectFile(file, &browse), ExpectMessage(&confirm, wxID_YES),
                      ExpectMessage(&status));
        EXPECT_TRUE(confirm.message.Contains(file)) << confirm.message;
    }
    EXPECT_EQ(browse.message, "Choose the file you would like to restore from");
    EXPECT_EQ(browse.file, "backup");
    EXPECT_TRUE(browse.style & wxFD_OPEN);
    EXPECT_TRUE(browse.style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(status.message, "Restore Complete");
    EXPECT_EQ(status.title, "Restore Status");
    EXPECT_EQ(db().QueryValue("SELECT group_concat(name ORDER BY ID) FROM reports"),
              "first,second");
    EXPECT_GE(FlushCount(db()), flushes + 2) << "FLUSH TABLES before and after";

    // The same operations with a password the server refuses.
    kcProfile wrong = ProfileFor(tdb);
    // The spaces and quotes make the password one that must be quoted with care on its way to the
    // tool. Its words are searched for one by one below, so a quoted or split form of it in the
    // message is caught too.
    wrong.pass = "Secret Wrong \"pw\"";
    profiles::SetCurrent(wrong);
    struct Case {
        void (KAVOBackup::*show)();
        const char* prefix;
        const char* title;
    } cases[] = {
        {&KAVOBackup::ShowBackup, "Backup Failed : /usr/bin/mysqldump ", "Backup Status"},
        {&KAVOBackup::ShowRestore, "Restore Failed : /usr/bin/mysql ", "Restore Status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
        Asked confirm;
        // Only a restore asks for consent, so its list has one expectation more than that of a
        // backup.
        if (c.show == &KAVOBackup::ShowRestore) {
            wxTEST_DIALOG((dialog.*c.show)(),
                          ExpectManager({KAVOBackup::ID_BROWSE, KAVOBackup::ID_START}),
                          ExpectFile(file, &browse), ExpectMessage(&confirm, wxID_YES),
                          ExpectMessage(&status));
        } else {
            wxTEST_DIALOG((dialog.*c.show)(),
                          ExpectManager({KAVOBackup::ID_BROWSE, KAVOBackup::ID_START}),
                          ExpectFile(file, &browse), ExpectMessage(&status));
        }
        EXPECT_TRUE(status.message.StartsWith(c.prefix)) << status.message;
        EXPECT_EQ(status.title, c.title);
        // The failure message shows the command that ran, with the database's name in it, but must
        // leave the password out.
        EXPECT_TRUE(status.message.Contains(wxString::FromUTF8(tdb.name())));
        EXPECT_FALSE(status.message.Contains("Secret")) << status.message;
        EXPECT_FALSE(status.message.Contains("Wrong")) << status.message;
    }
    // The refused restore must have left both rows as they were.
    EXPECT_EQ(db().QueryValue("SELECT count(*) FROM reports"), "2");
    // The failed backup was aimed at the file of the successful one, so this checks that the file
    // was not left empty.
    EXPECT_GT(fs::file_size(file.ToStdString()), 0u) << "the failed backup spoilt the good one";
}

TEST_F(BackupManagerTest, StartWithoutAFileAsksForOneAndBackupsKeepTheirExtension)
{
    KnowTheTools();
    const fs::path dir = Scratch("no file yet");
    const long flushes = FlushCount(db());
    // The selector cancelled: nothing runs and nothing is told.
    for (void (KAVOBackup::*show)() : {&KAVOBackup::ShowBackup, &KAVOBackup::ShowRestore}) {
        Asked browse;
        KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
        // The list ends with the cancelled selector. A status message or a question for a tool
        // after it would be unexpected and fail the test.
        wxTEST_DIALOG((dialog.*show)(), ExpectManager({KAVOBackup::ID_START}),
                      ExpectFile("", &browse, wxID_CANCEL));
        EXPECT_FALSE(browse.message.empty()) << "Start ran without asking for the file";
    }
    EXPECT_EQ(FlushCount(db()), flushes) << "an operation without a file touched the server";

    // A name typed without the extension gets it, so that Restore lists the file; Restore
    // offers every file too.
    Asked browse, status, confirm, restoreBrowse;
    {
        KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
        wxTEST_DIALOG(dialog.ShowBackupReports(), ExpectManager({KAVOBackup::ID_START}),
                      ExpectFile((dir / "monday").string(), &browse), ExpectMessage(&status));
    }
    EXPECT_EQ(status.message, "Backup Complete");
    // "monday" was typed and "monday.bck" must be the file written; the next line rules out that
    // the bare name was written as well.
    EXPECT_TRUE(fs::exists(dir / "monday.bck"));
    EXPECT_FALSE(fs::exists(dir / "monday"));
    {
        KAVOBackup dialog(&db(), nullptr, *myConfig::Get());
        wxTEST_DIALOG(dialog.ShowRestore(), ExpectManager({KAVOBackup::ID_START}),
                      ExpectFile((dir / "monday.bck").string(), &restoreBrowse),
                      ExpectMessage(&confirm, wxID_YES), ExpectMessage(&status));
    }
    EXPECT_EQ(status.message, "Restore Complete");
    // A wxWidgets wildcard is made of pairs of description and pattern. The first pair lists the
    // backups, and the closing "|*" is the pattern of a further choice that shows every file.
    EXPECT_TRUE(restoreBrowse.wildcard.StartsWith("*.bck|*.bck|")) << restoreBrowse.wildcard;
    EXPECT_TRUE(restoreBrowse.wildcard.EndsWith("|*")) << restoreBrowse.wildcard;
}
