// The Send prompt of a report's page, driven as a user drives it: a click on "Send", the
// destination typed with real keys, Enter. It reaches every server a trigger reaches, and a
// transfer the server refused is a failure in the message and the status bar alike.

#include "app/KAVOFrame.h"
#include "app/kfReport.h"
#include "app/kcConfigChooser.h"
#include "report/tables.h"
#include "design/krTarget.h"
#include "delivery/krCurl.h"
#include "tests/app/appTest.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using app_test::ExpectWith;
using app_test::ProfilesFile;
using app_test::TestProfile;
using outputs_testing::FtpServer;
using outputs_testing::ReadLocal;
using testing_support::AnswerMessageBoxes;
using testing_support::PumpEvents;
using testing_support::RealClick;
using testing_support::TestDatabase;

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        ADD_FAILURE() << name << " is not set: run the tests with scripts/test";
    return value ? value : "";
}

// With VEXA_SHOT_DIR set, a picture of the screen as it is now, for a look.
void Shot(const std::string& name)
{
    const char* dir = std::getenv("VEXA_SHOT_DIR");
    if (!dir || !*dir)
        return;
    fs::create_directories(dir);
    PumpEvents(200);
    EXPECT_TRUE(testing_support::TakeScreenshot(std::string(dir) + "/" + name));
}

// Names of the files below `dir` that an upload left beside its target.
std::vector<std::string> PartialFiles(const std::string& dir)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        if (entry.path().filename().string().find(".partial-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

class SendPrompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        tdb.Exec("create table greeting (a varchar(20), b varchar(20))");
        tdb.Exec("insert into greeting values ('hello', 'world')");
        engine_test::Reports reports(tdb.db());
        report = reports.NewReport("Greeting", 2, 1);
        reports.AddQuery(report, "Rows", "select a, b from greeting", 1, 0, 0, 2, 1,
                         {{"valueSeparator", "' '"}, {"recordSeparator", "'\\\\r\\\\n'"}});
        // The private CA of the FTPS server, before the groups as the settings file has it.
        testing_support::ResetSettings("TlsCaFile=" + Env("VEXA_FTPS_CA") + "\n" +
                                       ProfilesFile({TestProfile("Test database", tdb.name())}));
        // The SFTP account's key and the server's host key in the test home's ~/.ssh.
        const fs::path ssh = fs::path(testing_support::TestHome()) / ".ssh";
        fs::remove_all(ssh);
        fs::create_directories(ssh);
        fs::copy_file(Env("VEXA_SSH_KEY"), ssh / "id_ecdsa");
        fs::permissions(ssh / "id_ecdsa", fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(ssh / "known_hosts") << Env("VEXA_SSH_KNOWN_HOST") << "\n";

        wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                      ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
        ASSERT_NE(frame->GetDatabase(), nullptr);
        frame->Show();
        frame->Dispatch(kCmdOpenReport, static_cast<int>(report));
        page = dynamic_cast<kfReport*>(frame->GetNotebook()->GetCurrentPage());
        ASSERT_NE(page, nullptr);
        PumpEvents(200);
    }
    void TearDown() override
    {
        if (frame && !frame->IsBeingDeleted())
            frame->Close(true);
        PumpEvents(50);
        testing_support::ResetSettings();
    }

    // Clicks Send, types `destination` into the prompt and presses Enter. The message boxes
    // that follow are answered No (no review) or OK and their texts returned.
    std::vector<wxString> SendWithKeys(const wxString& destination)
    {
        wxString typed;
        auto driver = testing_support::WhenShown<wxDialog>("Ftp Destination", [&](wxDialog& d) {
            auto* field = testing_support::FindChild<wxTextCtrl>(&d);
            if (!field) {
                ADD_FAILURE() << "the prompt has no text field";
                d.EndModal(wxID_CANCEL);
                return;
            }
            d.Raise();
            field->SetFocus();
            PumpEvents(150);
            wxUIActionSimulator keys;
            keys.Text(static_cast<const char*>(destination.utf8_str()));
            PumpEvents(150);
            typed = field->GetValue();
            Shot("send-prompt.png");
            keys.Char(WXK_RETURN);
            PumpEvents(100);
        });
        AnswerMessageBoxes answers(wxID_NO);
        RealClick(page->FindWindow(kfReport::kSendId));
        PumpEvents(100);
        EXPECT_TRUE(driver->Done()) << "the prompt did not come up";
        EXPECT_EQ(typed, destination) << "the keys did not type the destination";
        return answers.Messages();
    }
    wxString Status() const { return frame->GetStatusBar()->GetStatusText(); }

    TestDatabase tdb;
    unsigned report = 0;
    KAVOFrame* frame = nullptr;
    kfReport* page = nullptr;
    testing_support::Watchdog watchdog{60};
};

wxString AllOf(const std::vector<wxString>& messages)
{
    wxString all;
    for (const wxString& m : messages)
        all += m + "\n---\n";
    return all;
}

}  // namespace

