#include "engine/curlTransfer.h"

#include "db/settings.h"
#include "engine/ftpDestination.h"
#include "engine/ftpUpload.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>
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

krCurl::krCurl()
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
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kTimeoutSeconds);
    // A transfer that stalls for the time limit has failed.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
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
    return curl_easy_perform(m_curl);
}

wxString krCurl::FailureText(CURLcode code) const
{
    const wxString account = wxString::FromUTF8(m_error);
    // libcurl says only "RCPT failed: 550"; the server's own line says why. A refusal the
    // transfer got over (EPSV refused, then PASV) is not the reason: its code is not named.
    const bool serverSaidNo = code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_LOGIN_DENIED ||
                              code == CURLE_UPLOAD_FAILED || code == CURLE_REMOTE_FILE_NOT_FOUND ||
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
                           const wxString& password)
    : m_address(address), m_user(user), m_password(password),
      m_knownHosts(HomeFile("known_hosts"))
{
}

krCurlUpload::~krCurlUpload() { Close(); }

void krCurlUpload::Close() { m_curl.reset(); }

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
    m_curl = std::make_unique<krCurl>();
    CURL* h = m_curl->Handle();
    if (!h)
        return;
    curl_easy_setopt(h, CURLOPT_USERNAME, static_cast<const char*>(m_user.utf8_str()));
    if (m_address.scheme == krTransferScheme::kSftp) {
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "sftp");
        curl_easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS,
                         static_cast<const char*>(m_knownHosts.utf8_str()));
        curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &krCurlUpload::OnHostKey);
        curl_easy_setopt(h, CURLOPT_SSH_KEYDATA, this);
        if (m_password.empty()) {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
            curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE,
                             static_cast<const char*>(UserSshKey().utf8_str()));
            // Empty: the public key is derived from the private one.
            curl_easy_setopt(h, CURLOPT_SSH_PUBLIC_KEYFILE, "");
        } else {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                             static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            curl_easy_setopt(h, CURLOPT_PASSWORD, static_cast<const char*>(m_password.utf8_str()));
        }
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
        return wxString::Format("The SFTP server %s is not known: its host key is not in %s. "
                                "The connection was refused; add the server's key there "
                                "once you have checked it.",
                                where, m_knownHosts);
    if (m_hostKey == CURLKHMATCH_MISMATCH)
        return wxString::Format("The host key of the SFTP server %s has changed: it is not "
                                "the key stored in %s. The connection was refused.",
                                where, m_knownHosts);
    if (m_address.scheme == krTransferScheme::kSftp && m_password.empty() && UserSshKey().empty())
        return wxString::Format("No password and no SSH key (~/.ssh/id_ed25519, id_ecdsa or "
                                "id_rsa) to log in to %s with",
                                where);
    return m_curl ? m_curl->FailureText(code) : wxString(curl_easy_strerror(code));
}

int krCurlUpload::OnHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match,
                            void* self)
{
    static_cast<krCurlUpload*>(self)->m_hostKey = match;
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

bool krCurlUpload::Connect()
{
    Prepare();
    m_hostKey = CURLKHMATCH_OK;
    m_reply.clear();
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
    const Commands remove({(m_address.scheme == krTransferScheme::kSftp ? "*rm " : "*DELE ") +
                           QuotePath(partial)});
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
        RemovePartial(partial);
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
                                     const wxString& password, bool passive)
{
    const krServerAddress address = ParseServerAddress(server);
    if (address.scheme == krTransferScheme::kFtp)
        return std::make_unique<krFtpUpload>(address.host, address.port, user, password, passive);
    return std::make_unique<krCurlUpload>(address, user, password);
}
