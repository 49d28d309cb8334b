// Secure transfers and e-mail against the private servers of the test script
// (scripts/servers.d/ftps.sh, sshd.sh, smtp.sh): what arrives is checked byte for byte, and
// certificates, host keys, passwords and recipients the servers or the client refuse are
// refused with a message that says why.

#include "app/myConfig.h"
#include "report/tables.h"
#include "delivery/krCurl.h"
#include "delivery/krFtpDestination.h"
#include "engine/krRunner.h"
#include "delivery/krMail.h"
#include "engine/storedReport.h"
#include "delivery/krUpload.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"
#include "tests/support/ownServer.h"
#include "tests/support/pdf.h"
#include "tests/support/runHost.h"

#include <wx/utils.h>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using namespace engine_test;
using outputs_testing::ReadLocal;
using outputs_testing::SomeBytes;
using testing_support::DbTest;

namespace fs = std::filesystem;

namespace {
// A missing variable is recorded as a failure without stopping the test, since a fatal assertion
// cannot be used in a function that returns a value. The caller goes on with an empty string.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) {
        ADD_FAILURE() << name
                      << " is not set: run the tests with scripts/test, which starts "
                         "the private servers";
        return std::string();
    }
    return value;
}

// Returns the log's text from byte `offset` to its end. Callers take the offset with FileSize just
// before they connect, so that commands from earlier sessions are not searched.
std::string LogSize(const std::string& log, size_t& offset)
{
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t FileSize(const std::string& path)
{
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    // A file that does not exist counts as 0 bytes, so a log not yet written is later read from
    // its start.
    return ec ? 0 : static_cast<size_t>(n);
}

// A fresh settings file with the private CA file set (or none).
void Settings(const std::string& caFile)
{
    testing_support::ResetSettings();
    // When no file is given the CA key stays unset after the reset. The tests that expect a
    // certificate to be refused depend on that.
    if (!caFile.empty())
        myConfig::Get()->WriteRoot(kTlsCaFileKey, caFile);
    else
        myConfig::Get();
}

// Where the FTPS test server is and how to log in. The fields are read from the environment when
// the object is made, so a test that builds one fails with the name of each variable that is not
// set.
struct FtpsServer {
    std::string port = Env("VEXA_FTPS_PORT");
    wxString user = Env("VEXA_FTPS_USER");
    wxString password = Env("VEXA_FTPS_PASSWORD");
    std::string root = Env("VEXA_FTPS_ROOT");
    std::string ca = Env("VEXA_FTPS_CA");
    std::string log = Env("VEXA_FTPS_LOG");
    wxString Server() const { return "ftps://127.0.0.1:" + port; }
};

// The SSH test server and its account. `knownHost` is a known_hosts line: a host pattern, a blank,
// then the key. Tests cut it at the first blank to put the same key under another host or port.
struct SshServer {
    std::string port = Env("VEXA_SSH_PORT");
    wxString user = Env("VEXA_SSH_USER");
    std::string key = Env("VEXA_SSH_KEY");
    std::string knownHost = Env("VEXA_SSH_KNOWN_HOST");
    std::string otherKnownHost = Env("VEXA_SSH_OTHER_KNOWN_HOST");
    std::string root = Env("VEXA_SSH_ROOT");
    wxString Server() const { return "sftp://127.0.0.1:" + port; }

    // The test home's ~/.ssh: the account's key when `withKey`, and known_hosts holding
    // `knownHosts` (no file when empty).
    void Home(bool withKey, const std::string& knownHosts) const
    {
        // The folder is emptied first, so neither a key nor a known_hosts file from an earlier
        // case can let a login through. The calling test must do this before it connects.
        const fs::path ssh = fs::path(testing_support::TestHome()) / ".ssh";
        fs::remove_all(ssh);
        fs::create_directories(ssh);
        if (withKey) {
            fs::copy_file(key, ssh / "id_ecdsa");
            // Sets the mode to 0600 whatever the copied file had, as SSH clients expect of a
            // private key.
            fs::permissions(ssh / "id_ecdsa", fs::perms::owner_read | fs::perms::owner_write);
        }
        if (!knownHosts.empty())
            std::ofstream(ssh / "known_hosts") << knownHosts << "\n";
    }
};

// The mail server, which listens on two ports and leaves each received message in the folder
// `mail` as a summary ending in .txt, with the message beside it.
struct SmtpServer {
    std::string port = Env("VEXA_SMTP_PORT");
    std::string tlsPort = Env("VEXA_SMTPS_PORT");
    wxString user = Env("VEXA_SMTP_USER");
    wxString password = Env("VEXA_SMTP_PASSWORD");
    std::string ca = Env("VEXA_SMTP_CA");
    std::string mail = Env("VEXA_SMTP_MAIL");

    krMailServer Settings(krMailServer::Security security) const
    {
        krMailServer s;
        s.host = "127.0.0.1";
        // Only kTls uses the port that speaks TLS from the first byte; other modes use the plain
        // port, where STARTTLS is negotiated. The text must be a number, as std::stoul throws
        // otherwise.
        s.port = static_cast<unsigned short>(
            std::stoul(security == krMailServer::Security::kTls ? tlsPort : port));
        s.user = user;
        s.password = password;
        s.security = security;
        s.sender = "reports@vexa.example";
        return s;
    }
    // The received messages' summaries, in arrival order.
    std::vector<std::string> Summaries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mail))
            if (entry.path().extension() == ".txt")
                names.push_back(entry.path().string());
        // A directory is listed in no particular order. Sorting by name is what puts the newest
        // message last, where OneMessage looks for it.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// One received message as the server's own MIME parser read it.
struct Received {
    std::string from, subject;
    std::vector<std::string> to;
    struct Attachment {
        std::string name, type;
        std::vector<char> bytes;
    };
    std::vector<Attachment> attachments;

    // Reads a summary made of "key: value" lines. A `to` or `attachment` line may occur more than
    // once and is appended, while a repeated `from` or `subject` replaces the one before. Other
    // keys are ignored.
    static Received Read(const SmtpServer& server, const std::string& summary)
    {
        Received r;
        std::ifstream in(summary);
        std::string line;
        while (std::getline(in, line)) {
            const size_t colon = line.find(": ");
            const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
            if (key == "from")
                r.from = value;
            else if (key == "to")
                r.to.push_back(value);
            else if (key == "subject")
                r.subject = value;
            else if (key == "attachment") {
                // The value is name, type and file name, separated by tabs. For "r.txt",
                // "text/plain" and a file, t1 is 5 and t2 is 16, so the type is the 10 characters
                // from 6 on. The bytes are then read from that file in the mail folder.
                const size_t t1 = value.find('\t'), t2 = value.find('\t', t1 + 1);
                r.attachments.push_back({value.substr(0, t1), value.substr(t1 + 1, t2 - t1 - 1),
                                         ReadLocal(server.mail + "/" + value.substr(t2 + 1))});
            }
        }
        return r;
    }
};

