#pragma once
// A MariaDB server of one test's own (scripts/dbserver in a folder of its own, loopback only,
// with the vexa login), for tests that stop or kill the server under a run: the shared one
// serves tests running in parallel.

#include "db/kcDatabase.h"
#include "tests/support/command.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace testing_support {

inline unsigned short FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    unsigned short port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// True when a server listens on the port of 127.0.0.1.
inline bool LoopbackPortAnswers(unsigned short port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Gives a server just started up to four seconds to listen on the port of 127.0.0.1.
inline void AwaitLoopbackPort(unsigned short port)
{
    for (int i = 0; i < 200 && !LoopbackPortAnswers(port); ++i)
        ::usleep(20000);
}

// A MariaDB server of this test's own, loopback only, with the vexa login.
class OwnServer {
public:
    OwnServer()
    {
        // Short: the server's socket path must fit a socket address.
        char dir[] = "/tmp/vexa-faults-XXXXXX";
        if (!::mkdtemp(dir)) {
            ADD_FAILURE() << "cannot make a server folder";
            return;
        }
        m_dir = dir;
        m_port = FreeLoopbackPort();
        Start();
    }
    // Starts the server (again, after a kill: its data stays); false when it did not start.
    bool Start()
    {
        m_pid = 0;
        int status = -1;
        const std::string out = CommandOutput(Script("start") + " 2>&1", &status);
        if (status != 0) {
            ADD_FAILURE() << "the test's own server did not start:\n" << out;
            return false;
        }
        std::ifstream pid(m_dir + "/mysqld.pid");
        pid >> m_pid;
        return m_pid > 0;
    }
    ~OwnServer()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
        CommandOutput(Script("stop") + " 2>&1");
        std::error_code ec;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ec);
    }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    // SIGSTOP, and back once the server has stopped: the signal takes a moment to land.
    void Stop() const
    {
        ::kill(m_pid, SIGSTOP);
        for (int i = 0; i < 200 && ProcessState() != 'T'; ++i)
            ::usleep(5000);
    }
    void Continue() const { ::kill(m_pid, SIGCONT); }
    unsigned port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    std::unique_ptr<kcDatabase> Connect(const wxString& database) const
    {
        return std::make_unique<kcDatabase>("127.0.0.1", database, "vexa", "vexa", m_port);
    }

private:
    char ProcessState() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), {});
        const size_t close = all.rfind(')');
        return close != std::string::npos && close + 2 < all.size() ? all[close + 2] : '?';
    }
    std::string Script(const char* command) const
    {
        return "VEXA_DB_DIR=" + ShellQuoted(m_dir) + " VEXA_DB_PORT=" + std::to_string(m_port) +
               " " + ShellQuoted(std::string(VEXA_SOURCE_DIR) + "/scripts/dbserver") + " " +
               command;
    }
    std::string m_dir;
    unsigned short m_port = 0;
    pid_t m_pid = 0;
};

}  // namespace testing_support
