// Spreadsheet (XLSX) and CSV output of a String query of 1,000,000 rows x 4 columns, against
// the text output of the same rows in the same run, with the growth of this process's memory
// while each is written. Targets: XLSX within 3 times the text output's time, and under
// 100 MB of memory: the workbook is streamed, the rows are never held.
//
// Needs a MariaDB server on 127.0.0.1 at the port in VEXA_DB_PORT (login vexa/vexa), e.g.
//   VEXA_DB_DIR=/tmp/bench-db VEXA_DB_PORT=3499 scripts/dbserver start
//   VEXA_DB_PORT=3499 build/bench/bench_outputs_xlsx
// (scripts/bench starts one itself). It makes and drops the database vexa_bench_xlsx.

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"
#include "tests/support/command.h"

#include <wx/init.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 3;
const char* const kDatabase = "vexa_bench_xlsx";

struct Figures {
    std::vector<double> seconds;
    long peakKb = 0;
};

// Saves the report to `path` kRuns times; the memory figure is the highest of the runs.
bool Measure(kcDatabase& db, unsigned reportId, const std::string& path, bool textOnly,
             Figures& figures)
{
    for (int run = 0; run < kRuns; ++run) {
        krRunner runner(nullptr, &db, reportId);
        // Memory an earlier run freed goes back first, so that this run's growth shows.
        ::malloc_trim(0);
        const bench::PeakMemory peak;
        const auto start = bench::Clock::now();
        if (!runner.Save(reportId, path, textOnly, 1))
            return false;
        figures.seconds.push_back(bench::SecondsSince(start));
        figures.peakKb = std::max(figures.peakKb, peak.GrowthKb());
    }
    return true;
}

// The rows of the workbook's sheet, counted in its XML as a reader would find them.
long SheetRows(const std::string& path)
{
    const std::string count = testing_support::CommandOutput(
        "/usr/bin/python3 -c 'import sys, zipfile\n"
        "n, tail = 0, b\"\"\n"
        "with zipfile.ZipFile(sys.argv[1]).open(\"xl/worksheets/sheet1.xml\") as f:\n"
        "    for block in iter(lambda: f.read(1 << 20), b\"\"):\n"
        "        # Five bytes of the block before: a tag cut by the boundary counts once.\n"
        "        n += (tail + block).count(b\"</row>\")\n"
        "        tail = block[-5:]\n"
        "print(n)' " +
        testing_support::ShellQuoted(path));
    return std::atol(count.c_str());
}

}  // namespace

int main()
{
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    wxInitializer toolkit;
    const std::string dir = std::filesystem::temp_directory_path().string() +
                            "/vexa-bench-xlsx-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);

    int rc = 0;
    {
        bench::BenchDatabase database(port, kDatabase);
        kcDatabase& db = database.db();
        unsigned reportId = 0;
        Figures text, xlsx, csv;
        if (!database.IsOk() || !bench::MakeBenchRowsReport(db, kRows, reportId)) {
            std::fprintf(stderr, "cannot set up the bench database: %s\n",
                         static_cast<const char*>(db.GetError().utf8_str()));
            rc = 1;
        } else if (!Measure(db, reportId, dir + "/report.xlsx", false, xlsx) ||
                   !Measure(db, reportId, dir + "/report.csv", false, csv) ||
                   !Measure(db, reportId, dir + "/report.txt", true, text)) {
            std::fprintf(stderr, "a save failed\n");
            rc = 1;
        } else {
            const double t = bench::Median(text.seconds), x = bench::Median(xlsx.seconds),
                         c = bench::Median(csv.seconds);
            const double textMb = text.peakKb / 1024.0, xlsxMb = xlsx.peakKb / 1024.0,
                         csvMb = csv.peakKb / 1024.0;
            bench::PrintBench(bench::Format("XLSX output, %d rows x 4 columns (median of %d)",
                                            kRows, kRuns),
                              bench::Format("%.3f s", x), bench::Format("%.3f s text output", t),
                              bench::Format("%.2f", x / t));
            bench::PrintBench("XLSX output, peak memory growth", bench::Format("%.1f MB", xlsxMb),
                              bench::Format("%.1f MB text output", textMb));
            bench::PrintBench(bench::Format("CSV output, %d rows x 4 columns (median of %d)",
                                            kRows, kRuns),
                              bench::Format("%.3f s", c), bench::Format("%.3f s text output", t),
                              bench::Format("%.2f", c / t));
            bench::PrintBench("CSV output, peak memory growth", bench::Format("%.1f MB", csvMb),
                              bench::Format("%.1f MB text output", textMb));
            const long rows = SheetRows(dir + "/report.xlsx");
            std::printf("workbook %ju bytes, %ld rows in its sheet (header included)\n",
                        static_cast<uintmax_t>(std::filesystem::file_size(dir + "/report.xlsx")),
                        rows);
            std::printf("target: XLSX at most 3 times the text output: %s\n",
                        x / t <= 3 ? "met" : "NOT met");
            std::printf("target: XLSX peak memory under 100 MB: %s\n",
                        xlsxMb < 100 ? "met" : "NOT met");
            if (rows != kRows + 1)
                rc = 1;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
