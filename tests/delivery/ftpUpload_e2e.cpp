// Uploads against the private FTP server that scripts/test starts (scripts/servers.d/ftp.sh).

#include "delivery/krCurl.h"
#include "delivery/krUpload.h"
#include "tests/engine/outputs_support.h"

#include <gtest/gtest.h>

#include "tests/support/ownServer.h"

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <thread>

using outputs_testing::FtpServer;
using outputs_testing::SomeBytes;

namespace {
// A plain FTP upload to the test server (or to `port` of its host).
std::unique_ptr<krUpload> Plain(const FtpServer& s, unsigned short port, const wxString& password,
                                bool passive, unsigned timeoutSeconds = krCurl::kTimeoutSeconds)
{
    // The server text carries no scheme, which is what selects plain FTP.
    return MakeUpload(wxString::Format("%s:%u", s.host, port), s.user, password, passive,
                      timeoutSeconds);
}
}  // namespace

TEST(FtpUpload, BytesArriveUnchangedInPassiveAndActiveMode)
{
    const FtpServer s = FtpServer::FromEnvironment();
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        const std::vector<char> bytes = SomeBytes(3 * 1024 * 1024 + 17);
        const wxString name = passive ? "bytes-passive.bin" : "bytes-active.bin";
        // Marked before connecting, so the active round does not find the PASV of the passive
        // round in the log.
        const size_t logStart = s.LogSize();
        const auto upload = Plain(s, s.port, s.password, passive);
        krUpload& up = *upload;
        ASSERT_TRUE(up.Connect()) << up.LastReply();
        EXPECT_EQ(up.Upload(name, bytes), krUpload::Result::kSent) << up.LastReply();
        up.Close();
        EXPECT_EQ(s.Read(name), bytes);
        const std::string commands = s.LogSince(logStart);
        EXPECT_NE(commands.find("<- TYPE I"), std::string::npos) << commands;
        EXPECT_EQ(commands.find("<- PASV") != std::string::npos, passive) << commands;
        EXPECT_EQ(commands.find("<- PORT") != std::string::npos, !passive) << commands;
    }
}

// With no bytes to send the file must still be created, so its existence is checked apart from its
// content.
TEST(FtpUpload, EmptyFileArrivesEmpty)
{
    const FtpServer s = FtpServer::FromEnvironment();
    const auto upload = Plain(s, s.port, s.password, true);
    krUpload& up = *upload;
    ASSERT_TRUE(up.Connect()) << up.LastReply();
    EXPECT_EQ(up.Upload("empty.txt", {}), krUpload::Result::kSent);
    up.Close();
    EXPECT_TRUE(s.Exists("empty.txt"));
    EXPECT_TRUE(s.Read("empty.txt").empty());
}

TEST(FtpUpload, RefusedPathReportsTheServersReply)
{
    const FtpServer s = FtpServer::FromEnvironment();
    const auto upload = Plain(s, s.port, s.password, true);
    krUpload& up = *upload;
    ASSERT_TRUE(up.Connect()) << up.LastReply();
    // A refusal is the server's answer about this one file, 550 in FTP, and differs from a failure
    // of the connection: the same object must be able to send the next file.
    EXPECT_EQ(up.Upload("no/such/folder/r.txt", {'x'}), krUpload::Result::kRefused);
    EXPECT_TRUE(up.LastReply().StartsWith("550")) << up.LastReply();
    // The connection is still usable after a refusal.
    EXPECT_EQ(up.Upload("after-refusal.txt", {'y'}), krUpload::Result::kSent);
}

TEST(FtpUpload, WrongPasswordOrClosedPortFailsToConnect)
{
    const FtpServer s = FtpServer::FromEnvironment();
    {
        const auto upload = Plain(s, s.port, "wrong", true);
        krUpload& up = *upload;
        // Reply 530 means not logged in. LastReply has to hold the server's own words after a
        // failed Connect, not only after a failed Upload.
        EXPECT_FALSE(up.Connect());
        EXPECT_TRUE(up.LastReply().StartsWith("530")) << up.LastReply();
        // A second attempt is a real attempt again, not a stale state.
        EXPECT_FALSE(up.Connect());
    }
    {
        // Nothing answers at all: the reason still names the server, so a message about it
        // is never empty.
        const unsigned short closed = outputs_testing::ClosedPort();
        // The password is right here, so only the closed port can be the cause of the failure.
        const auto upload = Plain(s, closed, s.password, true);
        krUpload& up = *upload;
        EXPECT_FALSE(up.Connect());
        EXPECT_TRUE(up.LastReply().Contains(wxString::Format("%s:%u", s.host, closed)))
            << up.LastReply();
        // And what the network said.
        EXPECT_TRUE(up.LastReply().Contains("Connection refused")) << up.LastReply();
    }
}

