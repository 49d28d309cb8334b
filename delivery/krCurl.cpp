#include "delivery/krCurl.h"

#include "db/settings.h"
#include "delivery/krFtpDestination.h"

#include <wx/config.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {
void InitialiseOnce()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

wxString HomeFile(const wxString& name) { return wxGetHomeDir() + "/.ssh/" + name; }
}  // namespace

wxString TlsCaFile()
{
    wxConfigBase* store = wxConfigBase::Get(false);
    return store ? settings::ReadRoot(*store, kTlsCaFileKey) : wxString();
}

wxString UserSshKey()
{
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"})
        if (wxFileExists(HomeFile(name)))
            return HomeFile(name);
    return wxString();
}

krCurl::krCurl(unsigned timeoutSeconds) : m_timeoutSeconds(timeoutSeconds)
{
    InitialiseOnce();
    m_curl = curl_easy_init();
    m_error[0] = '\0';
    if (!m_curl)
        return;
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    // A proxy from the environment would take the report (and the password) elsewhere.
    curl_easy_setopt(m_curl, CURLOPT_PROXY, "");
    curl_easy_setopt(m_curl, CURLOPT_NOPROXY, "*");
    // 0 is libcurl's "no limit" for the last two, and its own 300 seconds for the connect.
    const long seconds = static_cast<long>(timeoutSeconds);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // A transfer that moves no byte for the time limit has failed (a stopped server, a cable
    // pulled): the write would otherwise wait for as long as the network keeps the link.
    // libcurl's own low-speed limit goes by an average over several seconds, which fails a
    // stopped transfer seconds after the limit; this goes by the last byte that moved.
    if (timeoutSeconds > 0) {
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &krCurl::OnProgress);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    }
    curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &krCurl::OnDebug);
    curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
    VerifyTls();
}

krCurl::~krCurl()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

void krCurl::VerifyTls()
{
    if (!m_curl)
        return;
    curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const wxString ca = TlsCaFile();
    if (!ca.empty())
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, static_cast<const char*>(ca.utf8_str()));
}

CURLcode krCurl::Perform()
{
    m_error[0] = '\0';
    m_lastReply.clear();
    m_lastRefusal.clear();
    m_partial.clear();
    if (!m_curl)
        return CURLE_FAILED_INIT;
    m_moved = -1;
    m_stalled = false;
    m_lastMove = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(m_curl);
    if (code == CURLE_ABORTED_BY_CALLBACK && m_stalled) {
        std::snprintf(m_error, sizeof m_error, "no byte moved for %u seconds", m_timeoutSeconds);
        return CURLE_OPERATION_TIMEDOUT;
    }
    return code;
}

void krCurl::Abandon()
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (m_curl && curl_easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
        socket != CURL_SOCKET_BAD)
        ::shutdown(socket, SHUT_RDWR);
}

int krCurl::OnProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                       curl_off_t uploaded)
{
    auto* c = static_cast<krCurl*>(self);
    const auto now = std::chrono::steady_clock::now();
    const curl_off_t moved = downloaded + uploaded;
    if (moved != c->m_moved) {
        c->m_moved = moved;
        c->m_lastMove = now;
        return 0;
    }
    if (now - c->m_lastMove < std::chrono::seconds(c->m_timeoutSeconds))
        return 0;
    c->m_stalled = true;
    // libcurl would still close the file on the server, and wait for that as long again.
    c->Abandon();
    return 1;
}

wxString krCurl::FailureText(CURLcode code) const
{
    const wxString account = wxString::FromUTF8(m_error);
    // libcurl says only "RCPT failed: 550"; the server's own line says why. A refusal the
    // transfer got over (EPSV refused, then PASV) is not the reason: its code is not named.
    const bool serverSaidNo = code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_LOGIN_DENIED ||
                              code == CURLE_UPLOAD_FAILED ||
                              code == CURLE_REMOTE_FILE_NOT_FOUND ||
                              code == CURLE_REMOTE_DISK_FULL || code == CURLE_QUOTE_ERROR;
    if (!m_lastRefusal.empty() &&
        (serverSaidNo || account.empty() || account.Contains(m_lastRefusal.Left(3))))
        return m_lastRefusal;
    if (!account.empty())
        return account;
    return wxString::FromUTF8(curl_easy_strerror(code));
}

int krCurl::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    // Only the server's replies: what went out holds the password.
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* c = static_cast<krCurl*>(self);
    c->m_partial.append(data, size);
    size_t end;
    while ((end = c->m_partial.find('\n')) != std::string::npos) {
        std::string line = c->m_partial.substr(0, end);
        c->m_partial.erase(0, end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        c->m_lastReply = wxString::FromUTF8(line.data(), line.size());
        if (line[0] == '4' || line[0] == '5')
            c->m_lastRefusal = c->m_lastReply;
    }
    return 0;
}

