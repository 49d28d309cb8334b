#pragma once
// One FTP connection that uploads a report file, with the toolkit's FTP client. Transfers
// are binary, so the server receives the file's bytes unchanged; passive mode is the client's
// own setting (it opens the data connection itself, which a raw "PASV" could not switch off).
// The file goes beside its name (PartialRemotePath) and is renamed onto it once the server
// has confirmed the transfer and holds every byte.

#include "engine/upload.h"

#include <iosfwd>

class krFtpUpload : public krUpload {
public:
    krFtpUpload(const wxString& host, unsigned short port, const wxString& user,
                const wxString& password, bool passive);
    ~krFtpUpload() override;
    krFtpUpload(const krFtpUpload&) = delete;
    krFtpUpload& operator=(const krFtpUpload&) = delete;

    bool Connect() override;
    Result Upload(const wxString& remotePath, const std::vector<char>& bytes,
                  const std::function<void()>& started = {}) override;
    wxString LastReply() const override;
    void Close() override;

    void Dump(std::ostream& out) const;

    // Seconds to wait for the server at any step.
    static constexpr int kTimeoutSeconds = 30;

private:
    class Client;
    std::unique_ptr<Client> m_ftp;
    // Finishes an upload stored under `partial`: size checked, renamed onto `remotePath`.
    Result PutInPlace(const wxString& partial, const wxString& remotePath, size_t bytes);
    // The file's size as the server's SIZE reply gives it; -1 when it gives none.
    long long RemoteSize(const wxString& path);

    wxString m_failedLogin;
    wxString m_reply;  // why the last upload failed, kept past the clean-up's replies
    wxString m_host;
    unsigned short m_port;
};

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const wxString& path, std::vector<char>& bytes);
