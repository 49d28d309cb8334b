// Paged reports: a query of 50 records a page saved as one PDF document of 200 pages and of
// 2,000 pages (10,000 and 100,000 rows). With the work of a page independent of its number
// the 2,000 pages take 10 times the 200 (goal: at most 12 times); and inside the 2,000-page
// run, page 2,000 takes as long as page 1 (goal: at most 1.5 times). Page 2 is shown too:
// it is where the rows after page 1 start coming from one cursor.
//
// Needs a MariaDB server on 127.0.0.1 at the port in VEXA_DB_PORT (login vexa/vexa), e.g.
//   VEXA_DB_DIR=/tmp/bench-db VEXA_DB_PORT=3499 scripts/dbserver start
//   VEXA_DB_PORT=3499 xvfb-run -a build/bench/bench_engine_paging
// (scripts/bench starts one itself). It makes and drops the database vexa_bench_paging.
// VEXA_BENCH_RUNS (default 2) sets how many runs of each size are made; the best counts.

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"
#include "output/pdf/krPdfDocument.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const kDatabase = "vexa_bench_paging";
constexpr int kRecordsPerPage = 50;
constexpr int kSmallPages = 200, kLargePages = 2000;

unsigned AddReport(kcDatabase& db, int rows)
{
    const unsigned report = db.NewRow(tables::kReports);
    db.SetField(tables::kReports, "name", report, db.Quote(wxString::Format("Paged %d", rows)));
    db.NewRowWithId(tables::kReportLayouts, report);
    db.SetField(tables::kReportLayouts, "width", report, "'8.5'");
    db.SetField(tables::kReportLayouts, "height", report, "'11'");
    const unsigned q = db.NewRow(tables::kReportQueries);
    db.SetUnsigned(tables::kReportQueries, "reportId", q, report);
    db.SetField(tables::kReportQueries, "name", q, "'Lines'");
    db.SetField(tables::kReportQueries, "runOrder", q, "1");
    db.SetField(tables::kReportQueries, "query", q,
                db.Quote(wxString::Format(
                    "select lpad(n,6,'0'),'  ',customer,'  ',product,'  ',qty,' x ',price "
                    "from ledger where n <= %d order by n",
                    rows)));
    db.NewRowWithId(tables::kReportQueryLayouts, q);
    const char* t = tables::kReportQueryLayouts;
    db.SetField(t, "type", q, "1");
    db.SetField(t, "x", q, "0.5");
    db.SetField(t, "y", q, "0.5");
    db.SetField(t, "width", q, "7.5");
    db.SetField(t, "height", q, "10");
    db.SetField(t, "RecordsPerPage", q, wxString::Format("%d", kRecordsPerPage));
    return report;
}

struct Run {
    double seconds = 0;
    double closeSeconds = 0;  // writing the rest of the document
    int pages = 0;
    std::vector<double> pageSeconds;  // composition of each page
};

// The report's pages into one PDF document, page by page as Save does, timing each page.
Run SavePaged(kcDatabase& db, unsigned report)
{
    Run run;
    const wxString path = wxFileName::CreateTempFileName("vexa-bench") + ".pdf";
    const auto start = bench::Clock::now();
    {
        krRunner runner(nullptr, &db, report);
        krPdfDocument pdf(path, 8.5, 11);
        if (!pdf.IsOk())
            return run;
        runner.ForEachPage([&](int page) {
            const auto pageStart = bench::Clock::now();
            runner.ComposePage(report, pdf.BeginPage(), pdf.PageRectPx(), page);
            pdf.EndPage();
            run.pageSeconds.push_back(bench::SecondsSince(pageStart));
            return true;
        });
        run.pages = pdf.PageCount();
        const auto closeStart = bench::Clock::now();
        if (!pdf.Close())
            std::fprintf(stderr, "the PDF could not be written\n");
        run.closeSeconds = bench::SecondsSince(closeStart);
    }
    run.seconds = bench::SecondsSince(start);
    wxRemoveFile(path);
    return run;
}