krCurlUpload::krCurlUpload(const krServerAddress& address, const wxString& user,
                           const wxString& password, bool passive, unsigned timeoutSeconds)
    : m_address(address), m_user(user), m_password(password), m_passive(passive),
      m_timeoutSeconds(timeoutSeconds), m_knownHosts(HomeFile("known_hosts"))
{
}

krCurlUpload::~krCurlUpload() { Close(); }

void krCurlUpload::Close()
{
    m_curl.reset();
    if (!m_portKnownHosts.empty()) {
        wxLogNull quiet;
        wxRemoveFile(m_portKnownHosts);
        m_portKnownHosts.clear();
    }
}

wxString krCurlUpload::KnownHostsFile()
{
    if (m_address.port == 22)
        return m_knownHosts;
    if (!m_portKnownHosts.empty())
        return m_portKnownHosts;
    wxString text;
    {
        wxLogNull quiet;
        wxFFile in(m_knownHosts, "rb");
        if (in.IsOpened() && !in.ReadAll(&text, wxConvUTF8))
            return wxString();
    }
    // CreateTempFileName makes the file readable by its owner only.
    const wxString copy = wxFileName::CreateTempFileName("vexa-known_hosts");
    if (copy.empty())
        return wxString();
    wxFFile out(copy, "wb");
    const wxString kept = KnownHostsForPort(text, m_address.port);
    const wxScopedCharBuffer bytes = kept.utf8_str();
    const bool written = out.IsOpened() &&
                         out.Write(bytes.data(), bytes.length()) == bytes.length() && out.Close();
    if (!written) {
        wxLogNull quiet;
        wxRemoveFile(copy);
        return wxString();
    }
    m_portKnownHosts = copy;
    return copy;
}

wxString krCurlUpload::UrlOf(const wxString& remotePath) const
{
    const bool sftp = m_address.scheme == krTransferScheme::kSftp;
    // "ftps://" would be TLS from the first byte; explicit TLS starts as FTP and asks for it.
    wxString url = wxString::Format("%s://%s:%u/", sftp ? "sftp" : "ftp",
                                    m_address.host.Contains(":") ? "[" + m_address.host + "]"
                                                                 : m_address.host,
                                    m_address.port);
    wxString path = remotePath;
    // As over FTP, a path without a leading "/" is taken from the folder the login starts in.
    if (sftp && !path.StartsWith("/"))
        url += "~/";
    else if (path.StartsWith("/"))
        url += "/";
    while (path.StartsWith("/"))
        path = path.Mid(1);
    wxStringTokenizer parts(path, "/", wxTOKEN_RET_EMPTY_ALL);
    bool first = true;
    while (parts.HasMoreTokens()) {
        const wxString token = parts.GetNextToken();
        const wxScopedCharBuffer part = token.utf8_str();
        char* escaped = curl_easy_escape(m_curl->Handle(), part.data(),
                                         static_cast<int>(part.length()));
        if (!first)
            url += "/";
        url += wxString::FromUTF8(escaped ? escaped : "");
        curl_free(escaped);
        first = false;
    }
    return url;
}

void krCurlUpload::Prepare()
{
    m_curl = std::make_unique<krCurl>(m_timeoutSeconds);
    CURL* h = m_curl->Handle();
    if (!h)
        return;
    // The path goes as it was typed: libcurl would otherwise resolve "a/./b" and "~/../x"
    // itself, into folders the path never named.
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_USERNAME, static_cast<const char*>(m_user.utf8_str()));
    if (m_address.scheme == krTransferScheme::kSftp) {
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "sftp");
        // No file at all (it could not be made) is no known host, never any host.
        const wxString knownHosts = KnownHostsFile();
        curl_easy_setopt(
            h, CURLOPT_SSH_KNOWNHOSTS,
            static_cast<const char*>(
                (knownHosts.empty() ? m_knownHosts + ".none" : knownHosts).utf8_str()));
        curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &krCurlUpload::OnHostKey);
        curl_easy_setopt(h, CURLOPT_SSH_KEYDATA, this);
        if (m_password.empty()) {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                             static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
            curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE,
                             static_cast<const char*>(UserSshKey().utf8_str()));
            // Empty: the public key is derived from the private one.
            curl_easy_setopt(h, CURLOPT_SSH_PUBLIC_KEYFILE, "");
        } else {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                             static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            curl_easy_setopt(h, CURLOPT_PASSWORD,
                             static_cast<const char*>(m_password.utf8_str()));
        }
    } else if (m_address.scheme == krTransferScheme::kFtp) {
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(h, CURLOPT_PASSWORD, static_cast<const char*>(m_password.utf8_str()));
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
        // PASV and PORT, as this program always asked: the older servers and firewalls a
        // plain FTP server sits behind know those, not EPSV and EPRT.
        curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
        // "-": the server connects back to the address this side of the control connection.
        curl_easy_setopt(h, CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    } else {
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(h, CURLOPT_PASSWORD, static_cast<const char*>(m_password.utf8_str()));
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
        // Always passive over TLS: this libcurl cannot open an active data connection on a
        // TLS session, and no firewall can read the encrypted PORT command to let the
        // server's connection in.
        curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
    }
}

