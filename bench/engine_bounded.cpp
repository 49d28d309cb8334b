// Bounded work on the drawn outputs:
//  - one Text record of N lines composed onto a page (the viewer's, JPEG's and printer's
//    bitmap) and into a PDF document, for N from 8,192 to 65,536 lines: with the work linear
//    in the line count, the time per line stays the same (ratio about 1 from the smallest N
//    to the largest; a cost growing with the square of N shows as a ratio of about 8);
//  - an Image record of a small JPEG whose header claims 20000 x 20000 pixels: time and peak
//    memory growth of composing its page, against the same page with the picture as encoded
//    (8 x 8); target: under 0.5 s and 50 MB.
//
// Needs a MariaDB server on 127.0.0.1 at the port in VEXA_DB_PORT (login vexa/vexa), e.g.
//   VEXA_DB_DIR=/tmp/bench-db VEXA_DB_PORT=3499 scripts/dbserver start
//   VEXA_DB_PORT=3499 xvfb-run -a build/bench/bench_engine_bounded [lines|picture]
// (scripts/bench starts one itself). It makes and drops the database vexa_bench_bounded.

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const kDatabase = "vexa_bench_bounded";
constexpr int kLineCounts[] = {8192, 16384, 32768, 65536};
constexpr int kPageWidthPx = 816, kPageHeightPx = 1056;  // 8.5 x 11 inches at 96 ppi

unsigned AddReport(kcDatabase& db, const char* name, const wxString& sql, int type)
{
    const unsigned report = db.NewRow(tables::kReports);
    db.SetField(tables::kReports, "name", report, db.Quote(name));
    db.NewRowWithId(tables::kReportLayouts, report);
    db.SetField(tables::kReportLayouts, "width", report, "'8.5'");
    db.SetField(tables::kReportLayouts, "height", report, "'11'");
    const unsigned q = db.NewRow(tables::kReportQueries);
    db.SetUnsigned(tables::kReportQueries, "reportId", q, report);
    db.SetField(tables::kReportQueries, "name", q, db.Quote(name));
    db.SetField(tables::kReportQueries, "runOrder", q, "1");
    db.SetField(tables::kReportQueries, "query", q, db.Quote(sql));
    db.NewRowWithId(tables::kReportQueryLayouts, q);
    const char* t = tables::kReportQueryLayouts;
    db.SetField(t, "type", q, wxString::Format("%d", type));
    db.SetField(t, "x", q, "0.5");
    db.SetField(t, "y", q, "0.5");
    db.SetField(t, "width", q, "7.5");
    db.SetField(t, "height", q, "10");
    return report;
}

double ComposeSeconds(kcDatabase& db, unsigned report)
{
    wxBitmap bitmap(kPageWidthPx, kPageHeightPx);
    wxMemoryDC dc(bitmap);
    krRunner runner(nullptr, &db, report);
    const auto start = bench::Clock::now();
    runner.ComposePage(report, dc, wxRect(0, 0, kPageWidthPx, kPageHeightPx), 1);
    return bench::SecondsSince(start);
}

double PdfSeconds(kcDatabase& db, unsigned report)
{
    const wxString path = wxFileName::CreateTempFileName("vexa-bench") + ".pdf";
    krRunner runner(nullptr, &db, report);
    const auto start = bench::Clock::now();
    runner.ForEachPage([&](int page) { return runner.Save(report, path, false, page); });
    const double s = bench::SecondsSince(start);
    wxRemoveFile(path);
    return s;
}

