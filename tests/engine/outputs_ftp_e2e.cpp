// Uploads against the private FTP server that scripts/test starts (scripts/servers.d/ftp.sh).

#include "engine/ftpUpload.h"
#include "tests/engine/outputs_support.h"

#include <gtest/gtest.h>

#include <random>

using outputs_testing::FtpServer;

namespace {
std::vector<char> SomeBytes(size_t n)
{
    std::vector<char> bytes(n);
    std::mt19937 gen(7);
    for (char& b : bytes)
        b = static_cast<char>(gen());
    // Line ends of every kind, which an ASCII transfer would rewrite.
    const char ends[] = "a\r\nb\nc\rd\n\r";
    std::copy(ends, ends + sizeof ends - 1, bytes.begin());
    return bytes;
}
}  // namespace

TEST(FtpUpload, BytesArriveUnchangedInPassiveAndActiveMode)
{
    const FtpServer s = FtpServer::FromEnvironment();
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        const std::vector<char> bytes = SomeBytes(3 * 1024 * 1024 + 17);
        const wxString name = passive ? "bytes-passive.bin" : "bytes-active.bin";
        const size_t logStart = s.LogSize();
        krFtpUpload up(s.host, s.port, s.user, s.password, passive);
        ASSERT_TRUE(up.Connect()) << up.LastReply();
        EXPECT_EQ(up.Upload(name, bytes), krFtpUpload::Result::kSent) << up.LastReply();
        up.Close();
        EXPECT_EQ(s.Read(name), bytes);
        const std::string commands = s.LogSince(logStart);
        EXPECT_NE(commands.find("<- TYPE I"), std::string::npos) << commands;
        EXPECT_EQ(commands.find("<- PASV") != std::string::npos, passive) << commands;
        EXPECT_EQ(commands.find("<- PORT") != std::string::npos, !passive) << commands;
    }
}

TEST(FtpUpload, EmptyFileArrivesEmpty)
{
    const FtpServer s = FtpServer::FromEnvironment();
    krFtpUpload up(s.host, s.port, s.user, s.password, true);
    ASSERT_TRUE(up.Connect()) << up.LastReply();
    EXPECT_EQ(up.Upload("empty.txt", {}), krFtpUpload::Result::kSent);
    up.Close();
    EXPECT_TRUE(s.Exists("empty.txt"));
    EXPECT_TRUE(s.Read("empty.txt").empty());
}

TEST(FtpUpload, RefusedPathReportsTheServersReply)
{
    const FtpServer s = FtpServer::FromEnvironment();
    krFtpUpload up(s.host, s.port, s.user, s.password, true);
    ASSERT_TRUE(up.Connect()) << up.LastReply();
    EXPECT_EQ(up.Upload("no/such/folder/r.txt", {'x'}), krFtpUpload::Result::kRefused);
    EXPECT_TRUE(up.LastReply().StartsWith("550")) << up.LastReply();
    // The connection is still usable after a refusal.
    EXPECT_EQ(up.Upload("after-refusal.txt", {'y'}), krFtpUpload::Result::kSent);
}

TEST(FtpUpload, WrongPasswordOrClosedPortFailsToConnect)
{
    const FtpServer s = FtpServer::FromEnvironment();
    {
        krFtpUpload up(s.host, s.port, s.user, "wrong", true);
        EXPECT_FALSE(up.Connect());
        EXPECT_TRUE(up.LastReply().StartsWith("530")) << up.LastReply();
        // A second attempt is a real attempt again, not a stale state.
        EXPECT_FALSE(up.Connect());
    }
    {
        // Nothing answers at all: the reason still names the server, so a message about it
        // is never empty.
        const unsigned short closed = outputs_testing::ClosedPort();
        krFtpUpload up(s.host, closed, s.user, s.password, true);
        EXPECT_FALSE(up.Connect());
        EXPECT_TRUE(up.LastReply().Contains(wxString::Format("%s:%u", s.host, closed)))
            << up.LastReply();
    }
}
