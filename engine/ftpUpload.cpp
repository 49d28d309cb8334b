#include "engine/ftpUpload.h"

#include "engine/ftpDestination.h"

#include <wx/file.h>
#include <wx/protocol/ftp.h>

#include <ostream>

// The client logs out by itself when the login fails, so its last reply would be the
// server's good-bye; this keeps the reply that said why.
class krFtpUpload::Client : public wxFTP {
public:
    bool Close() override
    {
        m_replyBeforeClose = GetLastResult();
        return wxFTP::Close();
    }
    wxString m_replyBeforeClose;
};

krFtpUpload::krFtpUpload(const wxString& host, unsigned short port, const wxString& user,
                         const wxString& password, bool passive)
    : m_ftp(std::make_unique<Client>()), m_host(host), m_port(port)
{
    m_ftp->SetUser(user);
    m_ftp->SetPassword(password);
    m_ftp->SetPassive(passive);
    m_ftp->SetTimeout(kTimeoutSeconds);
}

krFtpUpload::~krFtpUpload() { Close(); }

bool krFtpUpload::Connect()
{
    if (m_ftp->IsConnected())
        m_ftp->Close();
    m_failedLogin.clear();
    m_reply.clear();
    m_ftp->m_replyBeforeClose.clear();
    if (m_ftp->Connect(m_host, m_port))
        return true;
    m_failedLogin = m_ftp->m_replyBeforeClose;
    m_failedLogin.Trim();
    // No reply at all: nothing answered on that port; the user needs to hear that much.
    if (m_failedLogin.empty())
        m_failedLogin =
            m_ftp->LastError() == wxSOCKET_TIMEDOUT
                ? wxString::Format("The FTP server %s:%u did not answer within %d seconds.",
                                   m_host, m_port, kTimeoutSeconds)
                : wxString::Format("No FTP server answers at %s:%u: the connection was "
                                   "refused, or the host cannot be reached.",
                                   m_host, m_port);
    return false;
}

krFtpUpload::Result krFtpUpload::Upload(const wxString& remotePath,
                                        const std::vector<char>& bytes,
                                        const std::function<void()>& started)
{
    m_reply.clear();
    if (!m_ftp->SetBinary())
        return Result::kRefused;
    const wxString partial = PartialRemotePath(remotePath);
    std::unique_ptr<wxOutputStream> out(m_ftp->GetOutputStream(partial));
    if (!out)
        return Result::kRefused;
    if (started)
        started();
    bool written = true;
    if (!bytes.empty()) {
        out->Write(bytes.data(), bytes.size());
        written = out->LastWrite() == bytes.size() && out->IsOk();
    }
    // Closing the stream ends the data connection and reads the server's verdict on the
    // transfer; a server that could not store the file says so only there.
    out.reset();
    if (!written || !m_ftp->GetLastResult().StartsWith("2")) {
        m_reply = m_ftp->GetLastResult();
        if (m_reply.empty() || m_reply.StartsWith("2"))
            m_reply = "The connection broke before all of the report was sent.";
        m_ftp->RmFile(partial);
        return Result::kFailed;
    }
    return PutInPlace(partial, remotePath, bytes.size());
}

long long krFtpUpload::RemoteSize(const wxString& path)
{
    if (m_ftp->SendCommand("SIZE " + path) != '2')
        return -1;
    unsigned long long size = 0;
    const wxString reply = m_ftp->GetLastResult().Mid(4).Trim();
    return reply.ToULongLong(&size) ? static_cast<long long>(size) : -1;
}

krFtpUpload::Result krFtpUpload::PutInPlace(const wxString& partial, const wxString& remotePath,
                                            size_t bytes)
{
    // A server that confirmed the transfer yet holds fewer bytes has not stored the report.
    const long long held = RemoteSize(partial);
    if (held >= 0 && static_cast<unsigned long long>(held) != bytes) {
        m_reply = wxString::Format("The server holds %lld of the %zu bytes sent.", held, bytes);
        m_ftp->RmFile(partial);
        return Result::kFailed;
    }
    bool partialFound = false;
    const auto rename = [&] {
        partialFound = m_ftp->SendCommand("RNFR " + partial) == '3';
        return partialFound && m_ftp->SendCommand("RNTO " + remotePath) == '2';
    };
    if (rename())
        return Result::kSent;
    m_reply = m_ftp->GetLastResult();
    // Some servers will not rename onto a file that exists: the older report goes, now
    // that the new one is whole on the server.
    if (partialFound && m_reply.StartsWith("5") && m_ftp->RmFile(remotePath) && rename())
        return Result::kSent;
    if (!m_ftp->GetLastResult().StartsWith("2"))
        m_reply = m_ftp->GetLastResult();
    m_ftp->RmFile(partial);
    return Result::kFailed;
}

wxString krFtpUpload::LastReply() const
{
    if (!m_failedLogin.empty())
        return m_failedLogin;
    wxString reply = m_reply.empty() ? m_ftp->GetLastResult() : m_reply;
    return reply.Trim();
}

void krFtpUpload::Close()
{
    if (m_ftp && m_ftp->IsConnected())
        m_ftp->Close();
}

void krFtpUpload::Dump(std::ostream& out) const { out << "Dump : krFtpUpload\n"; }

bool ReadWholeFile(const wxString& path, std::vector<char>& bytes)
{
    bytes.clear();
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    if (length < 0)
        return false;
    bytes.resize(static_cast<size_t>(length));
    return length == 0 || file.Read(bytes.data(), bytes.size()) == static_cast<ssize_t>(length);
}
