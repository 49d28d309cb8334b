// Sending reports to the private FTP server of the test script: the file arrives byte for
// byte, the server's refusals reach the user, the review step runs the editor, and the line
// is brought up and dropped only when this call dialled it.

#include "app/myConfig.h"
#include "report/tables.h"
#include "delivery/krDialUpManager.h"
#include "delivery/krFtpDestination.h"
#include "output/krOutputKind.h"
#include "engine/krRunner.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/xlsxRead.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <wx/filedlg.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>

using namespace engine_test;
using outputs_testing::ExpectMessage;
using outputs_testing::FtpServer;
using outputs_testing::ReadLocal;
using testing_support::DbTest;
using testing_support::LogRecorder;

namespace {
const char* const kReview = "Review Data";

class Send : public DbTest {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = testing_support::TestDir("send");
        tmp = dir + "/tmp";
        std::filesystem::create_directories(tmp);
        // Temporary files of the send go here, so the test can see that none is left.
        wxSetEnv("TMPDIR", tmp);
        testing_support::ResetSettings();
        remote = "send-" + name;
        tdb.Exec("create table textlines (id int primary key, a varchar(20), b varchar(20))");
        tdb.Exec(wxString::FromUTF8(
            "insert into textlines values (1,'\xC3\xA9\xC3\xA9n','x'),(2,NULL,'y\\\\z'),(3,'3','')"));
        report = reports.NewReport("Lines", 2, 1);
        reports.AddQuery(report, "Rows", "select a, b from textlines order by id", 1, 0, 0, 2, 1,
                         {{"valueSeparator", "'\\\\t'"}, {"recordSeparator", "'\\\\r\\\\n'"}});
    }
    void TearDown() override { wxUnsetEnv("TMPDIR"); }

    // The report as Save writes it locally.
    std::vector<char> LocalCopy(const std::string& name, bool textOnly, int page = 1)
    {
        krRunner local(nullptr, &db(), 0);
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(local.Save(report, path, textOnly, page));
        return ReadLocal(PageFilePath(path, page).ToStdString());
    }
    bool TemporaryFilesLeft() const { return !std::filesystem::is_empty(tmp); }
    bool SendTo(const wxString& path, bool textOnly, int page = 1, const wxString& password = "")
    {
        const krFtpDestination to{ftp.user,
                                  password.empty() ? ftp.password : password,
                                  wxString::Format("%s:%u", ftp.host, ftp.port),
                                  path,
                                  textOnly,
                                  true};
        return runner.Send(report, to, page);
    }

    FtpServer ftp = FtpServer::FromEnvironment();
    Reports reports{db()};
    krRunner runner{nullptr, &db(), 0};
    unsigned report = 0;
    std::string dir, tmp;
    wxString remote;
};

// A file dialog with this message, answered with `answer`.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    ExpectFileDialog(const wxString& message, int answer) : m_message(message), m_answer(answer)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().ToStdString(), m_message.ToStdString());
        return m_answer;
    }

private:
    wxString m_message;
    int m_answer;
};

// Records what the runner asked of the line.
class CountingLine : public krDialUpManager {
public:
    bool IsAlwaysOnline() const override { return alwaysOnline; }
    bool IsOnline() const override { return online; }
    bool Dial(const wxString&, const wxString&, const wxString&) override
    {
        ++dials;
        online = dials >= dialsNeeded;
        return online;
    }
    bool HangUp() override
    {
        ++hangUps;
        online = false;
        return true;
    }

    bool alwaysOnline = false;
    bool online = false;
    int dialsNeeded = 1;
    int dials = 0;
    int hangUps = 0;
};

class InstallLine {
public:
    explicit InstallLine(krDialUpManager* line) { krDialUpManager::Install(line); }
    ~InstallLine() { krDialUpManager::Install(nullptr); }
};
}  // namespace

