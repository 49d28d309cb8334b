// Text output of a String query of 1,000,000 rows x 4 columns, against the server's own
// command-line client writing the same query to a file in the same run
// (mariadb --batch --skip-column-names). The data holds no tabs, newlines, backslashes or
// NULLs, so both files must come out byte for byte the same. Target: at most 0.5 times the
// client's time, and a peak of the process's resident memory below 50 MB while it saves. The
// client runs as a child of its own, its peak read while it runs; it is measured as it is
// usually run (storing the result first) and with --quick (printing rows as they come). The
// save is also timed with a wait hook installed, as under a progress dialog on screen.
//
// Needs a MariaDB server on 127.0.0.1 at the port in VEXA_DB_PORT (login vexa/vexa), e.g.
//   VEXA_DB_DIR=/tmp/bench-db VEXA_DB_PORT=3499 scripts/dbserver start
//   VEXA_DB_PORT=3499 build/bench/bench_outputs_text
// (scripts/bench starts one itself). It makes and drops the database vexa_bench_outputs.

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"
#include "tests/support/command.h"

#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 5;
const char* const kDatabase = "vexa_bench_outputs";

// The process's highest resident size since the last call (the kernel starts a new
// high-water mark at the current size).
long PeakKbSinceLast()
{
    const long peak = bench::StatusKb("VmHWM:");
    std::ofstream("/proc/self/clear_refs") << "5";
    return peak;
}

// Runs the client with its output in `outPath`; its own peak resident size goes to `maxKb`.
// That is its memory's high-water mark, read while it runs: the kernel's maxrss of a child
// also counts the size of the process that started it.
bool RunClient(const std::vector<std::string>& args, const std::string& outPath, long& maxKb)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    maxKb = 0;
    int code = 0;
    for (;;) {
        const long kb = bench::StatusKb("VmHWM:", status);
        maxKb = std::max(maxKb, kb);
        const pid_t done = ::waitpid(pid, &code, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return false;
        ::usleep(2000);
    }
    return WIFEXITED(code) && WEXITSTATUS(code) == 0;
}

}  // namespace