// The best of `runs` runs, the whole and each page: the machine may be busy with other work.
Run Best(kcDatabase& db, unsigned report, int runs)
{
    Run best;
    for (int i = 0; i < runs; ++i) {
        const Run run = SavePaged(db, report);
        if (i == 0) {
            best = run;
            continue;
        }
        best.seconds = std::min(best.seconds, run.seconds);
        best.closeSeconds = std::min(best.closeSeconds, run.closeSeconds);
        for (size_t p = 0; p < best.pageSeconds.size() && p < run.pageSeconds.size(); ++p)
            best.pageSeconds[p] = std::min(best.pageSeconds[p], run.pageSeconds[p]);
    }
    return best;
}

double PageSeconds(const Run& run, int page)
{
    return page >= 1 && page <= static_cast<int>(run.pageSeconds.size())
               ? run.pageSeconds[page - 1]
               : 0;
}

}  // namespace

int main(int, char** argv)
{
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    const int runs = std::max(1, std::atoi(bench::Env("VEXA_BENCH_RUNS", "2").c_str()));
    int toolkitArgc = 1;
    bench::GuiToolkit toolkit(toolkitArgc, argv);
    if (!toolkit.IsOk())
        return 1;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    bench::BenchDatabase database(port, kDatabase);
    if (!database.IsOk())
        return 1;
    kcDatabase& db = database.db();
    database.Exec(
        "create table ledger (n int primary key, customer varchar(40), "
        "product varchar(40), qty int, price decimal(10,2))");
    database.Exec(wxString::FromUTF8(
        "insert into ledger select seq, elt(seq % 6 + 1, 'Müller & Söhne GmbH', "
        "'Åkesson Trä AB', 'Dupont Frères SARL', 'O''Neill Supplies Ltd', "
        "'Nakamura Shōten', 'Papadopoulos A.E.'), elt(seq % 5 + 1, 'Hex bolts M8', "
        "'Copper pipe 15 mm', 'Safety gloves, size L', 'Cable ties 200 mm', "
        "'Wood screws 4x40'), seq % 97 + 1, (seq * 37 % 10000) / 7 "
        "from seq_1_to_100000"));
    const unsigned small = AddReport(db, kSmallPages * kRecordsPerPage);
    const unsigned large = AddReport(db, kLargePages * kRecordsPerPage);

    SavePaged(db, AddReport(db, 5 * kRecordsPerPage));  // fonts and caches, outside the figures
    const Run a = Best(db, small, runs);
    const Run b = Best(db, large, runs);
    if (a.pages != kSmallPages || b.pages != kLargePages) {
        std::fprintf(stderr, "expected %d and %d pages, got %d and %d\n", kSmallPages,
                     kLargePages, a.pages, b.pages);
        return 1;
    }

    bench::PrintBench(bench::Format("paged PDF, %d pages of %d records", b.pages,
                                    kRecordsPerPage),
                      bench::Format("%.2f s", b.seconds),
                      bench::Format("%.2f s for %d pages", a.seconds, a.pages),
                      bench::Format("%.1f", b.seconds / a.seconds));
    const double first = PageSeconds(b, 1), last = PageSeconds(b, b.pages);
    bench::PrintBench(bench::Format("paged PDF, page %d of one run", b.pages),
                      bench::Format("%.1f ms", last * 1e3),
                      bench::Format("%.1f ms page 1", first * 1e3),
                      bench::Format("%.2f", first > 0 ? last / first : 0));
    bench::PrintBench("paged PDF, page 2 of that run",
                      bench::Format("%.1f ms", PageSeconds(b, 2) * 1e3),
                      bench::Format("%.1f ms page 1", first * 1e3),
                      bench::Format("%.2f", first > 0 ? PageSeconds(b, 2) / first : 0));
    for (const Run* r : {&a, &b}) {
        double sum = 0;
        for (double s : r->pageSeconds)
            sum += s;
        std::printf(
            "%d pages: pages composed in %.2f s (median %.1f ms a page), document "
            "closed in %.2f s\n",
            r->pages, sum, bench::Median(r->pageSeconds) * 1e3, r->closeSeconds);
    }
    std::printf(
        "goal: %d pages at most 12 times %d pages (%s), page %d at most 1.5 times "
        "page 1 (%s)\n",
        kLargePages, kSmallPages, b.seconds <= 12 * a.seconds ? "met" : "NOT met", kLargePages,
        last <= 1.5 * first ? "met" : "NOT met");
    return 0;
}