wxString krCurlUpload::Describe(CURLcode code) const
{
    const wxString where = wxString::Format("%s:%u", m_address.host, m_address.port);
    if (m_hostKey == CURLKHMATCH_MISSING)
        return wxString::Format(
            "The SFTP server %s is not known: its host key is not in %s. "
            "The connection was refused; add the server's key there "
            "once you have checked it.",
            where, m_knownHosts);
    if (m_hostKey == CURLKHMATCH_MISMATCH)
        return wxString::Format(
            "The host key of the SFTP server %s has changed: it is not "
            "the key stored in %s. The connection was refused.",
            where, m_knownHosts);
    if (m_address.scheme == krTransferScheme::kSftp && m_password.empty() && UserSshKey().empty())
        return wxString::Format(
            "No password and no SSH key (~/.ssh/id_ed25519, id_ecdsa or "
            "id_rsa) to log in to %s with",
            where);
    const wxString said = m_curl ? m_curl->FailureText(code) : wxString(curl_easy_strerror(code));
    const char* const protocol = m_address.scheme == krTransferScheme::kSftp   ? "SFTP"
                                 : m_address.scheme == krTransferScheme::kFtps ? "FTPS"
                                                                               : "FTP";
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return wxString::Format("No %s server answers at %s: %s", protocol, where, said);
    case CURLE_COULDNT_CONNECT: {
        // libcurl says only that it could not connect; the system says why.
        long error = 0;
        if (m_curl && m_curl->Handle())
            curl_easy_getinfo(m_curl->Handle(), CURLINFO_OS_ERRNO, &error);
        const wxString system =
            error ? " (" + wxString::FromUTF8(std::strerror(static_cast<int>(error))) + ")"
                  : wxString();
        return wxString::Format("No %s server answers at %s: %s%s", protocol, where, said,
                                system);
    }
    case CURLE_OPERATION_TIMEDOUT:
        return wxString::Format(
            "The %s server %s did not answer within the Timeout of %u "
            "seconds: %s",
            protocol, where, m_timeoutSeconds, said);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return wxString::Format("The connection to the %s server %s broke: %s", protocol, where,
                                said);
    default:
        return said;
    }
}