TEST(FtpUpload, FiftyMegabytesArriveWhole)
{
    // The size at which the toolkit's FTP client lost the end of the file in the windowed
    // program, ten times over.
    const FtpServer s = FtpServer::FromEnvironment();
    // That is 52,428,803 bytes; the odd 3 again leave an incomplete last block.
    const std::vector<char> bytes = SomeBytes(50 * 1024 * 1024 + 3);
    const auto upload = Plain(s, s.port, s.password, true);
    ASSERT_TRUE(upload->Connect()) << upload->LastReply();
    EXPECT_EQ(upload->Upload("fifty.bin", bytes), krUpload::Result::kSent) << upload->LastReply();
    upload->Close();
    const std::vector<char> arrived = s.Read("fifty.bin");
    // The size is compared by itself so that a file cut short reports how many bytes arrived; the
    // comparison below gives only yes or no.
    EXPECT_EQ(arrived.size(), bytes.size());
    EXPECT_TRUE(arrived == bytes);
    s.Remove("fifty.bin");
}

// FTP commands end at a line break, so a name or account holding one would have the text after it
// read as a command of its own. Each row puts such a character, or a ".." step, into one field and
// leaves the others valid. The log must then show neither DELE nor STOR, which means the value was
// stopped before any transfer command.
TEST(FtpUpload, ControlCharactersAndDotDotStepsNeverReachTheServer)
{
    const FtpServer s = FtpServer::FromEnvironment();
    const wxString keep = "keep-me.txt";
    // The NUL row gives its length: "nul.txt" is 7, the NUL 1 and "DELE " 5, together 13. Without
    // it the text would end at the NUL and the row would test an ordinary name.
    const struct {
        const char* what;
        wxString user, password, path;
    } cases[] = {
        {"CR LF in the path", s.user, s.password, "nl.txt\r\nDELE " + keep},
        {"LF alone in the path", s.user, s.password, "nl.txt\nDELE " + keep},
        {"a NUL in the path", s.user, s.password, wxString("nul.txt\0DELE ", 13) + keep},
        {"a tab in the path", s.user, s.password, "tab\t.txt"},
        {"CR LF in the user", s.user + "\r\nDELE " + keep, s.password, "u.txt"},
        {"CR LF in the password", s.user, s.password + "\r\nDELE " + keep, "p.txt"},
        {"a \"..\" step", s.user, s.password, "../outside.txt"},
        {"a \"..\" step inside", s.user, s.password, "sub/../inside.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each row, so the existence check below speaks for this row alone.
        ASSERT_TRUE(testing_support::WriteFile(s.LocalPath(keep), "kept"));
        const size_t logStart = s.LogSize();
        const auto upload = MakeUpload(wxString::Format("%s:%u", s.host, s.port), c.user,
                                       c.password, true, krCurl::kTimeoutSeconds);
        // Not asserted, because a bad account already fails here while a bad path connects and
        // fails at Upload. Upload is called in both cases and must not report the file as sent.
        const bool connected = upload->Connect();
        EXPECT_NE(upload->Upload(c.path, {'x'}), krUpload::Result::kSent);
        EXPECT_FALSE(upload->LastReply().empty());
        // The reply may be shown to the user, so the password must not appear in it, even when the
        // password is what was refused.
        EXPECT_FALSE(upload->LastReply().Contains(s.password)) << upload->LastReply();
        // A failed connection counts only with this reason; a server that is down would otherwise
        // pass as a refusal.
        if (!connected) {
            EXPECT_TRUE(upload->LastReply().Contains("control character")) << upload->LastReply();
        }
        upload->Close();
        EXPECT_TRUE(s.Exists(keep));
        const std::string commands = s.LogSince(logStart);
        EXPECT_EQ(commands.find("DELE"), std::string::npos) << commands;
        EXPECT_EQ(commands.find("STOR"), std::string::npos) << commands;
        // The file would land one level above the server's root, where Exists does not look.
        EXPECT_FALSE(std::filesystem::exists(s.root + "/../outside.txt"));
    }
}

namespace {
// A pyftpdlib server of the test's own, which takes uploads slowly enough to be stopped or
// killed in the middle of one: the shared server serves tests running in parallel.
class SlowFtpServer {
public:
    SlowFtpServer()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X characters.
        char dir[] = "/tmp/vexa-slowftp-XXXXXX";
        if (!::mkdtemp(dir)) {
            ADD_FAILURE() << "cannot make a folder";
            // Returning here leaves the process id at -1, which the destructor takes as no server
            // to end.
            return;
        }
        m_root = dir;
        m_port = testing_support::FreeLoopbackPort();
        // The handler reads at most 512 KiB a second, so the 8 MiB of the test below would need
        // about 16 seconds and can be interrupted long before its end. The script gets the root
        // and port as its two arguments.
        static const char* const kScript = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
root, port = sys.argv[1], int(sys.argv[2])
auth = DummyAuthorizer()
auth.add_user("slow", "slow", root, perm="elradfmwMT")
ThrottledDTPHandler.read_limit = 512 * 1024
FTPHandler.authorizer = auth
FTPHandler.dtp_handler = ThrottledDTPHandler
FTPServer(("127.0.0.1", port), FTPHandler).serve_forever()
)";
        m_pid = ::fork();
        // The child becomes the Python server. If that fails it leaves by _exit, which runs none
        // of the test program's exit handlers and does not flush its copied output buffers.
        if (m_pid == 0) {
            ::execl("/usr/bin/python3", "python3", "-c", kScript, m_root.c_str(),
                    std::to_string(m_port).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Python needs a moment to start; without this wait the first Connect could find nobody
        // listening.
        testing_support::AwaitLoopbackPort(m_port);
    }
    // The process is killed and waited for before its folder is removed, so it can no longer write
    // there. The error code form of remove_all keeps a failure from throwing out of the
    // destructor.
    ~SlowFtpServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGCONT);
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // A copy would kill the same process and remove the same folder a second time.
    SlowFtpServer(const SlowFtpServer&) = delete;
    SlowFtpServer& operator=(const SlowFtpServer&) = delete;

    wxString Server() const { return wxString::Format("127.0.0.1:%u", m_port); }
    const std::string& Root() const { return m_root; }
    // Bytes of every file in the root.
    size_t HeldBytes() const
    {
        // Files are counted whatever their name, because an unfinished upload does not have its
        // final name yet.
        size_t held = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_root, ec))
            held += entry.file_size(ec);
        return held;
    }
    void Signal(int signal) const { ::kill(m_pid, signal); }

