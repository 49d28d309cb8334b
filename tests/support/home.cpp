// What every test program sets up before its first test, and the folders a test writes in:
// shared by the program's own main (main.cpp) and by the programs of plain code
// (plainMain.cpp), which link nothing of the toolkit's windows.

#include "tests/support/harness.h"

#include <wx/debug.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

std::string TestHome()
{
    const char* home = std::getenv("HOME");
    return home ? home : "/tmp";
}

std::string TestDir(const std::string& prefix)
{
    const std::string dir = TestHome() + "/" + prefix + "-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        ADD_FAILURE() << "cannot make " << dir << ": " << ec.message();
    return dir;
}

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "toolkit assertion in " << func << ": " << cond << " " << msg;
}

// The folder IsolateHome made, and only that, is what RemoveHome removes.
std::string& OwnHome()
{
    static std::string home;
    return home;
}

}  // namespace

// Each test program gets a home of its own, so no test touches the user's settings. A new
// folder each time: one another account's run left under the same name would be in the way.
void IsolateHome()
{
    std::string base = std::filesystem::temp_directory_path().string() + "/vexa-test-XXXXXX";
    if (!::mkdtemp(base.data())) {
        std::perror("cannot make the tests' home folder");
        std::exit(1);
    }
    // As readable as a home folder: the test servers may read what a test puts there.
    ::chmod(base.c_str(), 0755);
    std::filesystem::create_directories(base + "/config");
    ::setenv("HOME", base.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    OwnHome() = base;
}

void RemoveHome()
{
    if (OwnHome().empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(OwnHome(), ec);
}

void FailTestsOnAsserts() { wxSetAssertHandler(FailOnAssert); }

}  // namespace testing_support
