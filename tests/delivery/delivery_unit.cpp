// The plain rules of the delivery routes: which transfer a server text asks for, the
// recipients of an e-mail trigger, the attachment's type and the mail server's settings.

#include "delivery/krCurl.h"
#include "delivery/krMail.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <gtest/gtest.h>

TEST(ServerAddress, SchemeHostAndPortOfEveryForm)
{
    const struct {
        const char* server;
        krTransferScheme scheme;
        const char* host;
        unsigned short port;
    } cases[] = {
        // Plain FTP stays exactly as before, a port that is no number included.
        {"files.example", krTransferScheme::kFtp, "files.example", 21},
        {"files.example:2121", krTransferScheme::kFtp, "files.example", 2121},
        {"files.example:99999", krTransferScheme::kFtp, "files.example:99999", 21},
        {"ftps://files.example", krTransferScheme::kFtps, "files.example", 21},
        {"FTPS://files.example:990/", krTransferScheme::kFtps, "files.example", 990},
        {"sftp://files.example", krTransferScheme::kSftp, "files.example", 22},
        {"sftp://127.0.0.1:2222", krTransferScheme::kSftp, "127.0.0.1", 2222},
        {"sftp://files.example:x", krTransferScheme::kSftp, "files.example:x", 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        const krServerAddress a = ParseServerAddress(c.server);
        EXPECT_EQ(a.scheme, c.scheme);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
    }
}

TEST(MailRules, RecipientsAreAddressesAsMailWritesThemAndNothingElse)
{
    // Each recipient as {name, address}.
    using Boxes = std::vector<std::pair<const char*, const char*>>;
    const struct {
        const char* list;
        Boxes to;  // empty with `refused` set: the list is refused
        // A piece of text the error must hold. The row with a line break expects it written out as
        // backslash letters, and the first NOTIFY row ends at SUCCESS because the comma after it
        // had already parted the list.
        const char* refused;
    } cases[] = {
        {" ann@example.org,bob@example.org ,, ;cy@x.y",
         {{"", "ann@example.org"}, {"", "bob@example.org"}, {"", "cy@x.y"}},
         nullptr},
        {" , ", {}, nullptr},
        {"Ann Doe <ann@example.org>", {{"Ann Doe", "ann@example.org"}}, nullptr},
        {"\"Doe, Ann\" <ann@example.org>, bob@example.org",
         {{"Doe, Ann", "ann@example.org"}, {"", "bob@example.org"}},
         nullptr},
        {"\"Ann \\\"A\\\" Doe\" < ann@example.org >",
         {{"Ann \"A\" Doe", "ann@example.org"}},
         nullptr},
        {"ann@example.org (Ann, sales)", {{"", "ann@example.org"}}, nullptr},
        {"\xC3\x89lise M\xC3\xBCller <elise@example.org>",
         {{"\xC3\x89lise M\xC3\xBCller", "elise@example.org"}},
         nullptr},
        {"\"a b\"@example.org, o'brien+x@[127.0.0.1]",
         {{"", "\"a b\"@example.org"}, {"", "o'brien+x@[127.0.0.1]"}},
         nullptr},
        {"x@y> NOTIFY=SUCCESS,FAILURE ORCPT=rfc822;x@evil", {}, "\"x@y> NOTIFY=SUCCESS\""},
        {"ann@example.org, x@y NOTIFY=NEVER", {}, "\"x@y NOTIFY=NEVER\""},
        {"<x@y> NOTIFY=NEVER", {}, "\"<x@y> NOTIFY=NEVER\""},
        {"ann@example.org\r\nRCPT TO:<evil@x>", {}, "\"ann@example.org\\r\\nRCPT TO:<evil@x>\""},
        {"Ann <ann@example.org", {}, "Ann <ann@example.org"},
        {"\"Ann <ann@example.org>", {}, "\"Ann <ann@example.org>"},
        {"ann", {}, "\"ann\""},
        {"ann@", {}, "\"ann@\""},
        {"ann..doe@example.org", {}, "ann..doe"},
        {"\xC3\xA9@example.org", {}, "@example.org"},
        {"Ann: ann@x.y", {}, "Ann: ann@x.y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<krMailbox> to;
        wxString error;
        // The rows hold UTF-8 bytes, so they are converted explicitly rather than by the locale.
        // An empty list also returns true; only a refusal returns false.
        EXPECT_EQ(ParseRecipients(wxString::FromUTF8(c.list), to, error), c.refused == nullptr);
        if (c.refused) {
            EXPECT_TRUE(to.empty());
            EXPECT_TRUE(error.Contains(wxString::FromUTF8(c.refused))) << error;
            EXPECT_TRUE(error.Contains("is not an e-mail address")) << error;
            continue;
        }
        // The loop below indexes the expected list by the size of the parsed one, so a difference
        // in length has to end the test here.
        ASSERT_EQ(to.size(), c.to.size());
        for (size_t i = 0; i < to.size(); ++i) {
            EXPECT_EQ(to[i].name, wxString::FromUTF8(c.to[i].first)) << i;
            EXPECT_EQ(to[i].address, c.to[i].second) << i;
        }
    }
}

// The extension alone picks the type, in either case, and a name without one is sent as plain
// bytes. The second half reads the mail settings from configuration texts held in memory, then
// writes them and reads them back.
TEST(MailRules, AttachmentTypesAndSettings)
{
    EXPECT_EQ(AttachmentType("Sales.PDF"), "application/pdf");
    EXPECT_EQ(AttachmentType("rows.txt"), "text/plain; charset=UTF-8");
    EXPECT_EQ(AttachmentType("rows.csv"), "text/csv; charset=UTF-8");
    EXPECT_EQ(AttachmentType("book.xlsx"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(AttachmentType("archive"), "application/octet-stream");

    // Defaults: STARTTLS on 587, TLS on 465; a stored port wins.
    wxStringInputStream none("");
    wxFileConfig empty(none);
    krMailServer s = ReadMailServer(empty);
    EXPECT_EQ(s.security, krMailServer::Security::kStartTls);
    EXPECT_EQ(s.port, 587);
    // The group has no port, so the 465 expected below can only come from the security setting.
    wxStringInputStream tls("[Mail]\nHost=mail.example\nSecurity=tls\nSender=r@example\n");
    wxFileConfig withTls(tls);
    withTls.SetExpandEnvVars(false);  // as the program's store reads
    s = ReadMailServer(withTls);
    EXPECT_EQ(s.security, krMailServer::Security::kTls);
    EXPECT_EQ(s.port, 465);
    EXPECT_EQ(s.host, "mail.example");

    s.port = 2525;
    // With expansion on, reading would put the environment's value in place of $HOME; the
    // semicolon and hash can begin a comment in such a file. The password has to come back
    // character for character.
    s.password = "pa$HOME:;#";
    ASSERT_TRUE(WriteMailServer(withTls, s));
    const krMailServer back = ReadMailServer(withTls);
    // TLS is still set, so 2525 rather than 465 shows that the stored port goes before the
    // default.
    EXPECT_EQ(back.port, 2525);
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.sender, "r@example");
    EXPECT_TRUE(withTls.GetPath().empty());  // the group it was in
}