private:
    std::string m_root;
    unsigned short m_port = 0;
    pid_t m_pid = -1;
};
}  // namespace

TEST(FtpUpload, AServerStoppedOrKilledMidTransferFailsWithinTheTimeoutAndNothingHasTheName)
{
    using Clock = std::chrono::steady_clock;
    const unsigned timeoutSeconds = 2;
    // A stopped server keeps its connections open and says nothing, so only the timeout can end
    // the upload. A killed one has its sockets closed by the system, so the break itself is
    // noticed. The two replies checked at the end follow from this.
    const struct {
        const char* what;
        int signal;
    } cases[] = {{"stopped", SIGSTOP}, {"killed", SIGKILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlowFtpServer server;
        const auto upload = MakeUpload(server.Server(), "slow", "slow", true, timeoutSeconds);
        ASSERT_TRUE(upload->Connect()) << upload->LastReply();
        // The server is signalled once part of the file has arrived.
        std::atomic<bool> signalled{false};
        // A plain value is enough, since the watcher writes it and this thread reads it only after
        // join.
        Clock::time_point signalledAt;
        std::thread watcher([&] {
            // Upload blocks the main thread, so the watching needs a thread of its own. 600 KiB is
            // a little over one second at the server's rate. The loop gives up after 3000 waits of
            // 5 ms, about 15 seconds, and then signals anyway, so join cannot hang on it.
            for (int i = 0; i < 3000 && server.HeldBytes() < 600 * 1024; ++i)
                ::usleep(5000);
            signalledAt = Clock::now();
            server.Signal(c.signal);
            signalled = true;
        });
        const krUpload::Result result = upload->Upload("cut.bin", SomeBytes(8 * 1024 * 1024));
        upload->Close();
        // Taken before join, so that waiting for the watcher does not count as time the upload
        // took.
        const auto ended = Clock::now();
        watcher.join();
        ASSERT_TRUE(signalled);
        EXPECT_EQ(result, krUpload::Result::kFailed);
        EXPECT_FALSE(upload->LastReply().empty());
        // With a timeout of 2 seconds the upload has 3.5 seconds from the signal to return.
        const double afterSignalSeconds =
            std::chrono::duration<double>(ended - signalledAt).count();
        // The Timeout of no progress, and a little for the last step.
        EXPECT_LT(afterSignalSeconds, timeoutSeconds + 1.5) << upload->LastReply();
        // Part of the file had arrived by then, so this shows that the bytes go under another name
        // until the upload is whole.
        EXPECT_FALSE(std::filesystem::exists(server.Root() + "/cut.bin"));
        if (c.signal == SIGSTOP)
            EXPECT_TRUE(upload->LastReply().Contains("Timeout of 2 seconds"))
                << upload->LastReply();
        else
            EXPECT_TRUE(upload->LastReply().Contains("broke")) << upload->LastReply();
    }
}
