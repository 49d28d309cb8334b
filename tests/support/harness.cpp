/*
 * Gives tests their database, log capture, screen input and settings file. Server() reads the
 * connection values from the environment, and both the admin connection and each TestDatabase
 * build on it. A TestDatabase creates its schema over a short-lived admin connection, then works
 * over its own. Setup problems are reported as non-fatal test failures, so the code after them
 * still runs. The window helpers rely on PumpEvents to let the toolkit handle what they send.
 */
#include "tests/support/harness.h"

#include "app/myConfig.h"
#include "db/kcDatabase.h"
#include "report/schema.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/window.h>
#include <wx/utils.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace testing_support {

ServerInfo Server()
{
    ServerInfo info;
    const char* port = std::getenv("VEXA_TEST_DB_PORT");
    if (!port || !*port) {
        ADD_FAILURE() << "VEXA_TEST_DB_PORT is not set: run the tests with scripts/test, which "
                         "starts the private database server";
        // ADD_FAILURE does not end the test, so the caller goes on with port 0 and its connection
        // attempt has to cope with that.
        return info;
    }
    info.port = static_cast<unsigned>(std::strtoul(port, nullptr, 10));
    if (const char* sock = std::getenv("VEXA_TEST_DB_SOCKET"))
        info.socket = sock;
    return info;
}

std::unique_ptr<kcDatabase> AdminConnection()
{
    const ServerInfo s = Server();
    auto db = std::make_unique<kcDatabase>(s.host, "", s.user, s.password, s.port);
    if (!db->IsConnected())
        ADD_FAILURE() << "cannot reach the test server: " << db->GetError();
    return db;
}

TestDatabase::TestDatabase(bool withReportTables)
{
    // The process id separates test programs running at the same time, the counter the databases
    // within one program: process 4242 gets vexa_t4242_0, then vexa_t4242_1.
    static std::atomic<int> counter{0};
    m_name = "vexa_t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    {
        auto admin = AdminConnection();
        // Process ids come round again, so a run that ended without its destructor may have left
        // this name behind, and CREATE DATABASE would then fail.
        admin->Execute("DROP DATABASE IF EXISTS " + m_name);
        if (!admin->Execute("CREATE DATABASE " + m_name + " CHARACTER SET utf8mb4"))
            ADD_FAILURE() << "CREATE DATABASE failed: " << admin->GetError();
    }
    const ServerInfo s = Server();
    m_db = std::make_unique<kcDatabase>(s.host, m_name, s.user, s.password, s.port);
    if (!m_db->IsConnected())
        ADD_FAILURE() << "cannot connect to " << m_name << ": " << m_db->GetError();
    if (withReportTables) {
        wxString error;
        if (!CreateReportTables(*m_db, &error))
            ADD_FAILURE() << "creating the report tables failed: " << error;
    }
}

TestDatabase::~TestDatabase()
{
    // The object's own connection goes before its database is dropped. Those handed out by
    // SecondConnection belong to the caller and are not closed here.
    m_db.reset();
    auto admin = AdminConnection();
    admin->Execute("DROP DATABASE IF EXISTS " + m_name);
}

std::unique_ptr<kcDatabase> TestDatabase::SecondConnection() const
{
    const ServerInfo s = Server();
    return std::make_unique<kcDatabase>(s.host, m_name, s.user, s.password, s.port);
}

void TestDatabase::Exec(const wxString& sql)
{
    if (!m_db->Execute(sql))
        ADD_FAILURE() << "statement refused: " << sql << "\n  " << m_db->GetError();
}

// SetActiveTarget hands back the old target without deleting it, and the destructor puts it back.
// Nested recorders must therefore end in reverse order, or a target that is already gone becomes
// active again.
LogRecorder::LogRecorder() { m_previous = wxLog::SetActiveTarget(this); }

LogRecorder::~LogRecorder() { wxLog::SetActiveTarget(m_previous); }

bool LogRecorder::Contains(const wxString& part) const
{
    for (const wxString& m : m_messages)
        if (m.Contains(part))
            return true;
    return false;
}

bool LogRecorder::Contains(const wxString& part, wxLogLevel level) const
{
    // Messages and levels are parallel lists: index i in both is the same log call, so they must
    // be filled and cleared together.
    for (std::size_t i = 0; i < m_messages.size(); ++i)
        if (m_levels[i] == level && m_messages[i].Contains(part))
            return true;
    return false;
}

void LogRecorder::DoLogTextAtLevel(wxLogLevel level, const wxString& msg)
{
    m_messages.push_back(msg);
    m_levels.push_back(level);
}

::testing::AssertionResult Written(kcDatabase& db)
{
    if (!db.HasError())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the server refused the write: " << db.GetError();
}

bool TakeScreenshot(const std::string& path)
{
    const std::string cmd = "import -window root '" + path + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

void RealClick(wxWindow* window)
{
    wxUIActionSimulator mouse;
    const wxRect rect = window->GetScreenRect();
    mouse.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    // Lets the pointer's move reach the window before the button goes down; the longer wait after
    // the click gives its handlers time to run.
    PumpEvents(50);
    mouse.MouseClick();
    PumpEvents(200);
}

void PumpEvents(int ms)
{
    if (!wxTheApp)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The body comes before the time check, so even 0 ms gives one full round of pending events
    // and idle work. A slow handler can make the call last longer than asked.
    do {
        wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            while (loop->Pending())
                loop->Dispatch();
        } else {
            wxYield();
        }
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

unsigned short ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one;
    // getsockname then reads back which it chose. The socket never listens, and closing it
    // releases the port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

void ResetSettings(const std::string& contents)
{
    // Drop the store the program holds so that the next use reads the new file.
    delete wxConfigBase::Set(nullptr);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the caller next opens the settings.
    std::ofstream(myConfig::FilePath().ToStdString(), std::ios::trunc) << contents;
}

}  // namespace testing_support
