#pragma once
// What the benchmarks share: the private server that scripts/bench starts, a database of a
// benchmark's own, wall time and peak memory, and the BENCH lines that scripts/bench gathers
// into one table.

#include <wx/string.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class kcDatabase;

namespace bench {

// The environment variable's value, or `otherwise` when it is unset or empty.
std::string Env(const char* name, const std::string& otherwise = "");

// The port of the private server (VEXA_DB_PORT, as scripts/bench exports it); 0, after
// saying so on stderr, when it is not set.
unsigned ServerPort();

// A connection to the private server on 127.0.0.1, to `database` or to none.
std::unique_ptr<kcDatabase> Connect(unsigned port, const wxString& database = wxString());

// A database made afresh for one benchmark (utf8mb4, with the report tables), dropped again
// when the object goes unless Keep() was called.
class BenchDatabase {
public:
    BenchDatabase(unsigned port, const wxString& name);
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    // False, after saying why on stderr, when the database could not be made.
    bool IsOk() const { return m_ok; }
    kcDatabase& db() { return *m_db; }
    // Runs a statement; a refused one is shown on stderr with the server's error.
    bool Exec(const wxString& sql);
    // Leaves the database on the server for a closer look.
    void Keep() { m_keep = true; }

private:
    unsigned m_port;
    wxString m_name;
    std::unique_ptr<kcDatabase> m_db;
    bool m_ok = false;
    bool m_keep = false;
};

// A folder of a benchmark's own for whole runs of the program (the build folder's
// vexa-reports: VEXA_BUILD_DIR, or the folder above the benchmark's): their HOME and settings,
// with one profile "bench" for `database` on the private server. Removed when the object goes
// unless Keep() was called.
class BatchFolder {
public:
    BatchFolder(const char* argv0, const std::string& name, unsigned port,
                const std::string& database);
    ~BatchFolder();
    BatchFolder(const BatchFolder&) = delete;
    BatchFolder& operator=(const BatchFolder&) = delete;

    const std::string& Dir() const { return m_dir; }
    // The command line of a batch run, without a display, that saves `report` as Dir()/file.
    std::string SaveCommand(const std::string& report, const std::string& file) const;
    void Keep() { m_keep = true; }

private:
    std::string m_program, m_dir;
    bool m_keep = false;
};

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start);
double Median(std::vector<double> values);
double Best(const std::vector<double>& values);

// The growth of this process's resident memory from construction to the highest point since
// (the kernel's high-water mark is reset on construction).
class PeakMemory {
public:
    PeakMemory();
    long GrowthKb() const;

private:
    long m_startKb;
};

// A figure of a /proc status file in kB ("VmRSS:", "VmHWM:"); -1 when it is not there.
long StatusKb(const char* key, const std::string& file = "/proc/self/status");

// The table benchrows of `rows` rows (id, name, amount, code), made by the server's sequence
// engine, and a report of one Text query over all of it in id order, tab between values and a
// newline after each record. False when the rows could not be made.
extern const char* const kBenchRowsQuery;
bool MakeBenchRowsReport(kcDatabase& db, int rows, unsigned& reportId);

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One row of scripts/bench's table: "BENCH name | figure | peer or baseline | ratio", with
// "-" for a column there is nothing for.
void PrintBench(const std::string& name, const std::string& figure, const std::string& peer = "-",
                const std::string& ratio = "-");

// The toolkit with an application object on the display, for benchmarks with windows;
// IsOk() is false, after saying so on stderr, without a display.
class GuiToolkit {
public:
    GuiToolkit(int& argc, char** argv);
    ~GuiToolkit();
    GuiToolkit(const GuiToolkit&) = delete;
    GuiToolkit& operator=(const GuiToolkit&) = delete;
    bool IsOk() const { return m_ok; }

private:
    bool m_ok = false;
};

}  // namespace bench