int main()
{
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    wxInitializer toolkit;
    const std::string dir = std::filesystem::temp_directory_path().string() +
                            "/vexa-bench-outputs-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string ours = dir + "/report.txt";
    const std::string theirs = dir + "/client.txt";

    int rc = 0;
    {
        bench::BenchDatabase database(port, kDatabase);
        kcDatabase& db = database.db();
        unsigned reportId = 0;
        if (!database.IsOk() || !bench::MakeBenchRowsReport(db, kRows, reportId)) {
            std::fprintf(stderr, "cannot set up the bench database: %s\n",
                         static_cast<const char*>(db.GetError().utf8_str()));
            rc = 1;
        } else {
            // The password reaches the client through its environment, not its command line.
            ::setenv("MYSQL_PWD", "vexa", 1);
            const std::vector<std::string> client = {"mariadb",
                                                     "--no-defaults",
                                                     "--batch",
                                                     "--skip-column-names",
                                                     "-h",
                                                     "127.0.0.1",
                                                     "-P",
                                                     std::to_string(port),
                                                     "-u",
                                                     "vexa",
                                                     kDatabase,
                                                     "-e",
                                                     bench::kBenchRowsQuery};
            // With --quick the client, too, prints each row as it arrives instead of storing
            // the result first: the lower of the two peers.
            std::vector<std::string> quickClient = client;
            quickClient.insert(quickClient.begin() + 2, "--quick");
            std::vector<double> report, mariadb, quick, hooked;
            long reportPeakKb = 0, clientPeakKb = 0, quickPeakKb = 0;
            const long idleKb = bench::StatusKb("VmRSS:");
            for (int run = 0; run < kRuns; ++run) {
                {
                    krRunner runner(nullptr, &db, reportId);
                    PeakKbSinceLast();
                    const auto start = bench::Clock::now();
                    if (!runner.Save(reportId, ours, true, 1))
                        rc = 1;
                    report.push_back(bench::SecondsSince(start));
                    reportPeakKb = std::max(reportPeakKb, PeakKbSinceLast());
                }
                {
                    long kb = 0;
                    const auto start = bench::Clock::now();
                    if (!RunClient(client, theirs, kb))
                        rc = 1;
                    mariadb.push_back(bench::SecondsSince(start));
                    clientPeakKb = std::max(clientPeakKb, kb);
                }
                {
                    long kb = 0;
                    const auto start = bench::Clock::now();
                    if (!RunClient(quickClient, theirs + ".quick", kb))
                        rc = 1;
                    quick.push_back(bench::SecondsSince(start));
                    quickPeakKb = std::max(quickPeakKb, kb);
                }
                {
                    // Under a progress dialog on screen the rows are awaited through the
                    // connection's wait hook, so that Cancel also stops rows slow to come.
                    krRunner runner(nullptr, &db, reportId);
                    db.SetWaitHook([] { return true; });
                    const auto start = bench::Clock::now();
                    if (!runner.Save(reportId, ours, true, 1))
                        rc = 1;
                    hooked.push_back(bench::SecondsSince(start));
                    db.SetWaitHook({});
                }
            }
            const std::string a = testing_support::FileBytes(ours);
            const std::string b = testing_support::FileBytes(theirs);
            const bool quickSame = testing_support::FileBytes(theirs + ".quick") == b;
            const double r = bench::Median(report), m = bench::Median(mariadb);
            bench::PrintBench(bench::Format("text output, %d rows x 4 columns (median of %d)",
                                            kRows, kRuns),
                              bench::Format("%.3f s", r),
                              bench::Format("%.3f s mariadb --batch", m),
                              bench::Format("%.2f", r / m));
            bench::PrintBench(bench::Format("text output, %d rows x 4 columns (best of %d)",
                                            kRows, kRuns),
                              bench::Format("%.3f s", bench::Best(report)),
                              bench::Format("%.3f s mariadb --batch", bench::Best(mariadb)),
                              bench::Format("%.2f", bench::Best(report) / bench::Best(mariadb)));
            bench::PrintBench(bench::Format("text output, %d rows x 4 columns (median of %d)",
                                            kRows, kRuns),
                              bench::Format("%.3f s", r),
                              bench::Format("%.3f s mariadb --batch --quick",
                                            bench::Median(quick)),
                              bench::Format("%.2f", r / bench::Median(quick)));
            bench::PrintBench(bench::Format("text output with the wait hook (median of %d)",
                                            kRuns),
                              bench::Format("%.3f s", bench::Median(hooked)),
                              bench::Format("%.3f s mariadb --batch", m),
                              bench::Format("%.2f", bench::Median(hooked) / m));
            bench::PrintBench("text output, peak resident memory of the saving process",
                              bench::Format("%.1f MB (%.1f MB before the save)",
                                            reportPeakKb / 1024.0, idleKb / 1024.0),
                              bench::Format("%.1f MB mariadb --batch", clientPeakKb / 1024.0),
                              bench::Format("%.2f", double(reportPeakKb) / clientPeakKb));
            bench::PrintBench("text output, peak resident memory of the saving process",
                              bench::Format("%.1f MB", reportPeakKb / 1024.0),
                              bench::Format("%.1f MB mariadb --batch --quick",
                                            quickPeakKb / 1024.0),
                              bench::Format("%.2f", double(reportPeakKb) / quickPeakKb));
            std::printf("output %zu bytes, client %zu bytes, identical: %s\n", a.size(), b.size(),
                        a == b ? "yes" : "NO");
            std::printf("target: ratio at most 0.5: %s; peak below 50 MB: %s\n",
                        r / m <= 0.5 ? "met" : "NOT met",
                        reportPeakKb < 50 * 1024 ? "met" : "NOT met");
            if (a != b || !quickSame)
                rc = 1;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
