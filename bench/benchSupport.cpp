/*
 * Sets up and tears down what a benchmark runs against, and measures and prints its figures. Setup
 * goes from the port in the environment to a fresh database, then to a filled table with a report,
 * and optionally to a temporary home from which the real program is run. The database, folder and
 * toolkit objects undo their work in their destructors, so their scope must enclose the measuring.
 * Times are taken as plain seconds and reduced to one figure, while memory is read from the
 * kernel's status file.
 */
#include "bench/benchSupport.h"

#include "db/kcDatabase.h"
#include "report/schema.h"
#include "report/tables.h"
#include "app/krWindowedHost.h"

#include <wx/app.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace {

const char* const kHost = "127.0.0.1";
// The login scripts/dbserver gives its private server.
const char* const kUser = "vexa";
const char* const kPassword = "vexa";

// Runs and tools show what they show in the program.
class BenchApp : public wxApp {
public:
    bool OnInit() override
    {
        // The base class's OnInit is not called, so the toolkit does not parse the benchmark's own
        // arguments.
        m_windowed.Install();
        return true;
    }
    int OnExit() override
    {
        m_windowed.Uninstall();
        return wxApp::OnExit();
    }

private:
    krWindowedServices m_windowed;
};


}  // namespace

std::string Env(const char* name, const std::string& otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

unsigned ServerPort()
{
    // Text that is no number gives 0 as well, so it is reported just like a missing port.
    const unsigned port = static_cast<unsigned>(
        std::strtoul(Env("VEXA_DB_PORT").c_str(), nullptr, 10));
    if (!port)
        std::fprintf(stderr,
                     "set VEXA_DB_PORT to the port of a private server on 127.0.0.1 "
                     "(scripts/bench starts one)\n");
    return port;
}

std::unique_ptr<kcDatabase> Connect(unsigned port, const wxString& database)
{
    return std::make_unique<kcDatabase>(kHost, database, kUser, kPassword, port);
}

BenchDatabase::BenchDatabase(unsigned port, const wxString& name) : m_port(port), m_name(name)
{
    bool made = false;
    {
        // This connection names no database because the wanted one may not exist yet; it closes
        // with the block. The name goes into the SQL unquoted, so it must be a plain identifier.
        auto admin = Connect(port);
        admin->Execute("DROP DATABASE IF EXISTS " + name);
        made = admin->Execute("CREATE DATABASE " + name + " CHARACTER SET utf8mb4");
        if (!made)
            std::fprintf(stderr, "cannot make %s: %s\n",
                         static_cast<const char*>(name.utf8_str()),
                         static_cast<const char*>(admin->GetError().utf8_str()));
    }
    // Made even when the database is not there, so that db() is always a connection object.
    m_db = Connect(port, name);
    wxString error;
    // Skipped when creation failed, so that the first error is the one reported.
    if (made && (!m_db->IsConnected() || !CreateReportTables(*m_db, &error))) {
        std::fprintf(stderr, "cannot set up %s: %s%s\n",
                     static_cast<const char*>(name.utf8_str()),
                     static_cast<const char*>(m_db->GetError().utf8_str()),
                     static_cast<const char*>(error.utf8_str()));
        made = false;
    }
    m_ok = made;
}

BenchDatabase::~BenchDatabase()
{
    // The benchmark's own connection closes first; the drop then goes through a new one that has
    // no database selected.
    m_db.reset();
    if (!m_keep)
        Connect(m_port)->Execute("DROP DATABASE IF EXISTS " + m_name);
}

bool BenchDatabase::Exec(const wxString& sql)
{
    if (m_db->Execute(sql))
        return true;
    std::fprintf(stderr, "statement refused: %s\n  %s\n",
                 static_cast<const char*>(sql.utf8_str()),
                 static_cast<const char*>(m_db->GetError().utf8_str()));
    return false;
}

BatchFolder::BatchFolder(const char* argv0, const std::string& name, unsigned port,
                         const std::string& database)
{
    const std::string self = argv0;
    // Started as build/bench/x, this gives build/bench/../vexa-reports. Without a slash in argv0,
    // rfind gives npos, adding 1 wraps to 0, and the path starts at ".." from the current folder.
    m_program = Env("VEXA_BUILD_DIR", self.substr(0, self.rfind('/') + 1) + "..") +
                "/vexa-reports";
    std::string dir = "/tmp/vexa-bench-" + name + "-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so the path is valid only after this
    // call.
    if (!::mkdtemp(dir.data())) {
        std::perror("cannot make the benchmark's folder");
        std::exit(1);
    }
    m_dir = dir;
    ::mkdir((m_dir + "/config").c_str(), 0700);
    // The stream is a temporary: the file is closed and complete when the statement ends, before a
    // run can read it.
    std::ofstream(m_dir + "/config/Morvel Reports.conf")
        << "[Databases/0]\nTitle=bench\nHost=127.0.0.1\nPort=" << port
        << "\nDatabase=" << database << "\nUser=vexa\nPass=vexa\n";
}

BatchFolder::~BatchFolder()
{
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    if (!m_keep)
        std::filesystem::remove_all(m_dir, ec);
}

std::string BatchFolder::SaveCommand(const std::string& report, const std::string& file) const
{
    // The profile is the Title written to the settings file. Arguments stand in single quotes for
    // the shell, so a report or file name must not contain one.
    return "env -u DISPLAY HOME='" + m_dir + "' XDG_CONFIG_HOME='" + m_dir + "/config' '" +
           m_program + "' --batch --profile bench --save '" + report + "' --output '" + m_dir +
           "/" + file + "'";
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    // Sorts the by-value copy, leaving the caller's order alone. There must be at least one value;
    // an even count gives the upper middle one, so 1, 2, 3, 4 gives 3.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Best(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

long StatusKb(const char* key, const std::string& file)
{
    std::ifstream status(file);
    std::string line;
    // The key must start the line. atol skips the blanks after it and stops at the unit: "VmRSS:
    // 5120 kB" gives 5120.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::string(key).size());
    return -1;
}

const char* const kBenchRowsQuery = "select id, name, amount, code from benchrows order by id";

bool MakeBenchRowsReport(kcDatabase& db, int rows, unsigned& reportId)
{
    // The server's sequence engine makes the rows without a million statements.
    if (!db.Execute("create table benchrows (id int primary key, name varchar(40), "
                    "amount decimal(12,2), code char(32))") ||
        !db.Execute(wxString::Format(
            "insert into benchrows select seq, concat('Customer number ', seq), seq * 1.25, "
            "md5(seq) from seq_1_to_%d",
            rows)))
        return false;
    reportId = db.NewRow(tables::kReports);
    // Values are passed as SQL text, hence the inner quotes. The layout rows reuse the id of their
    // report or query.
    db.SetField(tables::kReports, "name", reportId, "'A million rows'");
    db.NewRowWithId(tables::kReportLayouts, reportId);
    const unsigned q = db.NewRow(tables::kReportQueries);
    db.SetUnsigned(tables::kReportQueries, "reportId", q, reportId);
    db.SetField(tables::kReportQueries, "name", q, "'Rows'");
    db.SetField(tables::kReportQueries, "runOrder", q, "1");
    db.SetField(tables::kReportQueries, "query", q, db.Quote(kBenchRowsQuery));
    db.NewRowWithId(tables::kReportQueryLayouts, q);
    const char* t = tables::kReportQueryLayouts;
    db.SetField(t, "type", q, "1");
    // As typed in the layout editor: the client writes tabs and newlines.
    db.SetField(t, "valueSeparator", q, "'\\\\t'");
    // C++ turns each pair of backslashes into one, and the server's string literal halves them
    // again, leaving a backslash and an n.
    db.SetField(t, "recordSeparator", q, "'\\\\n'");
    return db.QueryValue("select count(*) from benchrows") == wxString::Format("%d", rows);
}

PeakMemory::PeakMemory() : m_startKb(StatusKb("VmRSS:"))
{
    // Writing 5 makes the kernel start a new high-water mark at the current size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The start is read before the reset in the constructor: 40000 kB then and a peak of 65000 kB give
// 25000.
long PeakMemory::GrowthKb() const { return StatusKb("VmHWM:") - m_startKb; }

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy. For "%d" with 42
    // the first returns 2, and the second writes two digits plus the terminator; a format error
    // gives an empty string.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? n : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void PrintBench(const std::string& name, const std::string& figure, const std::string& peer,
                const std::string& ratio)
{
    std::printf("BENCH %s | %s | %s | %s\n", name.c_str(), figure.c_str(), peer.c_str(),
                ratio.c_str());
    // Output to a pipe is buffered in blocks; flushing passes the row on at once.
    std::fflush(stdout);
}

GuiToolkit::GuiToolkit(int& argc, char** argv)
{
    // The instance must be set before the toolkit starts, so that it uses this application object.
    // No main loop is entered, hence the direct call to CallOnInit.
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "needs a display: run under xvfb-run (scripts/bench does)\n");
        return;
    }
    wxTheApp->CallOnInit();
    m_ok = true;
}

GuiToolkit::~GuiToolkit()
{
    if (!m_ok)
        return;
    // OnExit comes first because the cleanup deletes the application object.
    wxTheApp->OnExit();
    wxEntryCleanup();
}

}  // namespace bench