TEST_F(Send, TextAndPicturesArriveByteForByte)
{
    bool sent = false;
    wxTEST_DIALOG(sent = SendTo(remote + ".txt", true), ExpectMessage(kReview, "", wxID_NO));
    EXPECT_TRUE(sent);
    EXPECT_EQ(ftp.Read(remote + ".txt"), LocalCopy("local.txt", true));
    EXPECT_FALSE(ftp.Read(remote + ".txt").empty());

    // A picture of each page; page 2 goes beside page 1 on the server too.
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        wxTEST_DIALOG(sent = SendTo(remote + ".jpg", false, page),
                      ExpectMessage(kReview, "", wxID_NO));
        EXPECT_TRUE(sent);
        const wxString onServer = PageFilePath(remote + ".jpg", page);
        EXPECT_EQ(ftp.Read(onServer), LocalCopy("local.jpg", false, page));
    }
    EXPECT_TRUE(ftp.Exists(remote + "-2.jpg"));
    EXPECT_FALSE(TemporaryFilesLeft());
}

TEST_F(Send, SpreadsheetsAndCsvArriveAsSavedUnderTheRemoteName)
{
    for (const char* extension : {".xlsx", ".CSV"}) {
        SCOPED_TRACE(extension);
        const wxString name = remote + extension;
        const krFtpDestination to = SplitConnectString("u:p@host/" + name);
        bool sent = false;
        wxTEST_DIALOG(sent = SendTo(to.remotePath, to.textOnly),
                      ExpectMessage(kReview, "", wxID_NO));
        EXPECT_TRUE(sent);
        EXPECT_FALSE(runner.HasMorePages());
        const std::vector<char> local = LocalCopy(std::string("local") + extension, false);
        EXPECT_FALSE(local.empty());
        // A workbook records when it was made: it is compared as a spreadsheet reads it.
        if (extension == std::string(".xlsx"))
            EXPECT_EQ(engine_test::ReadWorkbook(ftp.LocalPath(name)),
                      engine_test::ReadWorkbook(dir + "/local.xlsx"));
        else
            EXPECT_EQ(ftp.Read(name), local);
    }
    // A workbook starts as a zip file does; CSV holds the column names and the records,
    // separated by commas whatever the layout's separator.
    const std::vector<char> book = ftp.Read(remote + ".xlsx");
    EXPECT_EQ(std::string(book.begin(), book.begin() + std::min<size_t>(2, book.size())), "PK");
    const std::vector<char> csv = ftp.Read(remote + ".CSV");
    EXPECT_EQ(std::string(csv.begin(), csv.end()),
              wxString::FromUTF8("a,b\r\n\xC3\xA9\xC3\xA9n,x\r\n,y\\z\r\n3,\r\n").utf8_string());
    EXPECT_FALSE(TemporaryFilesLeft());
}

// The document's pages are saved as the page loop brings them; the review and the upload
// happen once, after the last page, and the document on the server holds every page.
TEST_F(Send, APdfDocumentIsSentOnceAfterItsLastPage)
{
    const unsigned paged = reports.NewReport("Paged", 2, 1);
    reports.AddQuery(paged, "Rows", "select a, b from textlines order by id", 1, 0, 0, 2, 1,
                     {{"RecordsPerPage", "1"}});
    const krFtpDestination to{
        ftp.user,        ftp.password, wxString::Format("%s:%u", ftp.host, ftp.port),
        remote + ".pdf", false,        true};
    int pages = 0;
    bool sent = false;
    wxTEST_DIALOG(sent = runner.ForEachPage([&](int page) {
        pages = page;
        EXPECT_FALSE(ftp.Exists(to.remotePath)) << "sent before page " << page;
        return runner.Send(paged, to, page);
    }),
                  ExpectMessage(kReview, "", wxID_NO));
    EXPECT_TRUE(sent);
    EXPECT_GE(pages, 3);
    EXPECT_FALSE(runner.OutputPending());
    EXPECT_EQ(testing_support::PdfPageCount(ftp.LocalPath(to.remotePath)), pages);
    EXPECT_FALSE(TemporaryFilesLeft());
}

// A refusal is the end of the send: the server's reply is shown, the call fails, and
// nothing is left on the server or here.
TEST_F(Send, ARefusedPathShowsTheServersReplyAndFailsTheSend)
{
    bool sent = true;
    wxTEST_DIALOG(sent = SendTo("no/such/folder/r.txt", true),
                  ExpectMessage(kReview, "", wxID_NO),
                  ExpectMessage("Transmit Error", "550", wxID_OK));
    EXPECT_FALSE(sent);
    EXPECT_FALSE(ftp.Exists("no"));
    EXPECT_FALSE(TemporaryFilesLeft());
}

