#pragma once
// One connection that uploads a report file, whatever carries it: libcurl for FTP, FTP over
// TLS and SFTP (delivery/krCurl).

#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class krUpload {
public:
    virtual ~krUpload() = default;

    // One attempt to connect and log in; may be called again after a failure.
    virtual bool Connect() = 0;

    enum class Result {
        kSent,     // the server confirmed the whole file
        kRefused,  // the server refused the path: nothing was sent
        kFailed,   // the transfer started but did not complete
    };
    // `started` runs once the server has accepted the path, before the bytes go out.
    virtual Result Upload(const wxString& remotePath, const std::vector<char>& bytes,
                          const std::function<void()>& started = {}) = 0;

    // The server's last reply (or why there was none), for the messages the user sees.
    // Never holds a password.
    virtual wxString LastReply() const = 0;
    // Logs out and closes the connection.
    virtual void Close() = 0;
};

// The upload for a send's or a trigger's server text: "host" or "host:port" is plain FTP,
// "ftps://host[:port]" FTP with explicit TLS, "sftp://host[:port]" SFTP (the user's SSH key
// when the password is empty). `passive` is for plain FTP: FTP over TLS is always passive.
// `timeoutSeconds` is the run's Timeout (0: no limit): no step waits longer for the server,
// and a transfer that moves no byte for that long fails.
std::unique_ptr<krUpload> MakeUpload(const wxString& server, const wxString& user,
                                     const wxString& password, bool passive,
                                     unsigned timeoutSeconds);
