#pragma once
// Helpers for the window tests of the application shell and the database choice: profiles
// in the settings store.

#include "tests/support/harness.h"
#include "tests/support/modal.h"

#include "app/kcConfigChooser.h"

#include <gtest/gtest.h>
#include <wx/modalhook.h>

#include <string>
#include <vector>

namespace app_test {

using testing_support::ChooseMenu;
using testing_support::Click;
using testing_support::ClosedPort;
using testing_support::ExpectWith;

struct ProfileText {
    std::string title, host, port, database, user, pass;
};

// Settings-file text holding the given profiles as numbers 0, 1, 2, ...
inline std::string ProfilesFile(const std::vector<ProfileText>& profiles)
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

// While alive, every database choice (a sign-in after a Logout) is answered with profile
// `number` without being shown, and counted.
class AnswerDatabaseChoice : public wxModalDialogHook {
public:
    explicit AnswerDatabaseChoice(int number = 0) : m_number(number) { Register(); }
    ~AnswerDatabaseChoice() override { Unregister(); }
    int Asked() const { return m_asked; }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!dynamic_cast<kcConfigChooser*>(dialog))
            return wxID_NONE;
        ++m_asked;
        return m_number;
    }
    void Exit(wxDialog*) override {}

private:
    int m_number;
    int m_asked = 0;
};

}  // namespace app_test