// The reason and the question come in one error box (a log window of their own would take
// the keyboard from the question); nothing else is shown, and the password never.
TEST_F(Send, AFailedConnectionAsksToRetryWithTheReasonAndNoAbandonsTheSend)
{
    const char* const retry = "Would you like to try again?";
    const struct {
        const char* what;
        unsigned short port;
        const char* password;
        wxString reason;
    } cases[] = {
        {"a wrong password", ftp.port, "wrong", "530"},
        {"a port where nothing listens", outputs_testing::ClosedPort(), "",
         "No FTP server answers at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        bool sent = true;
        const auto errorBox = [&](int answer) {
            return testing_support::ExpectWith<wxMessageDialog>([&, answer](wxMessageDialog* d) {
                EXPECT_EQ(d->GetCaption(), "Connection Error");
                EXPECT_TRUE(d->GetMessage().Contains(c.reason)) << d->GetMessage();
                EXPECT_TRUE(d->GetMessage().EndsWith(retry)) << d->GetMessage();
                EXPECT_FALSE(d->GetMessage().Contains("wrong"));
                EXPECT_TRUE(d->GetMessageDialogStyle() & wxICON_ERROR);
                return answer;
            });
        };
        const krFtpDestination to{ftp.user,
                                  *c.password ? wxString(c.password) : ftp.password,
                                  wxString::Format("%s:%u", ftp.host, c.port),
                                  remote + ".txt",
                                  true,
                                  true};
        wxTEST_DIALOG(sent = runner.Send(report, to, 1), ExpectMessage(kReview, "", wxID_NO),
                      errorBox(wxID_YES), errorBox(wxID_NO));
        EXPECT_FALSE(sent);
        EXPECT_FALSE(ftp.Exists(remote + ".txt"));
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
        EXPECT_FALSE(TemporaryFilesLeft());
    }
}

TEST_F(Send, TheReviewRunsTheEditorOnTheFileAndWaitsForIt)
{
    // A stand-in editor in a folder with a blank in its name: it notes its arguments and
    // appends a line to the file, which must be in the upload.
    const std::string editorDir = dir + "/my editor";
    std::filesystem::create_directories(editorDir);
    const std::string editor = editorDir + "/edit it";
    const std::string argsFile = dir + "/args";
    std::ofstream(editor) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$#\" \"$@\" > '"
                          << argsFile
                          << "'\n"
                             "sleep 0.3\n"
                             "printf 'reviewed' >> \"$1\"\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    myConfig::Get()->WriteRoot("TextEditorPath", editor);

    bool sent = false;
    wxTEST_DIALOG(sent = SendTo(remote + ".txt", true),
                  ExpectMessage(kReview, "Report Generated, ready to send.\nWould you like",
                                wxID_YES),
                  ExpectMessage("Confirm Send",
                                "After reviewing the data, would you still like to send ?",
                                wxID_YES));
    EXPECT_TRUE(sent);
    std::vector<char> expected = LocalCopy("local.txt", true);
    for (char c : std::string("reviewed"))
        expected.push_back(c);
    EXPECT_EQ(ftp.Read(remote + ".txt"), expected);

    const std::vector<char> args = ReadLocal(argsFile);
    const std::string text(args.begin(), args.end());
    EXPECT_EQ(text.substr(0, 2), "1\n") << text;
    EXPECT_NE(text.find("/tmp/KAVOTransmit"), std::string::npos) << text;
    EXPECT_FALSE(TemporaryFilesLeft());
}

TEST_F(Send, WithoutAnEditorTheUserIsAskedToLocateOneOrGoesOn)
{
    // Cancel in "Not Found" goes straight on to the (missing) editor and the last question;
    // No there abandons the send.
    bool sent = true;
    wxTEST_DIALOG(sent = SendTo(remote + ".txt", true), ExpectMessage(kReview, "", wxID_YES),
                  ExpectMessage("Not Found", "Please locate the text editor program",
                                wxID_CANCEL),
                  ExpectMessage("Confirm Send", "", wxID_NO));
    EXPECT_FALSE(sent);
    EXPECT_FALSE(ftp.Exists(remote + ".txt"));
    EXPECT_FALSE(TemporaryFilesLeft());

    // OK offers a file selector; after a Cancel there the question comes again.
    wxTEST_DIALOG(sent = SendTo(remote + ".txt", true), ExpectMessage(kReview, "", wxID_YES),
                  ExpectMessage("Not Found", "", wxID_OK),
                  ExpectFileDialog("What program would you like to use to review the file ?",
                                   wxID_CANCEL),
                  ExpectMessage("Not Found", "", wxID_CANCEL),
                  ExpectMessage("Confirm Send", "", wxID_YES));
    EXPECT_TRUE(sent);
    EXPECT_EQ(ftp.Read(remote + ".txt"), LocalCopy("local.txt", true));
    EXPECT_FALSE(TemporaryFilesLeft());
}

TEST_F(Send, TheLineIsDialledWhenNeededAndDroppedOnlyIfThisSendDialledIt)
{
    {
        // The platform's own line: always online, never dialled, never dropped.
        EXPECT_TRUE(krDialUpManager::Get().IsAlwaysOnline());
    }
    {
        CountingLine line;
        line.alwaysOnline = true;
        InstallLine installed(&line);
        wxTEST_DIALOG(EXPECT_TRUE(SendTo(remote + "-a.txt", true)),
                      ExpectMessage(kReview, "", wxID_NO));
        EXPECT_EQ(line.dials, 0);
        EXPECT_EQ(line.hangUps, 0);
    }
    {
        CountingLine line;
        line.dialsNeeded = 2;
        InstallLine installed(&line);
        wxTEST_DIALOG(EXPECT_TRUE(SendTo(remote + "-b.txt", true)),
                      ExpectMessage(kReview, "", wxID_NO),
                      ExpectMessage("Can't Connect",
                                    "Unable to connect to the internet.  Abort Report ?",
                                    wxID_NO));
        EXPECT_EQ(line.dials, 2);
        EXPECT_EQ(line.hangUps, 1);
        EXPECT_TRUE(ftp.Exists(remote + "-b.txt"));
    }
    {
        CountingLine line;
        line.online = true;
        InstallLine installed(&line);
        wxTEST_DIALOG(EXPECT_TRUE(SendTo(remote + "-c.txt", true)),
                      ExpectMessage(kReview, "", wxID_NO));
        EXPECT_EQ(line.dials, 0);
        EXPECT_EQ(line.hangUps, 0) << "a line that was up before stays up";
    }
    {
        CountingLine line;
        line.dialsNeeded = 100;
        InstallLine installed(&line);
        bool sent = true;
        wxTEST_DIALOG(sent = SendTo(remote + "-d.txt", true), ExpectMessage(kReview, "", wxID_NO),
                      ExpectMessage("Can't Connect", "", wxID_YES));
        EXPECT_FALSE(sent);
        EXPECT_FALSE(ftp.Exists(remote + "-d.txt"));
        EXPECT_FALSE(TemporaryFilesLeft());
    }
}

TEST_F(Send, AnFtpTriggerSendsWithItsOwnColumns)
{
    const char* t = tables::kReportTriggers;
    const unsigned id = db().NewRow(t);
    db().SetUnsigned(t, "reportId", id, report);
    db().SetField(t, "name", id, "'upload'");
    db().SetField(t, "outputStyle", id, "3");
    db().SetField(t, "textOnly", id, "1");
    db().SetField(t, "passive", id, "NULL");
    db().SetField(t, "path", id, db().Quote(remote + ".txt"));
    db().SetField(t, "server", id, db().Quote(wxString::Format("%s:%u", ftp.host, ftp.port)));
    db().SetField(t, "username", id, db().Quote(ftp.user));
    db().SetField(t, "password", id, db().Quote(ftp.password));
    const size_t logStart = ftp.LogSize();
    bool ran = false;
    wxTEST_DIALOG(ran = runner.RunTrigger(0, "upload", nullptr),
                  ExpectMessage(kReview, "", wxID_NO));
    EXPECT_TRUE(ran);
    EXPECT_EQ(ftp.Read(remote + ".txt"), LocalCopy("local.txt", true));
    // Passive mode off: the server connected back to us.
    EXPECT_NE(ftp.LogSince(logStart).find("<- PORT"), std::string::npos);

    // A path the server refuses is a trigger run that did not output its report.
    db().SetField(t, "path", id, "'no/such/folder/r.txt'");
    wxTEST_DIALOG(ran = runner.RunTrigger(0, "upload", nullptr),
                  ExpectMessage(kReview, "", wxID_NO),
                  ExpectMessage("Transmit Error", "550", wxID_OK));
    EXPECT_FALSE(ran);
}