// Plain FTP, FTP over TLS and SFTP from the one prompt, as a trigger's Server takes them.
TEST_F(SendPrompt, ReachesEveryServerATriggerReaches)
{
    const FtpServer ftp = FtpServer::FromEnvironment();
    const std::string ftpsRoot = Env("VEXA_FTPS_ROOT"), sshRoot = Env("VEXA_SSH_ROOT");
    const struct {
        const char* what;
        wxString destination;
        std::string stored;
        wxString where;
    } cases[] = {
        {"FTP", ftp.ConnectString("prompt-ftp.txt"), ftp.LocalPath("prompt-ftp.txt"),
         wxString::Format("prompt-ftp.txt on %s:%u", ftp.host, ftp.port)},
        {"FTPS",
         wxString::Format("ftps://%s:%s@127.0.0.1:%s/prompt-ftps.txt", Env("VEXA_FTPS_USER"),
                          Env("VEXA_FTPS_PASSWORD"), Env("VEXA_FTPS_PORT")),
         ftpsRoot + "/prompt-ftps.txt",
         "prompt-ftps.txt on ftps://127.0.0.1:" + Env("VEXA_FTPS_PORT")},
        // No password: the account's SSH key logs in.
        {"SFTP",
         wxString::Format("sftp://%s@127.0.0.1:%s/prompt-sftp.txt", Env("VEXA_SSH_USER"),
                          Env("VEXA_SSH_PORT")),
         sshRoot + "/prompt-sftp.txt",
         "prompt-sftp.txt on sftp://127.0.0.1:" + Env("VEXA_SSH_PORT")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(c.stored);
        const std::vector<wxString> messages = SendWithKeys(c.destination);
        const std::vector<char> bytes = ReadLocal(c.stored);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello world\r\n");
        EXPECT_TRUE(AllOf(messages).Contains("The report was sent to " + c.where + "."))
            << AllOf(messages);
        EXPECT_EQ(Status(), "Report sent to " + c.where);
    }
    EXPECT_TRUE(PartialFiles(ftp.root).empty());
    EXPECT_TRUE(PartialFiles(ftpsRoot).empty());
    EXPECT_TRUE(PartialFiles(sshRoot).empty());
}

// "550 No such file or directory" is the end of the send, not a success told after it.
TEST_F(SendPrompt, ARefusedFileIsAFailureInTheMessageAndTheStatusBar)
{
    const FtpServer ftp = FtpServer::FromEnvironment();
    const std::vector<wxString> messages = SendWithKeys(ftp.ConnectString("nodir/x.txt"));
    const wxString all = AllOf(messages);
    EXPECT_TRUE(all.Contains("550")) << all;
    EXPECT_FALSE(all.Contains("The report was sent")) << all;
    const wxString where = wxString::Format("nodir/x.txt on %s:%u", ftp.host, ftp.port);
    EXPECT_EQ(Status(), "The report was not sent to " + where);
    Shot("send-refused-status.png");
    EXPECT_FALSE(ftp.Exists("nodir"));
    EXPECT_TRUE(PartialFiles(ftp.root).empty());
}

// A destination without a server or a file is refused before anything runs, and asked for
// again.
TEST_F(SendPrompt, ADestinationWithoutServerOrFileIsAskedForAgain)
{
    wxString first, second;
    int prompts = 0;
    auto driver = testing_support::WhenShown<wxDialog>("Ftp Destination", [&](wxDialog& d) {
        ++prompts;
        auto* field = testing_support::FindChild<wxTextCtrl>(&d);
        ASSERT_NE(field, nullptr);
        d.Raise();
        field->SetFocus();
        PumpEvents(150);
        wxUIActionSimulator keys;
        keys.Text("joe:pw@host/");
        PumpEvents(150);
        first = field->GetValue();
        keys.Char(WXK_RETURN);
        PumpEvents(100);
    });
    AnswerMessageBoxes answers(wxID_OK);
    // After the reason, the prompt comes again with what was typed; Cancel leaves it.
    auto again = std::make_unique<testing_support::WhenShownTimer>([&] {
        if (!driver->Done() || answers.Messages().empty())
            return false;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxTextEntryDialog*>(w); d && d->IsModal()) {
                if (auto* field = testing_support::FindChild<wxTextCtrl>(d))
                    second = field->GetValue();
                d->EndModal(wxID_CANCEL);
                return true;
            }
        return false;
    });
    RealClick(page->FindWindow(kfReport::kSendId));
    PumpEvents(100);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(first, "joe:pw@host/");
    EXPECT_TRUE(again->Done());
    EXPECT_EQ(second, "joe:pw@host/");
    ASSERT_EQ(answers.Messages().size(), 1u);
    EXPECT_TRUE(answers.Messages()[0].Contains("names no file")) << answers.Messages()[0];
    EXPECT_EQ(Status(), "");
}