// The one message that `send` made the server receive; fails the test otherwise.
template <class Send>
Received OneMessage(const SmtpServer& server, Send send)
{
    // Messages are counted before and after, with no waiting, so the server must have written the
    // summary by the time `send` returns.
    const size_t before = server.Summaries().size();
    send();
    const std::vector<std::string> after = server.Summaries();
    EXPECT_EQ(after.size(), before + 1);
    // The empty result has no attachments, so a caller that asserts one attachment stops there
    // instead of reading a message that belongs to another send.
    if (after.size() != before + 1)
        return Received();
    return Received::Read(server, after.back());
}
}  // namespace

TEST(Ftps, BytesArriveOverTlsAlwaysPassive)
{
    const FtpsServer s;
    Settings(s.ca);
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        // 2 MiB and 5 bytes, so the last block is a short one and a lost tail would show in the
        // comparison.
        const std::vector<char> bytes = SomeBytes(2 * 1024 * 1024 + 5);
        const std::string name = passive ? "tls-passive.bin" : "tls-active.bin";
        size_t offset = FileSize(s.log);
        auto up = MakeUpload(s.Server(), s.user, s.password, passive, krCurl::kTimeoutSeconds);
        ASSERT_TRUE(up->Connect()) << up->LastReply();
        // ASSERT on the connection and EXPECT on the upload: without a connection the rest of this
        // test means nothing, while a failed upload still leaves a log worth printing.
        EXPECT_EQ(up->Upload(name, bytes), krUpload::Result::kSent) << up->LastReply();
        up->Close();
        EXPECT_EQ(ReadLocal(s.root + "/" + name), bytes);
        const std::string commands = LogSize(s.log, offset);
        // Explicit TLS on the FTP port, the data channel protected as well, binary.
        EXPECT_NE(commands.find("<- AUTH TLS"), std::string::npos) << commands;
        EXPECT_NE(commands.find("<- PROT P"), std::string::npos) << commands;
        EXPECT_NE(commands.find("<- TYPE I"), std::string::npos) << commands;
        // The passive flag is for plain FTP: over TLS the data connection is always passive.
        EXPECT_EQ(commands.find("<- EPRT"), std::string::npos) << commands;
        // PORT and EPRT are the commands with which a client asks for an active data connection,
        // and EPSV asks for a passive one. Both values of `passive` must give the same picture.
        EXPECT_EQ(commands.find("<- PORT"), std::string::npos) << commands;
        EXPECT_NE(commands.find("<- EPSV"), std::string::npos) << commands;
    }
    // A file in a folder, and an empty file.
    fs::create_directories(s.root + "/inbox");
    // One connection carries both uploads. The second has no bytes at all and must still create
    // the file.
    auto up = MakeUpload(s.Server(), s.user, s.password, true, krCurl::kTimeoutSeconds);
    ASSERT_TRUE(up->Connect()) << up->LastReply();
    EXPECT_EQ(up->Upload("inbox/r.txt", {'o', 'k'}), krUpload::Result::kSent) << up->LastReply();
    EXPECT_EQ(up->Upload("empty.txt", {}), krUpload::Result::kSent) << up->LastReply();
    EXPECT_EQ(ReadLocal(s.root + "/inbox/r.txt"), (std::vector<char>{'o', 'k'}));
    EXPECT_TRUE(fs::exists(s.root + "/empty.txt") && fs::is_empty(s.root + "/empty.txt"));
}

TEST(Ftps, UntrustedCertificatesAreRefusedBeforeTheLogin)
{
    const FtpsServer s;
    // Neither row gives the client the CA that signed this server's certificate: one leaves the
    // key unset, the other names the mail server's CA.
    const struct {
        const char* what;
        std::string caFile;
    } cases[] = {
        {"the system's store only", ""},
        {"the CA file of another server", Env("VEXA_SMTP_CA")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.caFile);
        size_t offset = FileSize(s.log);
        auto up = MakeUpload(s.Server(), s.user, s.password, true, krCurl::kTimeoutSeconds);
        EXPECT_FALSE(up->Connect());
        EXPECT_TRUE(up->LastReply().Contains("certificate")) << up->LastReply();
        // An upload after the failed Connect must be refused as well, and must not open a
        // connection of its own that skips the check.
        EXPECT_EQ(up->Upload("untrusted.txt", {'x'}), krUpload::Result::kRefused);
        EXPECT_FALSE(fs::exists(s.root + "/untrusted.txt"));
        // Neither the user name nor the password went out.
        const std::string commands = LogSize(s.log, offset);
        // USER comes before PASS in an FTP login, so a log without USER shows that the login never
        // began.
        EXPECT_EQ(commands.find("<- USER"), std::string::npos) << commands;
    }
}

TEST(Ftps, WrongPasswordAndRefusedPathCarryTheServersReply)
{
    const FtpsServer s;
    Settings(s.ca);
    {
        // The block ends this uploader, and with it the failed login, before the next one
        // connects.
        auto up = MakeUpload(s.Server(), s.user, "wrong", true, krCurl::kTimeoutSeconds);
        EXPECT_FALSE(up->Connect());
        EXPECT_TRUE(up->LastReply().StartsWith("530")) << up->LastReply();
        // The reply is shown to users, so it must not repeat the password that was tried, here the
        // word "wrong".
        EXPECT_FALSE(up->LastReply().Contains("wrong"));
    }
    auto up = MakeUpload(s.Server(), s.user, s.password, true, krCurl::kTimeoutSeconds);
    ASSERT_TRUE(up->Connect()) << up->LastReply();
    // Missing folders are not created on the way: the server answers 550 and the upload counts as
    // refused.
    EXPECT_EQ(up->Upload("no/such/folder/r.txt", {'x'}), krUpload::Result::kRefused);
    EXPECT_TRUE(up->LastReply().StartsWith("550")) << up->LastReply();
    // A refused path must not spoil the connection: the next upload on the same object goes
    // through.
    EXPECT_EQ(up->Upload("after-refusal.txt", {'y'}), krUpload::Result::kSent) << up->LastReply();
}