void Lines(bench::BenchDatabase& database)
{
    kcDatabase& db = database.db();
    database.Exec("create table cells (n int primary key, t longtext)");
    database.Exec("set session group_concat_max_len=1073741824");
    for (int n : kLineCounts)
        database.Exec(wxString::Format(
            "insert into cells select %d, group_concat(concat('Line ', seq, ' of a long cell') "
            "order by seq separator '\\n') from seq_1_to_%d",
            n, n));
    double firstPerLine = 0, firstPdfPerLine = 0;
    for (int n : kLineCounts) {
        const unsigned report =
            AddReport(db, "Lines", wxString::Format("select t from cells where n=%d", n), 0);
        const double page = ComposeSeconds(db, report);
        const double pdf = PdfSeconds(db, report);
        const double perLine = page / n, pdfPerLine = pdf / n;
        if (firstPerLine == 0) {
            firstPerLine = perLine;
            firstPdfPerLine = pdfPerLine;
        }
        bench::PrintBench(bench::Format("one cell of %d lines, page bitmap", n),
                          bench::Format("%.3f s", page),
                          bench::Format("%.2f us per line", perLine * 1e6),
                          bench::Format("%.2f", perLine / firstPerLine));
        bench::PrintBench(bench::Format("one cell of %d lines, PDF", n),
                          bench::Format("%.3f s", pdf),
                          bench::Format("%.2f us per line", pdfPerLine * 1e6),
                          bench::Format("%.2f", pdfPerLine / firstPdfPerLine));
    }
    std::printf("ratio: time per line against the %d-line cell; linear work keeps it near 1\n",
                kLineCounts[0]);
}

void Picture(bench::BenchDatabase& database)
{
    kcDatabase& db = database.db();
    // A real 8 x 8 JPEG whose frame header is changed to claim 20000 x 20000.
    wxImage small(8, 8);
    wxMemoryOutputStream out;
    if (!small.SaveFile(out, wxBITMAP_TYPE_JPEG) || out.GetSize() == 0) {
        std::fprintf(stderr, "cannot encode the JPEG\n");
        return;
    }
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    const std::vector<unsigned char> plain = bytes;
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            const unsigned char size[4] = {20000 >> 8, 20000 & 0xFF, 20000 >> 8, 20000 & 0xFF};
            std::memcpy(&bytes[i + 5], size, 4);
            break;
        }
    database.Exec("create table pics (ID int primary key, image longblob)");
    database.Exec("insert into pics values (1, NULL), (2, NULL)");
    db.SetBlob("pics", "image", 1, bytes.data(), bytes.size());
    db.SetBlob("pics", "image", 2, plain.data(), plain.size());
    // The baseline: the same page with the 8 x 8 picture as it was encoded.
    const unsigned small8 = AddReport(db, "Small picture", "select image from pics where ID=2",
                                      2);
    ComposeSeconds(db, small8);  // fonts and handlers loaded once, outside both figures
    double baseline = 0;
    long baselineKb = 0;
    {
        const bench::PeakMemory peak;
        baseline = ComposeSeconds(db, small8);
        baselineKb = peak.GrowthKb();
    }
    const unsigned report = AddReport(db, "Huge picture", "select image from pics where ID=1", 2);
    const bench::PeakMemory peak;
    const double s = ComposeSeconds(db, report);
    const long kb = peak.GrowthKb();
    bench::PrintBench(bench::Format("page with a %zu-byte JPEG claiming 20000 x 20000",
                                    bytes.size()),
                      bench::Format("%.3f s", s),
                      bench::Format("%.3f s with the 8 x 8 picture itself", baseline),
                      bench::Format("%.2f", s / baseline));
    bench::PrintBench("its peak memory growth", bench::Format("%.1f MB", kb / 1024.0),
                      bench::Format("%.1f MB with the 8 x 8 picture", baselineKb / 1024.0));
    std::printf("target: under 0.5 s and 50 MB (decoded, it takes seconds and over 1 GB): %s\n",
                s < 0.5 && kb < 50 * 1024 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    const char* only = argc > 1 ? argv[1] : "";
    int toolkitArgc = 1;
    bench::GuiToolkit toolkit(toolkitArgc, argv);
    if (!toolkit.IsOk())
        return 1;
    wxInitAllImageHandlers();
    // The picture's warning goes to stderr, not to a log window nobody closes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    bench::BenchDatabase database(port, kDatabase);
    if (!database.IsOk())
        return 1;
    if (!*only || !std::strcmp(only, "lines"))
        Lines(database);
    if (!*only || !std::strcmp(only, "picture"))
        Picture(database);
    return 0;
}
