/*
 * Checks the text rules by which a connect string becomes a transfer destination; no server is
 * contacted. SplitConnectString takes the account and path out of the string and leaves the server
 * text in the host field, which SplitServerPort or ParseServerAddress then divides further.
 * DestinationProblem judges the result and returns an empty text when it can be used. The
 * remaining tests cover the names made for partial uploads and later pages, the characters a
 * remote name may hold, and which known-hosts lines count for a port.
 */
#include "delivery/krFtpDestination.h"
#include "output/krOutputKind.h"

#include <gtest/gtest.h>

// The path begins at the first slash after any scheme, so an "@" beyond it is left alone. Text
// between the parts the rules pick is dropped: "joe:pa:ss@host" gives user joe and password ss,
// and "joe:pw@relay@host" gives password pw and host "host", with relay in neither.
TEST(ConnectString, SplitsIntoAccountHostPathAndOutputKind)
{
    struct Case {
        const char* connect;
        const char* user;
        const char* password;
        const char* host;
        unsigned short port;
        const char* path;
        // True for a path ending in .txt in either case; a name without an extension is not text.
        bool textOnly;
    } cases[] = {
        {"joe:secret@ftp.example/out/report.txt", "joe", "secret", "ftp.example", 21,
         "out/report.txt", true},
        // Only the text after the last colon before the "@" is the password.
        {"joe:pa:ss@host/r.txt", "joe", "ss", "host", 21, "r.txt", true},
        {"joe:pw@host/r.jpg", "joe", "pw", "host", 21, "r.jpg", false},
        {"joe:pw@host/r.TXT", "joe", "pw", "host", 21, "r.TXT", true},
        {"joe:pw@host/report", "joe", "pw", "host", 21, "report", false},
        // The host is what follows the last "@".
        {"joe:pw@relay@host/a/b/c.txt", "joe", "pw", "host", 21, "a/b/c.txt", true},
        {"joe:pw@127.0.0.1:2121/in/r.txt", "joe", "pw", "127.0.0.1", 2121, "in/r.txt", true},
        {"joe:pw@host:/r.txt", "joe", "pw", "host:", 21, "r.txt", true},
        {"joe:pw@host:99999/r.txt", "joe", "pw", "host:99999", 21, "r.txt", true},
        {"joe:pw@host:21x/r.txt", "joe", "pw", "host:21x", 21, "r.txt", true},
        // An "@" in the path belongs to the path.
        {"joe:pw@host/in/a@b.txt", "joe", "pw", "host", 21, "in/a@b.txt", true},
        // No ":" in the account: no password (an SFTP login with the user's key).
        {"joe@host/r.txt", "joe", "", "host", 21, "r.txt", true},
        {"ftp://joe:pw@host:2121/r.txt", "joe", "pw", "host", 2121, "r.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        const krFtpDestination d = SplitConnectString(c.connect);
        EXPECT_EQ(d.user, c.user);
        EXPECT_EQ(d.password, c.password);
        wxString host;
        // No row expects port 0, so a call that left the port unset would show.
        unsigned short port = 0;
        SplitServerPort(d.host, host, port);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(d.remotePath, c.path);
        EXPECT_EQ(d.textOnly, c.textOnly);
    }
}

// The connect string's server is the text a trigger's Server holds: the one parser of server
// texts reads both.
TEST(ConnectString, SchemesGiveTheServerTextATriggerHolds)
{
    const struct {
        const char* connect;
        const char* server;
        krTransferScheme scheme;
        unsigned short port;
        const char* user;
        const char* password;
        const char* path;
    } cases[] = {
        {"sftp://joe:pw@files.example/out/r.pdf", "sftp://files.example", krTransferScheme::kSftp,
         22, "joe", "pw", "out/r.pdf"},
        {"SFTP://joe@127.0.0.1:2222//abs/r.txt", "SFTP://127.0.0.1:2222", krTransferScheme::kSftp,
         2222, "joe", "", "/abs/r.txt"},
        {"ftps://joe:p:w@files.example:990/r.txt", "ftps://files.example:990",
         krTransferScheme::kFtps, 990, "joe", "w", "r.txt"},
        {"joe:pw@files.example/r.txt", "files.example", krTransferScheme::kFtp, 21, "joe", "pw",
         "r.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connect);
        const krFtpDestination d = SplitConnectString(c.connect);
        EXPECT_EQ(d.host, c.server);
        const krServerAddress a = ParseServerAddress(d.host);
        EXPECT_EQ(a.scheme, c.scheme);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(d.user, c.user);
        EXPECT_EQ(d.password, c.password);
        EXPECT_EQ(d.remotePath, c.path);
        // An empty password is no problem in itself: the row for joe without one has to pass.
        EXPECT_TRUE(DestinationProblem(d).empty()) << DestinationProblem(d);
    }
    // In turn: no path, a path that ends in a folder, no slash at all, no host in two forms, and a
    // scheme with nothing behind it.
    for (const char* bad : {"joe:pw@host/", "joe:pw@host/out/", "joe:pw@host",
                            "sftp://joe@/r.txt", "joe:pw@/r.txt", "sftp://"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DestinationProblem(SplitConnectString(bad)).empty());
    }
}

// The partial name is the whole target name, ".partial-" and six more characters, so "out/r.txt"
// becomes 24 characters and stays in the same folder. Two calls for one target must differ, or two
// uploads of it would write into the same partial file.
TEST(ConnectString, PartialNamesGoBesideTheTarget)
{
    const wxString a = PartialRemotePath("out/r.txt"), b = PartialRemotePath("out/r.txt");
    EXPECT_TRUE(a.StartsWith("out/r.txt.partial-")) << a;
    EXPECT_EQ(a.length(), wxString("out/r.txt.partial-").length() + 6);
    EXPECT_NE(a, b);
}

TEST(ConnectString, TriggerServerMayCarryAPort)
{
    wxString host;
    unsigned short port = 0;
    SplitServerPort("files.local:2121", host, port);
    EXPECT_EQ(host, "files.local");
    EXPECT_EQ(port, 2121);
    // The port still holds 2121 from the call above, so 21 shows that the default is written and
    // not merely left over.
    SplitServerPort("files.local", host, port);
    EXPECT_EQ(host, "files.local");
    EXPECT_EQ(port, 21);
    // Zero is no port to connect to, so the text is kept whole as the host, as with any other
    // unusable port.
    SplitServerPort("files.local:0", host, port);
    EXPECT_EQ(host, "files.local:0");
    EXPECT_EQ(port, 21);
}

// The page number goes before the last dot of the file name: page 3 of "/tmp/report.tar.jpg" is
// "/tmp/report.tar-3.jpg". A dot in a folder name, or one that begins the file name, starts no
// extension, so the number goes to the end there. Page 1 and the out-of-range page 0 return the
// path unchanged.
TEST(PageFilePath, LaterPagesGoBesideTheFirst)
{
    struct Case {
        const char* path;
        int page;
        const char* expected;
    } cases[] = {
        {"/tmp/report.jpg", 1, "/tmp/report.jpg"},
        {"/tmp/report.jpg", 2, "/tmp/report-2.jpg"},
        {"/tmp/report.jpg", 12, "/tmp/report-12.jpg"},
        {"/tmp/report.tar.jpg", 3, "/tmp/report.tar-3.jpg"},
        {"/tmp/report", 2, "/tmp/report-2"},
        {"/tmp/dir.d/report", 2, "/tmp/dir.d/report-2"},
        {"/tmp/.report", 2, "/tmp/.report-2"},
        {"out/r.TXT", 2, "out/r-2.TXT"},
        {"r.jpg", 2, "r-2.jpg"},
        {"r.jpg", 0, "r.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PageFilePath(c.path, c.page), c.expected);
    }
}

// A ".." is refused only as a whole step between slashes, so "..report.pdf" passes and "a/.." does
// not. Control characters include DEL and the range above it, which the U+0085 row stands for.
TEST(TransferNames, ControlCharactersAndDotDotStepsAreRefused)
{
    const struct {
        // A wxString and not a plain pointer, because the NUL row needs its length given: three
        // letters, the NUL and ".txt" make 8, where a pointer would end at the NUL.
        wxString path;
        bool refused;
    } cases[] = {
        {"out/report.pdf", false},
        {"/abs/report.pdf", false},
        {"r\xc3\xa9sum\xc3\xa9.pdf", false},
        {"..report.pdf", false},
        {"nl.txt\r\nDELE ok.txt", true},
        {"nl.txt\nDELE ok.txt", true},
        {wxString("nul\0.txt", 8), true},
        {"tab\t.txt", true},
        {"del\x7f.txt", true},
        {wxString::FromUTF8("c1\xc2\x85.txt"), true},
        {"../up.txt", true},
        {"a/../b.txt", true},
        {"a/..", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.ToStdString());
        EXPECT_EQ(!RemotePathProblem(c.path).empty(), c.refused) << RemotePathProblem(c.path);
    }
    // A password is named, never shown.
    const wxString problem = ControlCharacterProblem("The password", "secret\r\nDELE x");
    // The message opens with the label passed in and leaves the value out, so it can be shown or
    // logged for a password too.
    EXPECT_TRUE(problem.StartsWith("The password")) << problem;
    EXPECT_FALSE(problem.Contains("secret"));
    EXPECT_TRUE(ControlCharacterProblem("The server", "host.example").empty());
    // Send's prompt asks again for such a destination.
    EXPECT_FALSE(
        DestinationProblem(SplitConnectString("u:p@host/nl.txt\r\nDELE ok.txt")).empty());
    // The account is checked as well as the path: here the line break sits in the user name.
    EXPECT_FALSE(DestinationProblem(SplitConnectString("u\n:p@host/ok.txt")).empty());
    EXPECT_FALSE(DestinationProblem(SplitConnectString("sftp://u@host/../ok.txt")).empty());
    EXPECT_TRUE(DestinationProblem(SplitConnectString("sftp://u@host/out/ok.txt")).empty());
}

// Known-hosts files write a host on another port as "[host]:port", so a bare name speaks for port
// 22 only. For 3423 the plain and the certificate authority lines go. The hashed line stays
// because its host cannot be read from it, and the revoked line stays because dropping it would
// lose a refusal.
TEST(TransferNames, OnlyBracketedEntriesVouchForAPortOtherThan22)
{
    const wxString file =
        "127.0.0.1 ssh-ed25519 AAAAplain\n"
        "[127.0.0.1]:3423 ssh-ed25519 AAAAported\n"
        "other,[127.0.0.1]:3423 ssh-ed25519 AAAAlisted\n"
        "|1|c2FsdA==|aGFzaA== ssh-ed25519 AAAAhashed\n"
        "@revoked 127.0.0.1 ssh-ed25519 AAAArevoked\n"
        "@cert-authority 127.0.0.1 ssh-ed25519 AAAAca\n";
    EXPECT_EQ(KnownHostsForPort(file, 22), file);
    EXPECT_EQ(KnownHostsForPort(file, 3423),
              "[127.0.0.1]:3423 ssh-ed25519 AAAAported\n"
              "other,[127.0.0.1]:3423 ssh-ed25519 AAAAlisted\n"
              "|1|c2FsdA==|aGFzaA== ssh-ed25519 AAAAhashed\n"
              "@revoked 127.0.0.1 ssh-ed25519 AAAArevoked\n");
}
