#pragma once
// One FTP connection that uploads a report file, with the toolkit's FTP client. Transfers
// are binary, so the server receives the file's bytes unchanged; passive mode is the client's
// own setting (it opens the data connection itself, which a raw "PASV" could not switch off).

#include <wx/string.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>


class krFtpUpload {
public:
    krFtpUpload(const wxString& host, unsigned short port, const wxString& user,
                const wxString& password, bool passive);
    ~krFtpUpload();
    krFtpUpload(const krFtpUpload&) = delete;
    krFtpUpload& operator=(const krFtpUpload&) = delete;

    // One attempt to connect and log in; may be called again after a failure.
    bool Connect();

    enum class Result {
        kSent,     // the server confirmed the whole file
        kRefused,  // the server refused the path: nothing was sent
        kFailed,   // the transfer started but did not complete
    };
    // `started` runs once the server has accepted the path, before the bytes go out.
    Result Upload(const wxString& remotePath, const std::vector<char>& bytes,
                  const std::function<void()>& started = {});

    // The server's last reply, for the messages the user sees.
    wxString LastReply() const;
    // Logs out and closes the connection.
    void Close();

    void Dump(std::ostream& out) const;

    // Seconds to wait for the server at any step.
    static constexpr int kTimeoutSeconds = 30;

private:
    class Client;
    std::unique_ptr<Client> m_ftp;
    wxString m_failedLogin;
    wxString m_host;
    unsigned short m_port;
};

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const wxString& path, std::vector<char>& bytes);
