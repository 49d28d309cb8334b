#include "delivery/krFtpDestination.h"

#include "output/krOutputKind.h"

#include <wx/tokenzr.h>
#include <wx/translation.h>

#include <random>
#include <utility>

const char* const kConnectStringForms = wxTRANSLATE(
    "Enter where to send the report:\n"
    "user:password@host/path/to/file  (FTP)\n"
    "ftps://user:password@host/path/to/file  (FTP over TLS)\n"
    "sftp://user:password@host/path/to/file  (SFTP; sftp://user@host/... logs in with your SSH key)\n"
    "A port may follow the host (host:2121).");

namespace {
// The scheme a server text starts with ("ftps://"), empty for plain FTP.
wxString SchemeOf(const wxString& text)
{
    const wxString lower = text.Lower();
    for (const char* scheme : {"ftps://", "sftp://", "ftp://"})
        if (lower.StartsWith(scheme))
            return text.Left(wxStrlen(scheme));
    return wxString();
}
}  // namespace

krServerAddress ParseServerAddress(const wxString& server)
{
    krServerAddress a;
    const wxString scheme = SchemeOf(server).Lower();
    if (scheme.empty()) {
        // Plain FTP: the stored text as it always was.
        SplitServerPort(server, a.host, a.port);
        return a;
    }
    unsigned short fallback = 21;
    if (scheme == "ftps://") {
        a.scheme = krTransferScheme::kFtps;
    } else if (scheme == "sftp://") {
        a.scheme = krTransferScheme::kSftp;
        fallback = 22;
    }
    wxString rest = server.Mid(scheme.length());
    while (rest.EndsWith("/"))
        rest.RemoveLast();
    SplitServerPort(rest, a.host, a.port);
    if (a.host == rest)
        a.port = fallback;
    return a;
}

krFtpDestination SplitConnectString(const wxString& connect)
{
    krFtpDestination d;
    wxString scheme = SchemeOf(connect);
    const wxString rest = connect.Mid(scheme.length());
    // "ftp://" is plain FTP, which a server text says by having no scheme.
    if (scheme.Lower() == "ftp://")
        scheme.clear();
    const wxString authority = rest.BeforeFirst('/');
    if (authority.Contains("@")) {
        const wxString account = authority.BeforeFirst('@');
        d.user = account.BeforeFirst(':');
        if (account.Contains(":"))
            d.password = account.AfterLast(':');
    }
    const wxString server = authority.AfterLast('@');
    d.host = server.empty() ? server : scheme + server;
    d.remotePath = rest.AfterFirst('/');
    d.textOnly = IsTextOutputPath(d.remotePath);
    return d;
}

wxString DestinationProblem(const krFtpDestination& to)
{
    if (ParseServerAddress(to.host).host.empty())
        return "The destination names no server: the host goes after the \"@\" "
               "(user:password@host/path/to/file).";
    if (to.remotePath.empty() || to.remotePath.EndsWith("/"))
        return "The destination names no file: the path to the file goes after the host "
               "(user:password@host/path/to/file).";
    using Field = std::pair<const char*, const wxString&>;
    for (const auto& [what, text] :
         {Field{"The server", to.host}, Field{"The user name", to.user},
          Field{"The password", to.password}}) {
        const wxString problem = ControlCharacterProblem(what, text);
        if (!problem.empty())
            return problem;
    }
    return RemotePathProblem(to.remotePath);
}

void SplitServerPort(const wxString& server, wxString& host, unsigned short& port)
{
    host = server;
    port = 21;
    const int colon = server.Find(':', true);
    if (colon == wxNOT_FOUND)
        return;
    const wxString digits = server.Mid(colon + 1);
    if (digits.empty() || digits.length() > 5)
        return;
    unsigned long number = 0;
    for (wxUniChar c : digits) {
        if (c < '0' || c > '9')
            return;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535)
        return;
    host = server.Left(colon);
    port = static_cast<unsigned short>(number);
}

wxString ControlCharacterProblem(const wxString& what, const wxString& text)
{
    for (wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0))
            return wxString::Format(
                "%s holds a control character (code %u), which no "
                "server is sent: nothing was sent.",
                what, static_cast<unsigned>(code));
    }
    return wxString();
}

wxString RemotePathProblem(const wxString& path)
{
    const wxString control = ControlCharacterProblem("The remote path", path);
    if (!control.empty())
        return control;
    wxStringTokenizer steps(path, "/");
    while (steps.HasMoreTokens())
        if (steps.GetNextToken() == "..")
            return wxString::Format(
                "The remote path \"%s\" holds a \"..\" step: a path "
                "names a folder below the one it starts in. Nothing was "
                "sent.",
                path);
    return wxString();
}

wxString KnownHostsForPort(const wxString& knownHosts, unsigned port)
{
    if (port == 22)
        return knownHosts;
    wxString kept;
    wxStringTokenizer lines(knownHosts, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        const wxString line = lines.GetNextToken();
        wxString fields = line;
        fields.Trim(false);
        bool keep = fields.StartsWith("@revoked");
        if (!keep) {
            if (fields.StartsWith("@"))
                fields = fields.AfterFirst(' ').Trim(false);
            const wxString hosts = fields.BeforeFirst(' ');
            // "|1|salt|hash" hashes the name as ssh looked it up: "[host]:port" here.
            keep = hosts.StartsWith("|");
            wxStringTokenizer names(hosts, ",");
            while (!keep && names.HasMoreTokens())
                keep = names.GetNextToken().StartsWith("[");
        }
        if (keep)
            kept += line + "\n";
    }
    return kept;
}

wxString PartialRemotePath(const wxString& path)
{
    static const char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    wxString name = path + ".partial-";
    for (int i = 0; i < 6; ++i)
        name += kLetters[pick(random)];
    return name;
}