// The Stored Reports page says "ran" only of a run whose outputs were all made, and names a
// stored report as deleted once it is gone.
TEST_F(SendPrompt, StoredReportsSayHowTheirRunEndedAndWhenTheyAreGone)
{
    const FtpServer ftp = FtpServer::FromEnvironment();
    kcDatabase& db = tdb.db();
    const char* const t = tables::kReportTriggers;
    const unsigned trigger = db.NewRow(t);
    db.SetUnsigned(t, "reportId", trigger, report);
    db.SetField(t, "name", trigger, "'upload'");
    db.SetField(t, "outputStyle", trigger, "3");
    db.SetField(t, "textOnly", trigger, "1");
    db.SetField(t, "path", trigger, "'nodir/x.txt'");
    db.SetField(t, "server", trigger, db.Quote(wxString::Format("%s:%u", ftp.host, ftp.port)));
    db.SetField(t, "username", trigger, db.Quote(ftp.user));
    db.SetField(t, "password", trigger, db.Quote(ftp.password));
    const unsigned stored = krTarget::CreateStoredReport(&db);
    db.SetField(tables::kStoredReports, "name", stored, "'Nightly'");
    db.SetField(tables::kStoredReports, "trigger", stored, "'upload'");
    ASSERT_TRUE(testing_support::Written(db));

    frame->GetNotebook()->SetSelection(0);
    PumpEvents(100);
    auto* list = testing_support::FindChild<krTarget>(frame->GetNotebook()->GetPage(0));
    ASSERT_NE(list, nullptr);
    list->FillList();
    list->Select(0);
    list->UpdateButtons();
    PumpEvents(50);
    {
        AnswerMessageBoxes answers(wxID_NO);
        RealClick(list->GetButton(krTarget::kRunId));
        EXPECT_TRUE(AllOf(answers.Messages()).Contains("550")) << AllOf(answers.Messages());
    }
    EXPECT_EQ(Status(), "Stored report \"Nightly\" did not run to the end");

    {
        AnswerMessageBoxes answers(wxID_YES);
        RealClick(list->GetButton(krTarget::kDeleteId));
    }
    EXPECT_EQ(db.QueryValue(wxString::Format("select count(*) from %s", tables::kStoredReports)),
              "0");
    EXPECT_EQ(Status(), "Stored report \"Nightly\" deleted");
}