TEST(Sftp, TheUsersKeyLogsInAndTheBytesArrive)
{
    const SshServer s;
    Settings("");
    // Gives the client both halves it needs: the account's key to log in with and the server's key
    // to recognise the host by.
    s.Home(true, s.knownHost);
    const std::vector<char> bytes = SomeBytes(1024 * 1024 + 3);
    fs::create_directories(s.root + "/inbox");
    auto up = MakeUpload(s.Server(), s.user, "", true, krCurl::kTimeoutSeconds);
    ASSERT_TRUE(up->Connect()) << up->LastReply();
    EXPECT_EQ(up->Upload("key.bin", bytes), krUpload::Result::kSent) << up->LastReply();
    EXPECT_EQ(up->Upload("inbox/r.txt", {'o', 'k'}), krUpload::Result::kSent) << up->LastReply();
    // As over FTPS, a missing folder is a refusal and not a broken transfer. SFTP has no reply
    // number to compare, so the next line asks only for some text.
    EXPECT_EQ(up->Upload("no/such/folder/r.txt", {'x'}), krUpload::Result::kRefused);
    EXPECT_FALSE(up->LastReply().empty());
    up->Close();
    // A path without a leading "/" is taken from where the login starts, as over FTP.
    EXPECT_EQ(ReadLocal(s.root + "/key.bin"), bytes);
    EXPECT_EQ(ReadLocal(s.root + "/inbox/r.txt"), (std::vector<char>{'o', 'k'}));
}