int krCurlUpload::OnHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match,
                            void* self)
{
    static_cast<krCurlUpload*>(self)->m_hostKey = match;
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

bool krCurlUpload::Connect()
{
    m_hostKey = CURLKHMATCH_OK;
    m_reply.clear();
    using Field = std::pair<const char*, const wxString&>;
    for (const auto& [what, text] :
         {Field{"The server", m_address.host}, Field{"The user name", m_user},
          Field{"The password", m_password}}) {
        m_reply = ControlCharacterProblem(what, text);
        if (!m_reply.empty())
            return false;
    }
    Prepare();
    CURL* h = m_curl->Handle();
    if (!h) {
        m_reply = curl_easy_strerror(CURLE_FAILED_INIT);
        return false;
    }
    // Logging in without a transfer; the upload then uses the same connection.
    curl_easy_setopt(h, CURLOPT_URL, static_cast<const char*>(UrlOf(wxString()).utf8_str()));
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    const CURLcode code = m_curl->Perform();
    if (code == CURLE_OK) {
        m_reply = m_curl->LastReplyLine();
        return true;
    }
    m_reply = Describe(code);
    m_curl.reset();
    return false;
}

namespace {
// The server no longer answers on this connection.
bool ServerGone(CURLcode code)
{
    return code == CURLE_OPERATION_TIMEDOUT || code == CURLE_SEND_ERROR ||
           code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING || code == CURLE_COULDNT_CONNECT;
}

struct Source {
    const std::vector<char>* bytes;
    size_t offset = 0;
    bool started = false;
    const std::function<void()>* onStart;
};

size_t ReadSource(char* buffer, size_t size, size_t count, void* data)
{
    auto* s = static_cast<Source*>(data);
    if (!s->started) {
        s->started = true;
        if (*s->onStart)
            (*s->onStart)();
    }
    const size_t n = std::min(size * count, s->bytes->size() - s->offset);
    if (n)
        std::memcpy(buffer, s->bytes->data() + s->offset, n);
    s->offset += n;
    return n;
}
}  // namespace

wxString krCurlUpload::QuotePath(const wxString& remotePath) const
{
    if (m_address.scheme != krTransferScheme::kSftp) {
        // After the transfer libcurl stands in the file's folder: the name alone.
        return remotePath.AfterLast('/');
    }
    // SFTP commands name whole paths; the server takes a relative one from the folder the
    // login starts in, as the upload's "~/" does.
    wxString path = remotePath;
    path.Replace("\\", "\\\\");
    path.Replace("\"", "\\\"");
    return "\"" + path + "\"";
}

namespace {
// The commands of one list, freed when it goes.
class Commands {
public:
    explicit Commands(const std::vector<wxString>& commands)
    {
        for (const wxString& c : commands)
            m_list = curl_slist_append(m_list, static_cast<const char*>(c.utf8_str()));
    }
    ~Commands() { curl_slist_free_all(m_list); }
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;
    curl_slist* List() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};
}  // namespace

void krCurlUpload::RemovePartial(const wxString& partial)
{
    if (!m_curl || !m_curl->Handle())
        return;
    CURL* h = m_curl->Handle();
    // "*": a file that is not there is no failure of the clean-up.
    const Commands remove(
        {(m_address.scheme == krTransferScheme::kSftp ? "*rm " : "*DELE ") + QuotePath(partial)});
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_URL, static_cast<const char*>(UrlOf(partial).utf8_str()));
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, remove.List());
    m_curl->Perform();
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
}

krUpload::Result krCurlUpload::Upload(const wxString& remotePath, const std::vector<char>& bytes,
                                      const std::function<void()>& started)
{
    m_reply = RemotePathProblem(remotePath);
    if (!m_reply.empty())
        return Result::kRefused;
    if (!m_curl && !Connect())
        return Result::kRefused;
    CURL* h = m_curl->Handle();
    // The bytes go beside the report's name, and are renamed onto it only once the server
    // has confirmed the transfer and holds every byte.
    const wxString partial = PartialRemotePath(remotePath);
    Source source{&bytes, 0, false, &started};
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_URL, static_cast<const char*>(UrlOf(partial).utf8_str()));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadSource);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    CURLcode code = m_curl->Perform();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    if (code != CURLE_OK || source.offset != bytes.size()) {
        m_reply = Describe(code);
        // Nothing was asked of the data yet: the server refused the path itself.
        if (!source.started)
            return Result::kRefused;
        // A server that stopped answering or went away would only make the clean-up wait
        // out the Timeout once more; what it holds stays under the partial name.
        if (!ServerGone(code))
            RemovePartial(partial);
        else
            m_curl->Abandon();
        return Result::kFailed;
    }
    const wxString confirmed = m_curl->LastReplyLine();

    // What the server holds: a transfer it confirmed may still have lost bytes on the way in.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    code = m_curl->Perform();
    curl_off_t held = -1;
    if (code == CURLE_OK)
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &held);
    if (held >= 0 && static_cast<unsigned long long>(held) != bytes.size()) {
        m_reply = wxString::Format("The server holds %lld of the %zu bytes sent.",
                                   static_cast<long long>(held), bytes.size());
        RemovePartial(partial);
        return Result::kFailed;
    }

    // An SFTP rename does not replace a file (OpenSSH): the older report goes first, now that
    // the new one is whole on the server.
    const bool sftp = m_address.scheme == krTransferScheme::kSftp;
    const Commands putInPlace =
        sftp ? Commands({"*rm " + QuotePath(remotePath),
                         "rename " + QuotePath(partial) + " " + QuotePath(remotePath)})
             : Commands({"RNFR " + QuotePath(partial), "RNTO " + QuotePath(remotePath)});
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, putInPlace.List());
    code = m_curl->Perform();
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    if (code == CURLE_OK) {
        m_reply = confirmed;
        return Result::kSent;
    }
    m_reply = Describe(code);
    RemovePartial(partial);
    return Result::kFailed;
}

void krCurlUpload::Dump(std::ostream& out) const { out << "Dump : krCurlUpload\n"; }

std::unique_ptr<krUpload> MakeUpload(const wxString& server, const wxString& user,
                                     const wxString& password, bool passive,
                                     unsigned timeoutSeconds)
{
    return std::make_unique<krCurlUpload>(ParseServerAddress(server), user, password, passive,
                                          timeoutSeconds);
}
