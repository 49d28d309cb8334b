#pragma once
// Transfers through libcurl: FTP, FTP with explicit TLS and SFTP uploads, and the handle the
// e-mail output shares with them. Every transfer waits for its server at most the run's
// Timeout at any step, and a transfer that moves no byte for that long has failed. TLS
// certificates are always verified, against the system's store or the private CA file of the
// settings ("TlsCaFile"); SFTP servers must be known by their host key in ~/.ssh/known_hosts
// (for a port other than 22, by a "[host]:port" entry).

#include "delivery/krFtpDestination.h"
#include "delivery/krUpload.h"

#include <wx/string.h>

#include <curl/curl.h>

#include <chrono>
#include <iosfwd>

// The settings key of a private CA file (PEM) that TLS servers may also be verified against.
inline constexpr const char* kTlsCaFileKey = "TlsCaFile";
// The CA file of the settings, empty when none is set.
wxString TlsCaFile();

// One libcurl easy handle with what every transfer here needs: no proxy, no signals, time
// limits, certificate verification, and the server's replies kept for messages (only what
// the server said: what the client sent, passwords included, is never kept).
class krCurl {
public:
    // `timeoutSeconds`: how long any step may wait for the server (0: no limit).
    explicit krCurl(unsigned timeoutSeconds = kTimeoutSeconds);
    ~krCurl();
    krCurl(const krCurl&) = delete;
    krCurl& operator=(const krCurl&) = delete;

    CURL* Handle() const { return m_curl; }
    // Verifies the peer's certificate and name; adds the settings' CA file when there is one.
    void VerifyTls();
    CURLcode Perform();
    // The server no longer answers: the connection is cut, so that closing it (an SFTP
    // good-bye, a QUIT) fails at once instead of waiting out the Timeout once more.
    void Abandon();
    // Why the last Perform failed: the server's own refusal (a 4xx or 5xx reply) when it is
    // the one libcurl gave up on, otherwise libcurl's account of it.
    wxString FailureText(CURLcode code) const;
    // The last reply line the server sent, empty when none.
    const wxString& LastReplyLine() const { return m_lastReply; }

    // The wait of a transfer that has no Timeout of its own to go by.
    static constexpr unsigned kTimeoutSeconds = 30;
    unsigned TimeoutSeconds() const { return m_timeoutSeconds; }

private:
    static int OnProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                          curl_off_t uploaded);
    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);

    CURL* m_curl;
    unsigned m_timeoutSeconds;
    // Bytes moved by the running transfer, and when the last of them moved.
    curl_off_t m_moved = -1;
    std::chrono::steady_clock::time_point m_lastMove;
    bool m_stalled = false;
    char m_error[CURL_ERROR_SIZE];
    wxString m_lastReply;
    wxString m_lastRefusal;  // the last 4xx or 5xx reply
    std::string m_partial;   // a reply line not yet ended
};

// Uploads over FTP (passive or active, binary), FTPS (AUTH TLS on the FTP port, data channel
// protected too, always passive) or SFTP, beside the report's name (PartialRemotePath) and
// renamed onto it once complete.
class krCurlUpload : public krUpload {
public:
    krCurlUpload(const krServerAddress& address, const wxString& user, const wxString& password,
                 bool passive, unsigned timeoutSeconds);
    ~krCurlUpload() override;

    bool Connect() override;
    Result Upload(const wxString& remotePath, const std::vector<char>& bytes,
                  const std::function<void()>& started = {}) override;
    wxString LastReply() const override { return m_reply; }
    void Close() override;

    void Dump(std::ostream& out) const;

private:
    void Prepare();
    wxString UrlOf(const wxString& remotePath) const;
    // A path as the quote commands take it: the name alone over FTP (libcurl stands in its
    // folder then), the whole path in double quotes over SFTP.
    wxString QuotePath(const wxString& remotePath) const;
    // Removes an upload that was not put in place; failures are ignored.
    void RemovePartial(const wxString& partial);
    wxString Describe(CURLcode code) const;
    // The known_hosts file libcurl is given: the user's own for port 22, otherwise a copy of
    // the lines that may vouch for that port (KnownHostsForPort); empty when it cannot be made.
    wxString KnownHostsFile();
    static int OnHostKey(CURL*, const curl_khkey* known, const curl_khkey* found,
                         curl_khmatch match, void* self);

    krServerAddress m_address;
    wxString m_user, m_password;
    bool m_passive;
    unsigned m_timeoutSeconds;
    std::unique_ptr<krCurl> m_curl;
    wxString m_reply;
    wxString m_knownHosts;
    wxString m_portKnownHosts;  // the copy for a port other than 22, removed with the upload
    curl_khmatch m_hostKey = CURLKHMATCH_OK;
};

// The SSH private key an SFTP login without a password uses: the first of ~/.ssh/id_ed25519,
// id_ecdsa and id_rsa that exists; empty when there is none.
wxString UserSshKey();