TEST(Sftp, UnknownOrChangedHostKeysAndBadLoginsAreRefused)
{
    const SshServer s;
    Settings("");
    // Each row sets up ~/.ssh and the password, and names the text the refusal must hold. The two
    // rows that cut `knownHost` keep the right key but put it under port 1 or under the bare host,
    // so the entry does not match the port in use. An entry that matches with another key is the
    // different case "has changed".
    const struct {
        const char* what;
        bool withKey;
        std::string knownHosts;
        const char* password;
        const char* message;
    } cases[] = {
        {"no known_hosts", true, "", "", "is not known: its host key is not in"},
        {"another server's key", true,
         "[127.0.0.1]:1 " + s.knownHost.substr(s.knownHost.find(' ') + 1), "", "is not known"},
        {"a changed key", true, s.otherKnownHost, "", "has changed"},
        // ssh's rule: "host" alone is the server on port 22, never one on another port.
        {"the key under the host alone", true,
         "127.0.0.1 " + s.knownHost.substr(s.knownHost.find(' ') + 1), "", "is not known"},
        {"a wrong password", true, s.knownHost, "wrong-password", ""},
        {"no key and no password", false, s.knownHost, "", "No password and no SSH key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.Home(c.withKey, c.knownHosts);
        // Removes a file an earlier run may have left, so that the check at the end speaks of this
        // upload alone.
        fs::remove(s.root + "/refused.txt");
        auto up = MakeUpload(s.Server(), s.user, c.password, true, krCurl::kTimeoutSeconds);
        EXPECT_FALSE(up->Connect());
        EXPECT_TRUE(up->LastReply().Contains(c.message)) << up->LastReply();
        // Asked apart from the expected text, so that each refusal has to carry some reason.
        EXPECT_FALSE(up->LastReply().empty());
        EXPECT_FALSE(up->LastReply().Contains("wrong-password"));
        // Without a connection the upload may count as refused or as failed. What matters is that
        // it is not reported as sent.
        EXPECT_NE(up->Upload("refused.txt", {'x'}), krUpload::Result::kSent);
        EXPECT_FALSE(fs::exists(s.root + "/refused.txt"));
    }
}

// Gives each test a database with a three-row table, a report over it and the mail server's data.
// The report's title has umlauts because it becomes the mail's subject. Tests add triggers to
// `report`, run them through krRunner and compare what arrives with a local copy.
class Delivery : public DbTest {
protected:
    void SetUp() override
    {
        dir = testing_support::TestDir("delivery");
        tdb.Exec("create table mailrows (id int primary key, a varchar(20), b varchar(20))");
        // The rows bring in accented letters, a NULL and an empty string, so an output that mixes
        // these up differs from its local copy.
        tdb.Exec(wxString::FromUTF8(
            "insert into mailrows values (1,'\xC3\xA9t\xC3\xA9','x'),(2,NULL,'y'),(3,'3','')"));
        report = reports.NewReport(wxString::FromUTF8("Ums\xC3\xA4tze M\xC3\xA4rz"), 2, 1);
        reports.AddQuery(report, "Rows", "select a, b from mailrows order by id", 1, 0, 0, 2, 1,
                         {{"valueSeparator", "'\\\\t'"}, {"recordSeparator", "'\\\\r\\\\n'"}});
    }
    // Saves the report to a file in the test's folder and returns its bytes, which are the measure
    // for what a server receives. A failed save does not stop the test, so callers assert that the
    // result is not empty.
    std::vector<char> LocalCopy(const std::string& name, bool textOnly)
    {
        krRunner local(nullptr, &db(), 0);
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(local.Save(report, path, textOnly, 1));
        return ReadLocal(path);
    }
    // Adds a trigger for the current `report` and returns its row. Column values are SQL text, so
    // strings must bring their own quotes, as in "'lines.pdf'", while a number such as "4" stands
    // bare. The name is quoted here.
    unsigned AddTrigger(const wxString& name, const std::map<const char*, wxString>& columns)
    {
        const char* const t = tables::kReportTriggers;
        const unsigned id = db().NewRow(t);
        db().SetUnsigned(t, "reportId", id, report);
        db().SetField(t, "name", id, db().Quote(name));
        for (const auto& [column, value] : columns)
            db().SetField(t, column, id, value);
        EXPECT_TRUE(testing_support::Written(db()));
        return id;
    }
    void UseMailServer(krMailServer::Security security)
    {
        // Settings resets the store, so it must come before the mail server is written; the other
        // way round the entry would be lost.
        Settings(smtp.ca);
        ASSERT_TRUE(WriteMailServer(*myConfig::Get(), smtp.Settings(security)));
    }

    Reports reports{db()};
    unsigned report = 0;
    std::string dir;
    // Built with the fixture, so each Delivery test needs the mail server's variables, even one
    // that only uploads.
    SmtpServer smtp;
};

TEST_F(Delivery, SendOverSftpAndFtpsKeepsTheRouteAndTheBytes)
{
    const SshServer ssh;
    const FtpsServer ftps;
    Settings(ftps.ca);
    ssh.Home(true, ssh.knownHost);
    const std::vector<char> local = LocalCopy("local.txt", true);
    ASSERT_FALSE(local.empty());
    testing_support::ScriptedHost host;
    // One yes for each of the three Send calls in this test.
    host.confirmSends = {true, true, true};
    krRunner runner(nullptr, &db(), 0);
    EXPECT_TRUE(runner.Send(report, {ssh.user, "", ssh.Server(), "sent.txt", true, true}, 1));
    EXPECT_EQ(ReadLocal(ssh.root + "/sent.txt"), local);
    EXPECT_TRUE(runner.Send(report,
                            {ftps.user, ftps.password, ftps.Server(), "sent.txt", true, true},
                            1));
    EXPECT_EQ(ReadLocal(ftps.root + "/sent.txt"), local);
    // Checked before the changed host key below, so that an error reported there cannot be
    // mistaken for one from the two good sends.
    EXPECT_TRUE(host.errors.empty());

    // A refused host key is the connection error the user is asked about, with its reason.
    ssh.Home(true, ssh.otherKnownHost);
    EXPECT_FALSE(runner.Send(report, {ssh.user, "", ssh.Server(), "changed.txt", true, true}, 1));
    // A failed connection reaches the host as a question whether to try again. The reason is
    // therefore looked up in retryReasons and not in errors.
    EXPECT_EQ(host.asked.retries, 1);
    ASSERT_EQ(host.retryReasons.size(), 1u);
    EXPECT_TRUE(host.retryReasons[0].Contains("has changed")) << host.retryReasons[0];
    EXPECT_FALSE(fs::exists(ssh.root + "/changed.txt"));
}

TEST_F(Delivery, MailArrivesWithTheAttachmentByteForByte)
{
    Settings(smtp.ca);
    krMail mail;
    mail.subject = wxString::FromUTF8("Ums\xC3\xA4tze M\xC3\xA4rz");
    mail.to = {"ann@example.org", "bob@example.org"};
    mail.attachmentName = "bytes.pdf";
    // 307201 bytes leave a remainder of 1 when divided by 3, so a base64 encoding of them has to
    // end in padding.
    mail.attachment = SomeBytes(300 * 1024 + 1);
    for (auto security : {krMailServer::Security::kStartTls, krMailServer::Security::kTls}) {
        SCOPED_TRACE(security == krMailServer::Security::kTls ? "TLS" : "STARTTLS");
        wxString error;
        const Received r = OneMessage(smtp, [&] {
            EXPECT_TRUE(SendMail(smtp.Settings(security), mail, error)) << error;
        });
        // The sender comes from the server settings and not from the account that logs in.
        EXPECT_EQ(r.from, "reports@vexa.example");
        EXPECT_EQ(r.to, (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
        EXPECT_EQ(r.subject, "Ums\xC3\xA4tze M\xC3\xA4rz");
        ASSERT_EQ(r.attachments.size(), 1u);
        EXPECT_EQ(r.attachments[0].name, "bytes.pdf");
        // The mail names no type, so application/pdf has to be derived from the attachment's name.
        EXPECT_EQ(r.attachments[0].type, "application/pdf");
        EXPECT_EQ(r.attachments[0].bytes, mail.attachment);
    }
}

// The received message as Python's email package reads it (tests/delivery/mailRead.py).
std::string ParsedMessage(const std::string& summary)
{
    // The message lies beside its summary under the same name: the last four characters, ".txt",
    // are replaced by ".eml".
    const std::string eml = summary.substr(0, summary.size() - 4) + ".eml";
    int status = -1;
    // The script's error output is captured as well, so a Python failure appears in the test's
    // message.
    const std::string out = testing_support::CommandOutput(
        "/usr/bin/python3 " +
            testing_support::ShellQuoted(std::string(VEXA_SOURCE_DIR) +
                                         "/tests/delivery/mailRead.py") +
            " " + testing_support::ShellQuoted(eml) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

TEST_F(Delivery, NamesSubjectsAndRecipientsArriveAsSentInFoldedHeaders)
{
    Settings(smtp.ca);
    // 255 CJK characters: 765 bytes of UTF-8, far past one header line.
    std::string cjk;
    for (int i = 0; i < 255; ++i)
        cjk += i % 2 ? "\xE5\xA0\xB1" : "\xE5\x91\x8A";
    std::string longName;
    // Forty times 9 bytes and the 7 of the ending make 367 bytes, so the attachment's name does
    // not fit one header line either.
    for (int i = 0; i < 40; ++i)
        longName += "Ums\xC3\xA4tze ";
    longName += "\xE5\xA0\xB1.pdf";
    // Two hundred recipients make a To header that must be folded many times. `manyTo` is built in
    // the same loop, so it lists them in the order they are sent.
    std::vector<krMailbox> many;
    std::string manyTo;
    for (int i = 0; i < 200; ++i) {
        const std::string a = "r" + std::to_string(i) + "@example.org";
        many.push_back(krMailbox(wxString::FromUTF8("Empf\xC3\xA4nger " + std::to_string(i)), a));
        manyTo += "to: Empf\xC3\xA4nger " + std::to_string(i) + "\t" + a + "\n";
    }
    // The last row holds text that would change its meaning if it were copied into a header as it
    // stands: a subject that begins like an encoded word, and a name whose quote could close the
    // parameter and start another. Both must come back as the plain text they are.
    const struct {
        const char* what;
        std::string subject, name;
        std::vector<krMailbox> to;
        std::string parsedTo;  // as the reader lists them
    } cases[] = {
        {"a long CJK subject and display names",
         cjk,
         "Ums\xC3\xA4tze M\xC3\xA4rz \xE5\xA0\xB1.pdf",
         {krMailbox("Doe, Ann", "ann@example.org"),
          krMailbox(wxString::FromUTF8("\xC3\x89lise \"E\" M\xC3\xBCller"), "elise@example.org"),
          krMailbox("bob@example.org")},
         "to: Doe, Ann\tann@example.org\nto: \xC3\x89lise \"E\" M\xC3\xBCller\telise@example.org\n"
         "to: \tbob@example.org\n"},
        {"200 recipients and a long name", "Sales", longName, many, manyTo},
        {"a name that looks like a header",
         "=?UTF-8?B?eA==?= plain",
         "x\"; filename=evil.exe",
         {krMailbox("ann@example.org")},
         "to: \tann@example.org\n"},
    };
    krMail mail;
    mail.attachment = SomeBytes(70 * 1024 + 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mail.subject = wxString::FromUTF8(c.subject);
        mail.attachmentName = wxString::FromUTF8(c.name);
        mail.to = c.to;
        wxString error;
        // Taken before the send, this count is also the index of the new message: with 5 summaries
        // present, the sixth is number 5.
        const size_t before = smtp.Summaries().size();
        const Received r = OneMessage(smtp, [&] {
            EXPECT_TRUE(SendMail(smtp.Settings(krMailServer::Security::kStartTls), mail, error))
                << error;
        });
        // Also guards the index used further down: if no message came, OneMessage returns none and
        // the test ends here.
        ASSERT_EQ(r.attachments.size(), 1u);
        EXPECT_EQ(r.subject, c.subject);
        EXPECT_EQ(r.to.size(), c.to.size());
        EXPECT_EQ(r.attachments[0].name, c.name);
        EXPECT_EQ(r.attachments[0].bytes, mail.attachment);
        // A second reader besides the server's own parser. It reports defects, headers and parts,
        // so a header that only one parser forgives still fails.
        const std::string parsed = ParsedMessage(smtp.Summaries()[before]);
        // Exactly the parts sent, with every header a reader needs and no other.
        const std::string expected =
            "defects: 0\nheader: From\nheader: To\nheader: Subject\nheader: Date\n"
            "header: MIME-Version\nheader: Content-Type\nsubject: " +
            c.subject + "\n" + c.parsedTo + "part: text/plain\t-\t" +
            std::to_string(
                std::string("The report \"" + c.subject + "\" is attached.\r\n").size()) +
            "\npart: application/" +
            (c.name.size() > 4 && c.name.substr(c.name.size() - 4) == ".pdf" ? "pdf"
                                                                             : "octet-stream") +
            "\t" + c.name + "\t" + std::to_string(mail.attachment.size()) + "\n";
        // The first line is the longest line length, checked separately below, so it is cut off
        // here. The text part's size is counted in bytes with its line end: for the subject
        // "Sales" the sentence has 31 bytes and CRLF makes 33. Only a name ending in .pdf is
        // expected as application/pdf, so "evil.exe" arrives as application/octet-stream.
        EXPECT_EQ(parsed.substr(parsed.find('\n') + 1), expected);
        // atoi stops at the line's end, so "longest: 76" followed by more lines gives 76.
        const int longest = std::atoi(parsed.substr(std::string("longest: ").size()).c_str());
        // 78 characters without the line end is the length the mail standard recommends as a
        // limit.
        EXPECT_LE(longest, 78) << parsed.substr(0, parsed.find('\n'));
    }

    // A line break in the name would end the header it stands in: nothing is sent.
    const struct {
        const char* name;
        const char* subject;
    } hostile[] = {
        {"nl.txt\r\nBcc: evil@example.org", "x"},
        {"nl.txt\nBcc: evil@example.org", "x"},
        {"tab\x01.txt", "x"},
    };
    // The loop above left its last recipients in `mail`. From here on one known address is used,
    // so that a second one could only come from the injected text.
    mail.to = {krMailbox("ann@example.org")};
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.name);
        mail.attachmentName = h.name;
        mail.subject = h.subject;
        const size_t before = smtp.Summaries().size();
        wxString error;
        EXPECT_FALSE(SendMail(smtp.Settings(krMailServer::Security::kStartTls), mail, error));
        EXPECT_TRUE(error.Contains("holds a control character")) << error;
        // An error alone would not do: the count shows that the server was not given a message
        // before the name was refused.
        EXPECT_EQ(smtp.Summaries().size(), before);
    }
    // A subject's line break is a space: it cannot start a header either.
    mail.attachmentName = "r.txt";
    mail.subject = "Sales\r\nBcc: evil@example.org";
    wxString error;
    const size_t before = smtp.Summaries().size();
    const Received r = OneMessage(smtp, [&] {
        EXPECT_TRUE(SendMail(smtp.Settings(krMailServer::Security::kStartTls), mail, error))
            << error;
    });
    // CR and LF each become a blank, hence the two blanks between "Sales" and "Bcc:".
    EXPECT_EQ(r.subject, "Sales  Bcc: evil@example.org");
    EXPECT_EQ(r.to, (std::vector<std::string>{"ann@example.org"}));
    // The server's summary shows the recipients, but a Bcc header could stand in the message
    // without adding one. The parsed headers rule that out too.
    EXPECT_EQ(ParsedMessage(smtp.Summaries()[before]).find("header: Bcc"), std::string::npos);
}

TEST_F(Delivery, RefusalsFailWithTheReasonAndNeverShowThePassword)
{
    krMail mail;
    mail.subject = "Refused";
    mail.attachmentName = "r.txt";
    mail.attachment = {'x'};
    // Each row breaks one thing and leaves the rest right, so the message can only come from that
    // cause. The first row also has a good recipient, who must get nothing when the other is
    // refused.
    const struct {
        const char* what;
        std::string caFile;
        std::vector<krMailbox> to;
        const char* password;  // empty: the right one
        const char* message;
    } cases[] = {
        {"a refused recipient",
         smtp.ca,
         {"ann@example.org", "refused@example.org"},
         "",
         "550 5.1.1 <refused@example.org>: Recipient address rejected"},
        {"a wrong password", smtp.ca, {"ann@example.org"}, "wrong-password", "535"},
        {"an untrusted certificate", "", {"ann@example.org"}, "", "certificate"},
        {"no recipient", smtp.ca, {}, "", "no recipient"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.caFile);
        mail.to = c.to;
        krMailServer server = smtp.Settings(krMailServer::Security::kStartTls);
        // Replaces the right password only in the row that names another one.
        if (*c.password)
            server.password = c.password;
        const size_t before = smtp.Summaries().size();
        wxString error;
        EXPECT_FALSE(SendMail(server, mail, error));
        EXPECT_TRUE(error.Contains(c.message)) << error;
        // Compares with the password this case really used, be it the right one or the wrong one.
        EXPECT_FALSE(error.Contains(server.password)) << error;
        EXPECT_EQ(smtp.Summaries().size(), before);
    }
}

TEST_F(Delivery, EmailTriggerSendsTheReportAsItsAttachment)
{
    UseMailServer(krMailServer::Security::kStartTls);
    const std::vector<char> text = LocalCopy("local.txt", true);
    ASSERT_FALSE(text.empty());
    // An e-mail trigger keeps its recipients in `path` and the attachment's name in `device`. The
    // blanks around the list must not reach the addresses. The capitals in "Lines.TXT" must
    // survive in the name and still give the type text/plain.
    AddTrigger("Mail text", {{"outputStyle", "4"},
                             {"path", "' ann@example.org, bob@example.org '"},
                             {"device", "'Lines.TXT'"}});
    AddTrigger("Mail pdf",
               {{"outputStyle", "4"}, {"path", "'ann@example.org'"}, {"device", "'lines.pdf'"}});
    // One runner serves the three triggers in turn, so what a finished mail leaves behind in it
    // must not disturb the next.
    krRunner runner(nullptr, &db(), 0);
    Received r = OneMessage(smtp,
                            [&] { EXPECT_TRUE(runner.RunTrigger(0, "Mail text", nullptr)); });
    EXPECT_EQ(r.subject, "Ums\xC3\xA4tze M\xC3\xA4rz");
    EXPECT_EQ(r.to, (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
    ASSERT_EQ(r.attachments.size(), 1u);
    EXPECT_EQ(r.attachments[0].name, "Lines.TXT");
    EXPECT_EQ(r.attachments[0].type, "text/plain");
    // The mailed text equals the file that Save wrote, accented letters and separators included.
    EXPECT_EQ(r.attachments[0].bytes, text);

    r = OneMessage(smtp, [&] { EXPECT_TRUE(runner.RunTrigger(0, "Mail pdf", nullptr)); });
    ASSERT_EQ(r.attachments.size(), 1u);
    EXPECT_EQ(r.attachments[0].type, "application/pdf");
    // A PDF begins with these five characters. They show that the report was really rendered as
    // PDF and not just named so.
    EXPECT_EQ(std::string(r.attachments[0].bytes.data(), 5), "%PDF-");
    EXPECT_FALSE(runner.HasFailed());

    // Display names, one with a comma in its quotes: the mail goes to both addresses.
    AddTrigger("Mail named",
               {{"outputStyle", "4"},
                {"path", db().Quote("\"Doe, Ann\" <ann@example.org>; Bob <bob@example.org>")},
                {"device", "'Lines.txt'"}});
    // The comma inside the quotes belongs to the name and the semicolon separates the entries, so
    // the list has two recipients and not three.
    r = OneMessage(smtp, [&] { EXPECT_TRUE(runner.RunTrigger(0, "Mail named", nullptr)); });
    EXPECT_EQ(r.to, (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
    EXPECT_NE(ParsedMessage(smtp.Summaries().back()).find("to: Doe, Ann\tann@example.org\n"),
              std::string::npos);
}

TEST_F(Delivery, AnEmailedPdfDocumentIsOneMessageWithEveryPage)
{
    UseMailServer(krMailServer::Security::kStartTls);
    // Replaces the fixture's report before the trigger is added, since AddTrigger ties a trigger
    // to whatever `report` holds at that moment.
    report = reports.NewReport("Paged", 2, 1);
    reports.AddQuery(report, "Rows", "select a, b from mailrows order by id", 1, 0, 0, 2, 1,
                     {{"RecordsPerPage", "1"}});
    AddTrigger("Mail pages",
               {{"outputStyle", "4"}, {"path", "'ann@example.org'"}, {"device", "'pages.pdf'"}});
    krRunner runner(nullptr, &db(), 0);
    const Received r = OneMessage(smtp, [&] {
        EXPECT_TRUE(runner.RunTrigger(0, "Mail pages", nullptr));
    });
    ASSERT_EQ(r.attachments.size(), 1u);
    EXPECT_EQ(r.attachments[0].name, "pages.pdf");
    const std::string file = dir + "/pages.pdf";
    const std::vector<char>& bytes = r.attachments[0].bytes;
    // The page counter reads a file, so the attachment is written out first.
    ASSERT_TRUE(testing_support::WriteFile(file, std::string(bytes.begin(), bytes.end())));
    // Three rows at one record a page give at least three pages, and the single attachment must
    // hold them together.
    EXPECT_GE(testing_support::PdfPageCount(file), 3);
    // After the run no part of the document may still be waiting to be sent.
    EXPECT_FALSE(runner.OutputPending());
}

TEST_F(Delivery, EmailTriggerTellsTheHostTheServersRefusal)
{
    UseMailServer(krMailServer::Security::kTls);
    AddTrigger("Mail", {{"outputStyle", "4"},
                        {"path", "'refused@example.org'"},
                        {"device", "'lines.txt'"}});
    const size_t before = smtp.Summaries().size();
    const std::string tmp = dir + "/tmp";
    // The folder has to exist, and be empty, before TMPDIR points to it. What is found there
    // afterwards was left by this run.
    fs::create_directories(tmp);
    wxSetEnv("TMPDIR", tmp);
    testing_support::ScriptedHost host;
    krRunner runner(nullptr, &db(), 0);
    EXPECT_FALSE(runner.RunTrigger(0, "Mail", nullptr));
    // Asserted before the entry is read, because indexing an empty list would crash the test. It
    // also shows that the refusal is told once and not repeated on the way out.
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_TRUE(host.errors[0].StartsWith("E-mail Error: ")) << host.errors[0];
    EXPECT_TRUE(host.errors[0].Contains("Recipient address rejected")) << host.errors[0];
    EXPECT_EQ(smtp.Summaries().size(), before);
    // No temporary copy of the report is left behind.
    EXPECT_TRUE(fs::is_empty(tmp));
    wxUnsetEnv("TMPDIR");

    // A list with anything that is no address sends nothing, and says which entry it was.
    const struct {
        const char* recipients;
        const char* named;
    } hostile[] = {
        {"ann@example.org, x@y> NOTIFY=SUCCESS,FAILURE", "\"x@y> NOTIFY=SUCCESS\""},
        {"ann@example.org\r\nRCPT TO:<evil@example.org>", "RCPT TO:<evil@example.org>"},
        {"Ann <ann@example.org> Bob", "Ann <ann@example.org> Bob"},
    };
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.recipients);
        AddTrigger("Hostile", {{"outputStyle", "4"},
                               {"path", db().Quote(h.recipients)},
                               {"device", "'lines.txt'"}});
        // A new runner for each list, so that a failure noted by an earlier run has no part in the
        // result.
        krRunner hostileRun(nullptr, &db(), 0);
        host.errors.clear();
        EXPECT_FALSE(hostileRun.RunTrigger(0, "Hostile", nullptr));
        ASSERT_EQ(host.errors.size(), 1u);
        // The list is cut at its commas, so the first one yields "x@y> NOTIFY=SUCCESS" as its
        // second entry, and that entry is what the message quotes.
        EXPECT_TRUE(host.errors[0].Contains(h.named)) << host.errors[0];
        EXPECT_TRUE(host.errors[0].Contains("is not an e-mail address")) << host.errors[0];
        EXPECT_EQ(smtp.Summaries().size(), before);
        // RunTrigger finds a trigger by name. Without this deletion the next round would have two
        // called "Hostile".
        db().Execute(
            wxString::Format("delete from %s where name='Hostile'", tables::kReportTriggers));
    }
    host.errors.clear();

    // A stored report that runs it did not run to the end.
    const char* const s = tables::kStoredReports;
    // A stored report names the trigger it runs. "Mail" still has the refused recipient, so the
    // failure must travel from the mail server through the trigger to this result.
    const unsigned stored = db().NewRow(s);
    db().SetField(s, "name", stored, "'Nightly mail'");
    db().SetField(s, "trigger", stored, "'Mail'");
    ASSERT_TRUE(testing_support::Written(db()));
    EXPECT_FALSE(RunStoredReport(nullptr, &db(), stored));
    EXPECT_EQ(host.errors.size(), 1u);
}

// Over every route the bytes go beside the report's name and are renamed onto it once the
// server holds them all: an older file of that name is replaced whole, and nothing is left
// beside it.
TEST_F(Delivery, UploadsReplaceTheOlderFileOnlyWhenCompleteOverEveryRoute)
{
    const outputs_testing::FtpServer ftp = outputs_testing::FtpServer::FromEnvironment();
    const FtpsServer ftps;
    const SshServer ssh;
    // Prepared once for all three routes: FTPS needs the CA file and SFTP the files in ~/.ssh.
    Settings(ftps.ca);
    ssh.Home(true, ssh.knownHost);
    const struct {
        const char* what;
        wxString server, user, password;
        std::string root, log;
        // Null for SFTP, which has no command log here. That route is judged by the files alone.
        const char* rename;  // the command that put the file in place, as the log shows it
    } cases[] = {
        {"FTP", wxString::Format("%s:%u", ftp.host, ftp.port), ftp.user, ftp.password, ftp.root,
         ftp.log, "<- RNTO "},
        {"FTPS", ftps.Server(), ftps.user, ftps.password, ftps.root, ftps.log, "<- RNTO "},
        {"SFTP", ssh.Server(), ssh.user, "", ssh.root, "", nullptr},
    };
    const std::vector<char> bytes = SomeBytes(512 * 1024 + 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.root + "/replace");
        // The older file is far shorter than the new one, so a mixture of the two would show in
        // the size or the bytes.
        std::ofstream(c.root + "/replace/r.bin") << "the older report";
        size_t offset = c.log.empty() ? 0 : FileSize(c.log);
        auto up = MakeUpload(c.server, c.user, c.password, true, krCurl::kTimeoutSeconds);
        ASSERT_TRUE(up->Connect()) << up->LastReply();
        EXPECT_EQ(up->Upload("replace/r.bin", bytes), krUpload::Result::kSent) << up->LastReply();
        up->Close();
        const std::vector<char> stored = ReadLocal(c.root + "/replace/r.bin");
        EXPECT_EQ(stored.size(), bytes.size());
        EXPECT_TRUE(stored == bytes);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(c.root + "/replace"))
            names.push_back(entry.path().filename().string());
        // A partial file left in the folder, or the older one kept under a second name, would make
        // this list longer.
        EXPECT_EQ(names, std::vector<std::string>{"r.bin"});
        if (c.rename) {
            const std::string commands = LogSize(c.log, offset);
            const size_t storAt = commands.find("<- STOR ");
            EXPECT_NE(storAt, std::string::npos) << commands;
            // Holds when the partial name does not occur before the first STOR. With STOR at 100
            // and the name first at 108, both searches give 108; an earlier mention at 50 would
            // give 50 and 108. If the name is missing, both give npos and are equal, which is why
            // the next check is needed.
            EXPECT_EQ(commands.find("r.bin.partial-"),
                      commands.find("r.bin.partial-", storAt == std::string::npos ? 0 : storAt))
                << "the bytes went to the partial name first\n"
                << commands;
            EXPECT_NE(commands.find("r.bin.partial-"), std::string::npos) << commands;
            EXPECT_NE(commands.find(c.rename), std::string::npos) << commands;
        }
    }
}

// A path with a ".." step is refused even when it would end inside the login folder, as
// "inbox/../escaped.txt" does. The check is on the steps and not on where they lead.
TEST(SecureUploads, RelativePathsStayBelowTheLoginFolderAndDotDotIsRefused)
{
    const FtpsServer ftps;
    const SshServer ssh;
    Settings(ftps.ca);
    ssh.Home(true, ssh.knownHost);
    const struct {
        const char* what;
        wxString server, user, password;
        std::string root;
    } servers[] = {
        {"FTPS", ftps.Server(), ftps.user, ftps.password, ftps.root},
        {"SFTP", ssh.Server(), ssh.user, "", ssh.root},
    };
    for (const auto& s : servers) {
        SCOPED_TRACE(s.what);
        fs::create_directories(s.root + "/inbox");
        auto up = MakeUpload(s.server, s.user, s.password, true, krCurl::kTimeoutSeconds);
        ASSERT_TRUE(up->Connect()) << up->LastReply();
        for (const char* path :
             {"../escaped.txt", "inbox/../escaped.txt", "inbox/..", "a/../../x"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(up->Upload(path, {'x'}), krUpload::Result::kRefused);
            // The reply has to name the ".." itself, which tells this refusal apart from a
            // server's answer about a missing folder.
            EXPECT_TRUE(up->LastReply().Contains("\"..\"")) << up->LastReply();
        }
        // Two places are looked at: "../escaped.txt" would land above the login folder, and
        // "inbox/../escaped.txt" in it.
        EXPECT_FALSE(fs::exists(fs::path(s.root).parent_path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists(s.root + "/escaped.txt"));
        // "." steps name the folder they stand in: the file lands where the path says.
        EXPECT_EQ(up->Upload("./inbox/./dot.txt", {'o', 'k'}), krUpload::Result::kSent)
            << up->LastReply();
        EXPECT_EQ(ReadLocal(s.root + "/inbox/dot.txt"), (std::vector<char>{'o', 'k'}));
        fs::remove(s.root + "/inbox/dot.txt");
    }
}

namespace {
// A second sshd of the test's own on the shared server's keys, config and folder, so that it
// (the session's processes too) can be stopped or killed under a transfer without touching
// the shared server.
class OwnSshd {
public:
    OwnSshd()
    {
        // The configuration and the log lie in the folder above the account's root.
        const std::string dir = fs::path(Env("VEXA_SSH_ROOT")).parent_path().string();
        m_port = testing_support::FreeLoopbackPort();
        m_pid = ::fork();
        // -D keeps sshd in the foreground, so the forked process is the server itself and m_pid is
        // the process to signal. If execl fails, _exit ends the child at once, so it does not go
        // on running the tests as a second copy.
        if (m_pid == 0) {
            // sshd starts itself again for each connection, by the path it was started as.
            const std::string port = "Port=" + std::to_string(m_port);
            // getpid is called in the child, and exec keeps the process number, so each server
            // gets a pid file of its own.
            const std::string pidFile = "PidFile=" + dir + "/own-" + std::to_string(::getpid());
            const std::string config = dir + "/sshd_config";
            const std::string log = dir + "/own-sshd.log";
            ::execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", config.c_str(), "-o",
                    port.c_str(), "-o", pidFile.c_str(), "-E", log.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // fork returns before sshd listens. Waiting here lets a test connect as soon as the object
        // exists.
        testing_support::AwaitLoopbackPort(m_port);
    }
    ~OwnSshd()
    {
        // When fork fails m_pid is -1, and kill with -1 would signal each process the user may
        // signal. The check keeps the destructor from doing that.
        if (m_pid > 0) {
            Signal(SIGCONT);
            Signal(SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would kill and wait for the same process a second time.
    OwnSshd(const OwnSshd&) = delete;
    OwnSshd& operator=(const OwnSshd&) = delete;
    unsigned short Port() const { return m_port; }
    // The signal goes to this sshd and every process it started: a session's processes
    // leave its process group (setsid), so they are found as its children.
    void Signal(int signal) const
    {
        std::vector<pid_t> pids{m_pid};
        // The list grows while it is walked, so children of children are found too. An index is
        // used because push_back may move the elements and would break an iterator.
        for (size_t i = 0; i < pids.size(); ++i) {
            const std::string tasks = "/proc/" + std::to_string(pids[i]) + "/task";
            std::error_code ec;
            // With `ec`, a process that has ended in the meantime gives an empty listing instead
            // of an exception.
            for (const auto& task : fs::directory_iterator(tasks, ec)) {
                std::ifstream children(task.path() / "children");
                for (pid_t child; children >> child;)
                    pids.push_back(child);
            }
        }
        // Signals go out only after the whole tree is known. A parent killed earlier would have
        // its children handed to another process, and they could no longer be found through it.
        for (pid_t pid : pids)
            ::kill(pid, signal);
    }

private:
    unsigned short m_port = 0;
    pid_t m_pid = -1;
};
}  // namespace

TEST(Sftp, AServerStoppedOrKilledMidTransferFailsWithinTheTimeoutAndNothingHasTheName)
{
    using Clock = std::chrono::steady_clock;
    const SshServer s;
    Settings("");
    const unsigned timeoutSeconds = 2;
    for (int signal : {SIGSTOP, SIGKILL}) {
        SCOPED_TRACE(signal == SIGSTOP ? "stopped" : "killed");
        // Each round has its own server, because the signal ends its use. It is declared before
        // `up`, so it outlives the uploader.
        OwnSshd server;
        const std::string key = s.knownHost.substr(s.knownHost.find(' ') + 1);
        // The server uses the shared host key on a port of its own, so known_hosts needs that key
        // under the new port.
        s.Home(true, "[127.0.0.1]:" + std::to_string(server.Port()) + " " + key);
        // The process number keeps the name apart from that of another test process using the same
        // folder.
        const std::string name = "cut-" + std::to_string(::getpid()) + ".bin";
        const std::string final = s.root + "/" + name;
        auto up = MakeUpload(wxString::Format("sftp://127.0.0.1:%u", server.Port()), s.user, "",
                             true, timeoutSeconds);
        ASSERT_TRUE(up->Connect()) << up->LastReply();
        // The server is signalled once part of the file has arrived beside its name.
        std::atomic<bool> signalled{false};
        // A plain variable is enough: the watcher writes it before it sets `signalled`, and the
        // test reads it only after the join.
        Clock::time_point signalledAt;
        std::thread watcher([&] {
            // 20000 rounds of at least half a millisecond are 10 seconds or more. The limit lets
            // the thread end, and the join return, even when the partial file never appears.
            for (int i = 0; i < 20000 && !signalled; ++i) {
                std::error_code ec;
                for (const auto& entry : fs::directory_iterator(s.root, ec))
                    if (entry.path().filename().string().rfind(name + ".partial-", 0) == 0 &&
                        entry.file_size(ec) >= 256 * 1024) {
                        // Taken before the signal goes out, so the time Signal needs counts
                        // towards the limit instead of being hidden.
                        signalledAt = Clock::now();
                        server.Signal(signal);
                        signalled = true;
                    }
                ::usleep(500);
            }
        });
        // 64 MiB is 256 times the amount the watcher waits for, which leaves time to signal the
        // server while bytes are still on their way.
        const krUpload::Result result = up->Upload(wxString(name), SomeBytes(64 * 1024 * 1024));
        up->Close();
        // Taken after Close, so a Close that hangs on the dead server breaks the limit as well,
        // and before the join, so the watcher's own time is left out.
        const auto ended = Clock::now();
        // The join comes before the first ASSERT that could leave this scope, because destroying a
        // thread that was not joined ends the program.
        watcher.join();
        // What the server had taken stays beside the name, where no reader looks.
        for (const auto& entry : fs::directory_iterator(s.root))
            if (entry.path().filename().string().rfind(name, 0) == 0)
                fs::remove(entry.path());
        ASSERT_TRUE(signalled) << "the upload ended before the server was signalled";
        // kFailed means that the transfer broke off, as opposed to kRefused for a path that was
        // turned down.
        EXPECT_EQ(result, krUpload::Result::kFailed);
        EXPECT_FALSE(up->LastReply().empty());
        // The Timeout of no progress, and a little more: libcurl looks at an SFTP transfer
        // once a second, and the system's buffers still take bytes for a moment after the stop.
        EXPECT_LT(std::chrono::duration<double>(ended - signalledAt).count(),
                  timeoutSeconds + 3.0)
            << up->LastReply();
        EXPECT_FALSE(fs::exists(final));
        // Only a stopped server runs into the timeout. A killed one closes its connection, so its
        // message is not compared with a fixed text.
        if (signal == SIGSTOP) {
            EXPECT_TRUE(up->LastReply().Contains("Timeout of 2 seconds")) << up->LastReply();
        }
    }
}
