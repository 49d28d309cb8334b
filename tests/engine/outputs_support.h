#pragma once
// Shared by the output tests: the private FTP server of the test script
// (scripts/servers.d/ftp.sh) as the tests see it, and modal dialogs answered without ever
// blocking.

#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <wx/string.h>

// A dialog no expectation answers fails the test and is cancelled, instead of being shown
// for real and waiting forever for a user.
#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS outputs_testing::NoHangModalHook
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace outputs_testing {

class NoHangModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
};

// A message box with this caption whose message contains `part`, answered with `answer`
// (wxID_OK, wxID_YES, ...).
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(const wxString& caption, const wxString& part, int answer)
        : m_caption(caption), m_part(part), m_answer(answer)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetCaption().ToStdString(), m_caption.ToStdString());
        EXPECT_TRUE(dialog->GetMessage().Contains(m_part))
            << "message: " << dialog->GetMessage() << "\nexpected to contain: " << m_part;
        return m_answer;
    }
    wxString GetDefaultDescription() const override
    {
        return "message box \"" + m_caption + "\"";
    }

private:
    wxString m_caption;
    wxString m_part;
    int m_answer;
};

struct FtpServer {
    wxString host;
    unsigned short port = 0;
    wxString user;
    wxString password;
    std::string root;
    std::string log;

    // Fails the calling test when the test script did not start the server.
    static FtpServer FromEnvironment()
    {
        FtpServer s;
        const char* port = std::getenv("VEXA_FTP_PORT");
        const char* root = std::getenv("VEXA_FTP_ROOT");
        if (!port || !root) {
            ADD_FAILURE() << "VEXA_FTP_PORT is not set: run the tests with scripts/test, which "
                             "starts the private FTP server";
            return s;
        }
        s.host = std::getenv("VEXA_FTP_HOST");
        s.port = static_cast<unsigned short>(std::strtoul(port, nullptr, 10));
        s.user = std::getenv("VEXA_FTP_USER");
        s.password = std::getenv("VEXA_FTP_PASSWORD");
        s.root = root;
        if (const char* log = std::getenv("VEXA_FTP_LOG"))
            s.log = log;
        return s;
    }

    std::string LocalPath(const wxString& remote) const
    {
        return root + "/" + remote.ToStdString();
    }
    bool Exists(const wxString& remote) const
    {
        return std::filesystem::exists(LocalPath(remote));
    }
    std::vector<char> Read(const wxString& remote) const;
    void Remove(const wxString& remote) const
    {
        std::error_code ec;
        std::filesystem::remove(LocalPath(remote), ec);
    }
    // The server's log of commands; LogSince(LogSize()) taken before an action gives what the
    // action sent.
    size_t LogSize() const
    {
        std::error_code ec;
        const auto n = std::filesystem::file_size(log, ec);
        return ec ? 0 : static_cast<size_t>(n);
    }
    std::string LogSince(size_t offset) const
    {
        std::ifstream in(log, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // "user:password@host:port/" followed by the remote path.
    wxString ConnectString(const wxString& remote) const
    {
        return wxString::Format("%s:%s@%s:%u/%s", user, password, host, port, remote);
    }
};

using testing_support::ClosedPort;

inline std::vector<char> ReadLocal(const std::string& path)
{
    const std::string bytes = testing_support::FileBytes(path);
    return std::vector<char>(bytes.begin(), bytes.end());
}

inline std::vector<char> FtpServer::Read(const wxString& remote) const
{
    return ReadLocal(LocalPath(remote));
}

// `n` bytes of every value, starting with line ends of every kind and a NUL, which a text
// transfer or encoding would change.
inline std::vector<char> SomeBytes(size_t n)
{
    std::vector<char> bytes(n);
    std::mt19937 gen(11);
    for (char& b : bytes)
        b = static_cast<char>(gen());
    const char ends[] = "a\r\nb\nc\rd\n\r\0e";
    std::copy(ends, ends + sizeof ends - 1, bytes.begin());
    return bytes;
}

}  // namespace outputs_testing
