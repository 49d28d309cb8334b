#pragma once
// Helpers for the window tests of the application shell and the database choice.

#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/window.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

namespace app_test {

// Expects a modal dialog of type T; `act` plays the user and returns what ShowModal returns.
template <class T>
class ExpectWith : public wxExpectModalBase<T, ExpectWith<T>> {
public:
    explicit ExpectWith(std::function<int(T*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(T* dialog) const override { return m_act(dialog); }

private:
    std::function<int(T*)> m_act;
};

// What a click on the control `id` of `parent` does.
inline void Click(wxWindow* parent, int id)
{
    wxWindow* control = parent->FindWindow(id);
    ASSERT_NE(control, nullptr) << "no control with id " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
}

// What choosing the menu item `id` of `frame` does.
inline void ChooseMenu(wxWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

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
