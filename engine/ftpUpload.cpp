#include "engine/ftpUpload.h"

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
    if (m_ftp->Connect(m_host, m_port))
        return true;
    m_failedLogin = m_ftp->m_replyBeforeClose;
    return false;
}

krFtpUpload::Result krFtpUpload::Upload(const wxString& remotePath,
                                        const std::vector<char>& bytes,
                                        const std::function<void()>& started)
{
    if (!m_ftp->SetBinary())
        return Result::kRefused;
    std::unique_ptr<wxOutputStream> out(m_ftp->GetOutputStream(remotePath));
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
    if (!written || !m_ftp->GetLastResult().StartsWith("2"))
        return Result::kFailed;
    return Result::kSent;
}

wxString krFtpUpload::LastReply() const
{
    return m_failedLogin.empty() ? m_ftp->GetLastResult() : m_failedLogin;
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
