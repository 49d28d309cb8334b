#pragma once
// Helpers for the window tests of the application shell and the database choice: profiles
// in the settings store and a port nobody listens on.

#include "tests/support/harness.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace app_test {

using testing_support::ChooseMenu;
using testing_support::Click;
using testing_support::ExpectWith;

struct ProfileText {
    std::string title, host, port, database, user, pass;
};

// Settings-file text holding the given profiles as numbers 0, 1, 2, ...
inline std::string ProfilesFile(std::initializer_list<ProfileText> profiles)
{
    std::string text = "[Databases]\n";
    unsigned n = 0;
    for (const ProfileText& p : profiles) {
        text += "[Databases/" + std::to_string(n++) + "]\n";
        text += "Title=" + p.title + "\nHost=" + p.host + "\nPort=" + p.port +
                "\nDatabase=" + p.database + "\nUser=" + p.user + "\nPass=" + p.pass + "\n";
    }
    return text;
}

// A profile that reaches the test database `database` on the private server.
inline ProfileText TestProfile(const std::string& title, const std::string& database)
{
    const testing_support::ServerInfo s = testing_support::Server();
    return {title, s.host, std::to_string(s.port), database, s.user, s.password};
}

// A loopback port that nothing listens on (it was free a moment ago).
inline unsigned ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace app_test
