// Composing one page of a Text query with 10,000 one-line records at 96 pixels per inch,
// against a baseline in the same run that fetches the same rows once and draws the same lines
// with plain DrawText at the same scale. The engine runs the query twice and measures every
// record twice (once for the fit, once to place it, at another scale), but shapes a text once
// per scale and draws that shape; the target is a ratio of at most 1.5 and a peak memory
// growth under 100 MB.
//
// Needs a MariaDB server on 127.0.0.1 at the port in VEXA_DB_PORT (login vexa/vexa), e.g.
//   VEXA_DB_DIR=/tmp/bench-db VEXA_DB_PORT=3499 scripts/dbserver start
//   VEXA_DB_PORT=3499 xvfb-run -a build/bench/bench_engine_compose
// (scripts/bench starts one itself). It makes and drops the database vexa_bench_engine.

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 10000;
constexpr int kRuns = 5;
constexpr double kPageWidthIn = 8.5, kPageHeightIn = 11;
constexpr int kPpi = 96;
const char* const kDatabase = "vexa_bench_engine";

bool Setup(kcDatabase& db, unsigned& reportId)
{
    db.Execute("create table benchlines (id int primary key, line varchar(100))");
    std::string insert;
    for (int i = 1; i <= kRecords; ++i) {
        if (insert.empty())
            insert = "insert into benchlines values ";
        else
            insert += ",";
        char row[128];
        std::snprintf(row, sizeof row,
                      "(%d,'%06d  2024-%02d-%02d  Invoice line %d of the month')", i, i,
                      i % 12 + 1, i % 28 + 1, i % 31 + 1);
        insert += row;
        if (i % 1000 == 0) {
            db.Execute(wxString::FromUTF8(insert));
            insert.clear();
        }
    }
    reportId = db.NewRow(tables::kReports);
    db.SetField(tables::kReports, "name", reportId, "'Ten thousand lines'");
    db.NewRowWithId(tables::kReportLayouts, reportId);
    db.SetField(tables::kReportLayouts, "width", reportId, "'8.5'");
    db.SetField(tables::kReportLayouts, "height", reportId, "'11'");
    const unsigned q = db.NewRow(tables::kReportQueries);
    db.SetUnsigned(tables::kReportQueries, "reportId", q, reportId);
    db.SetField(tables::kReportQueries, "name", q, "'Lines'");
    db.SetField(tables::kReportQueries, "runOrder", q, "1");
    db.SetField(tables::kReportQueries, "query", q, "'select line from benchlines order by id'");
    db.NewRowWithId(tables::kReportQueryLayouts, q);
    const char* t = tables::kReportQueryLayouts;
    db.SetField(t, "type", q, "0");
    db.SetField(t, "x", q, "0.5");
    db.SetField(t, "y", q, "0.5");
    db.SetField(t, "width", q, "7.5");
    db.SetField(t, "height", q, "10");
    db.SetField(t, "fontSize", q, "10");
    return db.QueryValue("select count(*) from benchlines") == wxString::Format("%d", kRecords);
}

// The floor: the same rows fetched once, each line measured once and drawn with DrawText at
// the scale that fits them into the same box.
void Baseline(kcDatabase& db, wxDC& dc)
{
    const wxRect page(0, 0, static_cast<int>(kPageWidthIn * kPpi),
                      static_cast<int>(kPageHeightIn * kPpi));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(page);
    wxFont font(wxFontInfo(10));
    dc.SetFont(font);
    const wxRect box(48, 48, 720, 960);
    kcResult rows = db.RunQuery("select line from benchlines order by id");
    const int lineHeight = dc.GetTextExtent("X").GetHeight();
    const double scale = static_cast<double>(box.height) / (lineHeight * kRecords);
    dc.SetDeviceOrigin(box.x, box.y);
    dc.SetUserScale(scale, scale);
    int y = 0;
    while (rows.Next()) {
        const wxString line = rows.Field(0);
        dc.DrawText(line, 0, y);
        y += lineHeight;
    }
    dc.SetDeviceOrigin(0, 0);
    dc.SetUserScale(1, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    bench::GuiToolkit toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 1;

    bench::BenchDatabase database(port, kDatabase);
    unsigned reportId = 0;
    if (!database.IsOk() || !Setup(database.db(), reportId)) {
        std::fprintf(stderr, "cannot set up the bench database\n");
        return 1;
    }
    kcDatabase& db = database.db();
    wxBitmap bitmap(static_cast<int>(kPageWidthIn * kPpi),
                    static_cast<int>(kPageHeightIn * kPpi));
    std::vector<double> engine, baseline;
    long engineGrowthKb = 0, baselineGrowthKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        {
            const bench::PeakMemory peak;
            wxMemoryDC dc(bitmap);
            krRunner runner(nullptr, &db, reportId);
            const auto start = bench::Clock::now();
            runner.ComposePage(reportId, dc, wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()),
                               1);
            engine.push_back(bench::SecondsSince(start));
            engineGrowthKb = std::max(engineGrowthKb, peak.GrowthKb());
        }
        {
            const bench::PeakMemory peak;
            wxMemoryDC dc(bitmap);
            const auto start = bench::Clock::now();
            Baseline(db, dc);
            baseline.push_back(bench::SecondsSince(start));
            baselineGrowthKb = std::max(baselineGrowthKb, peak.GrowthKb());
        }
    }
    const double e = bench::Median(engine), b = bench::Median(baseline);
    bench::PrintBench(bench::Format("compose 10000 text records, 96 ppi (median of %d)", kRuns),
                      bench::Format("%.3f s", e), bench::Format("%.3f s plain DrawText", b),
                      bench::Format("%.2f", e / b));
    // The baseline grows by next to nothing, so a ratio would say nothing.
    bench::PrintBench("compose peak memory growth",
                      bench::Format("%.1f MB", engineGrowthKb / 1024.0),
                      bench::Format("%.1f MB plain DrawText", baselineGrowthKb / 1024.0));
    std::printf("target: ratio at most 1.5, memory growth under 100 MB: %s\n",
                e / b <= 1.5 && engineGrowthKb < 100 * 1024 ? "met" : "NOT met");
    return 0;
}
