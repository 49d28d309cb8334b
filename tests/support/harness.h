#pragma once
// Test harness: every test program's main (see main.cpp) isolates HOME and XDG_CONFIG_HOME,
// installs an assert handler that fails the test, and for gui/e2e tests starts a real
// application object on the display that the test script's Xvfb provides.

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

class kcDatabase;
class wxWindow;

namespace testing_support {

// The temporary home of this test program (HOME and XDG_CONFIG_HOME live under it).
std::string TestHome();

// A folder of the running test's own: <test home>/<prefix>-<test name>, made when missing.
std::string TestDir(const std::string& prefix);

// Before the first test: HOME and XDG_CONFIG_HOME become a new folder of this program's own,
// and a toolkit assertion fails the running test. RemoveHome removes that folder at the end.
void IsolateHome();
void FailTestsOnAsserts();
void RemoveHome();

// Connection values of the private test server (from the test script's environment).
struct ServerInfo {
    std::string host = "127.0.0.1";
    unsigned port = 0;
    std::string user = "vexa";
    std::string password = "vexa";
    std::string socket;
};
// Fails the calling test when the private server is not set up.
ServerInfo Server();

// A connection to the server without a current database (for CREATE DATABASE and such).
std::unique_ptr<kcDatabase> AdminConnection();

// A fresh database holding the report tables, dropped when the object goes.
class TestDatabase {
public:
    explicit TestDatabase(bool withReportTables = true);
    ~TestDatabase();
    kcDatabase& db() { return *m_db; }
    kcDatabase* operator->() { return m_db.get(); }
    const std::string& name() const { return m_name; }
    // Another connection to the same database: a second workstation.
    std::unique_ptr<kcDatabase> SecondConnection() const;
    // Runs a statement and fails the test when the server refuses it.
    void Exec(const wxString& sql);

private:
    std::string m_name;
    std::unique_ptr<kcDatabase> m_db;
};

// Success when the connection's last statement went through. SetField and SetBlob report
// nothing of their own, so a fixture checks this after each write: a misspelt column fails
// the test at the line that wrote it.
::testing::AssertionResult Written(kcDatabase& db);

// Fixture for tests that work on one fresh database.
class DbTest : public ::testing::Test {
protected:
    TestDatabase tdb;
    kcDatabase& db() { return tdb.db(); }
};

// Records every message that goes to the toolkit's log while it is alive, instead of
// showing it (a log dialog would block a test).
class LogRecorder : public wxLog {
public:
    LogRecorder();
    ~LogRecorder() override;
    const std::vector<wxString>& Messages() const { return m_messages; }
    // The level of each message, in the same order (wxLOG_Error, wxLOG_Warning, ...).
    const std::vector<wxLogLevel>& Levels() const { return m_levels; }
    // Every message, each ended by a newline: for a failing check to show what was logged.
    wxString All() const
    {
        wxString all;
        for (const wxString& m : m_messages)
            all += m + "\n";
        return all;
    }
    bool Contains(const wxString& part) const;
    // True when a message holding `part` was logged at `level`.
    bool Contains(const wxString& part, wxLogLevel level) const;
    void Clear()
    {
        m_messages.clear();
        m_levels.clear();
    }

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override;

private:
    std::vector<wxString> m_messages;
    std::vector<wxLogLevel> m_levels;
    wxLog* m_previous;
};

// Writes a screenshot of the whole display to `path` (PNG) with ImageMagick's import.
bool TakeScreenshot(const std::string& path);

// Runs pending events for about `ms` milliseconds.
void PumpEvents(int ms = 50);

// A real mouse click in the middle of `window`, and the events it brings.
void RealClick(wxWindow* window);

// How often a window rang the bell (RingBell) in this test program.
unsigned BellsRung();

// True when this test program runs with a real application object and display.
bool HasGui();

// A loopback port that nothing listens on (it was free a moment ago).
unsigned short ClosedPort();

// Writes the settings store's file for the test home from scratch (empty text: no profiles).
void ResetSettings(const std::string& contents = "");

}  // namespace testing_support
