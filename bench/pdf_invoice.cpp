// An invoice (tests/support/invoice.h: a logo from the database, a bold address header, bold
// column heads, 50 mono detail records a page with notes, a "Page N of M" footer with %PAGE%)
// of 20,000 rows and 400 pages, by `vexa-reports --batch --save ... --output x.pdf` and by
// ReportLab fetching the same rows from the same database (bench/pdf_invoice_reportlab.py),
// both as whole processes, run alternately: on all cores, and both pinned to two cores
// (taskset -c 0,1). Medians of the runs, with their ranges; CPU time of the processes; the
// statements each side sends (the server's Questions); file sizes; our peak memory at 2,000
// and at 20,000 rows. Needs the private server (scripts/bench starts it).

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "output/headless.h"
#include "tests/support/invoice.h"
#include "tests/support/pdf.h"
#include "tests/support/serverStatus.h"

#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kLines = 20000;
constexpr int kFewLines = 2000;
const char* const kDatabase = "vexa_bench_invoice";
const char* const kPython = "/usr/bin/python3";  // Debian's, with python3-reportlab, -mysqldb

struct Run {
    double wallS = -1, cpuS = 0;
    long maxRssKb = 0;
};

// One whole process of `command` through /bin/sh; wallS < 0 when it failed.
Run RunCommand(const std::string& command)
{
    Run run;
    const auto start = bench::Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return run;
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed (status %d): %s\n", status, command.c_str());
        return run;
    }
    run.wallS = bench::SecondsSince(start);
    run.cpuS = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

struct Series {
    std::vector<double> wall, cpu;
    bool failed = false;
    void Add(const Run& run)
    {
        failed = failed || run.wallS < 0;
        wall.push_back(run.wallS);
        cpu.push_back(run.cpuS);
    }
};

std::string Range(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return bench::Format("%.2f s (%.2f-%.2f)", bench::Median(values), *low, *high);
}

long FileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

int main(int, char** argv)
{
    wxInitializer toolkit;
    StartHeadless();
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    const int runs = std::max(1, std::atoi(bench::Env("VEXA_BENCH_RUNS", "5").c_str()));
    const std::string peerScript = std::string(VEXA_SOURCE_DIR) +
                                   "/bench/pdf_invoice_reportlab.py";
    bench::BatchFolder folder(argv[0], "invoice", port, kDatabase);
    const std::string& dir = folder.Dir();

    bench::BenchDatabase database(port, kDatabase);
    if (!database.IsOk() || !testing_support::MakeInvoice(database.db(), kLines))
        return 1;

    const std::string ours = folder.SaveCommand(testing_support::kInvoiceReportName, "ours.pdf");
    const std::string peer = std::string(kPython) + " '" + peerScript + "' " +
                             std::to_string(port) + " " + kDatabase + " '" + dir +
                             "/reportlab.pdf' " +
                             std::to_string(testing_support::kInvoiceLinesPerPage);
    const std::string pinned = "taskset -c 0,1 ";

    // One of each first: files in the page cache, the server's buffers warm.
    if (RunCommand(ours).wallS < 0 || RunCommand(peer).wallS < 0)
        return 1;
    Series oursAll, peerAll, oursTwo, peerTwo;
    for (int run = 0; run < runs; ++run) {
        oursAll.Add(RunCommand(ours));
        peerAll.Add(RunCommand(peer));
        oursTwo.Add(RunCommand(pinned + ours));
        peerTwo.Add(RunCommand(pinned + peer));
    }

    // Statements of one run of each side, from the server's count (less the probe's own).
    auto probe = bench::Connect(port, kDatabase);
    auto questions = [&probe] { return testing_support::GlobalStatus(*probe, "Questions"); };
    long before = questions();
    const Run counted = RunCommand(ours);
    const long oursStatements = questions() - before - 1;
    before = questions();
    RunCommand(peer);
    const long peerStatements = questions() - before - 1;

    const int oursPages = testing_support::PdfPageCount(dir + "/ours.pdf");
    const int peerPages = testing_support::PdfPageCount(dir + "/reportlab.pdf");
    const long oursBytes = FileSize(dir + "/ours.pdf");
    const long peerBytes = FileSize(dir + "/reportlab.pdf");

    // Peak memory with a tenth of the rows (and pages): flat in the rows is the goal.
    database.Exec(wxString::Format("delete from invoice_lines where id > %d", kFewLines));
    const Run few = RunCommand(ours);

    const std::string what = bench::Format("invoice, %d rows, %d pages", kLines, oursPages);
    auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
        return bench::Format("%.2fx", bench::Median(a) / bench::Median(b));
    };
    bench::PrintBench(what + ": wall, all cores (median of " + std::to_string(runs) +
                          "; goal <= 1.0x)",
                      Range(oursAll.wall),
                      bench::Format("ReportLab, %d pages, ", peerPages) + Range(peerAll.wall),
                      ratio(oursAll.wall, peerAll.wall));
    bench::PrintBench(what + ": wall, both on two cores (taskset -c 0,1; goal <= 1.0x)",
                      Range(oursTwo.wall), "ReportLab " + Range(peerTwo.wall),
                      ratio(oursTwo.wall, peerTwo.wall));
    bench::PrintBench(what + ": CPU time of the process, all cores", Range(oursAll.cpu),
                      "ReportLab " + Range(peerAll.cpu), ratio(oursAll.cpu, peerAll.cpu));
    bench::PrintBench(what + ": statements to the server (goal <= 2 a page)",
                      bench::Format("%ld (%.2f a page)", oursStatements,
                                    oursPages > 0 ? double(oursStatements) / oursPages : 0.0),
                      bench::Format("ReportLab %ld", peerStatements));
    bench::PrintBench(what + ": file size (goal <= 1.15x)",
                      bench::Format("%.2f MB", oursBytes / 1e6),
                      bench::Format("ReportLab %.2f MB", peerBytes / 1e6),
                      bench::Format("%.2fx",
                                    peerBytes > 0 ? double(oursBytes) / peerBytes : 0.0));
    bench::PrintBench("invoice: our peak memory, " + std::to_string(kLines) + " vs " +
                          std::to_string(kFewLines) + " rows (flat in rows is the goal)",
                      bench::Format("%ld MB", counted.maxRssKb / 1024),
                      bench::Format("%d rows %ld MB", kFewLines, few.maxRssKb / 1024),
                      bench::Format("%.2fx", few.maxRssKb > 0
                                                 ? double(counted.maxRssKb) / few.maxRssKb
                                                 : 0.0));

    if (!bench::Env("VEXA_BENCH_KEEP").empty()) {
        std::printf("Kept database %s and %s; our run:\n  %s\n", kDatabase, dir.c_str(),
                    ours.c_str());
        database.Keep();
        folder.Keep();
        return 0;
    }
    const bool ok = !oursAll.failed && !peerAll.failed && !oursTwo.failed && !peerTwo.failed &&
                    counted.wallS > 0 && few.wallS > 0;
    return ok ? 0 : 1;
}
