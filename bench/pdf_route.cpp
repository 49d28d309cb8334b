// The PDF route against its peer: 10,000 rows drawn as text lines into a PDF of 162 letter
// pages, by `vexa-reports --batch --save ... --output x.pdf` (a whole process: start, profile,
// connection, queries, composition, file) and by ReportLab under Debian's own python3 (a
// whole process too). Also the toolkit's own text drawing alone, without database or engine.
// Needs the private server (scripts/bench starts it).

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "output/headless.h"
#include "output/shaping/krWordShapes.h"
#include "tests/support/pdf.h"
#include "tests/support/serverStatus.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/init.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRows = 10000;
// The report layout, the ReportLab script's argument and ToolkitAlone all take this number, so
// that the page breaks fall after the same rows: 10000 rows make 161 full pages and a last one of
// 18 rows, 162 in all.
constexpr int kRowsPerPage = 62;
// Read from the environment before main starts. Setting VEXA_BENCH_KEEP cuts each best-of figure
// here to a single run.
const int kRuns = bench::Env("VEXA_BENCH_KEEP").empty() ? 5 : 1;
const char* const kDatabase = "vexa_bench_pdf";
const char* const kReportName = "PDF bench 10000 rows";
const char* const kPython = "/usr/bin/python3";  // Debian's, which has python3-reportlab

// The text depends on i alone, so the table, rows.txt and the lists in memory, each filled by its
// own calls, hold the same lines. For i = 10 the line starts with 000011, takes customers[4] and
// products[0], and ends in a quantity of 11 and a price of 370 / 7 = 52.86. The day stays within 1
// to 28, which is valid in every month.
std::string RowText(int i)
{
    static const char* const customers[] = {"Müller & Söhne GmbH", "Åkesson Trä AB",
                                            "Dupont Frères SARL",  "O'Neill Supplies Ltd",
                                            "Nakamura Shōten",     "Papadopoulos Α.Ε."};
    static const char* const products[] = {"Hex bolts M8 (box of 100)", "Copper pipe 15 mm",
                                           "Safety gloves, size L", "Cable ties 200 mm",
                                           "Wood screws 4x40"};
    char line[256];
    // The widths count bytes, not characters: "Müller & Söhne GmbH" is 19 characters in 21 bytes,
    // so %-24s adds 3 spaces and the columns after it stand two places further left than after a
    // plain ASCII name.
    std::snprintf(line, sizeof line, "%06d  2024-%02d-%02d  %-24s %-28s %4d x %9.2f EUR", i + 1,
                  i % 12 + 1, i % 28 + 1, customers[i % 6], products[i % 5], i % 97 + 1,
                  (i * 37 % 10000) / 7.0);
    return line;
}

// Best wall time of `command` over kRuns runs (the machine may be busy with other work; the
// best run is the closest to what the work itself costs); negative when it failed.
double TimeCommand(const std::string& command)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = bench::Clock::now();
        // The call returns when the shell's command has ended, so the time holds the start and
        // exit of the process as well as its work. One failing run drops the whole series: a run
        // that broke off early would otherwise pass for a fast one.
        const int status = std::system(command.c_str());
        const double took = bench::SecondsSince(start);
        if (status != 0) {
            std::fprintf(stderr, "failed (status %d): %s\n", status, command.c_str());
            return -1;
        }
        times.push_back(took);
    }
    return bench::Best(times);
}

bool FillDatabase(bench::BenchDatabase& database)
{
    kcDatabase& db = database.db();
    if (!database.IsOk() ||
        !database.Exec("create table bench_rows (id int primary key, line varchar(255))"))
        return false;
    // Ten inserts of 1000 rows each, with a comma before every value but the first of a batch. The
    // ids run from 1 to 10000 in the order of i, which lets the report's "order by id" give the
    // lines in the order of rows.txt.
    for (int first = 0; first < kRows; first += 1000) {
        wxString sql = "insert into bench_rows (id, line) values ";
        // Quote is needed for the text: the apostrophe in O'Neill would otherwise end the SQL
        // string early.
        for (int i = first; i < std::min(kRows, first + 1000); ++i)
            sql += wxString::Format("%s(%d,%s)", i > first ? "," : "", i + 1,
                                    db.Quote(wxString::FromUTF8(RowText(i))));
        if (!database.Exec(sql))
            return false;
    }
    // One row in each of the four report tables, all with ID 1. Margins of 0.5 leave 7.5 by 10 of
    // the 8.5 by 11 page, which is the width and height given to the query layout. The && chain
    // stops at the first statement that fails.
    return database.Exec(wxString::Format("insert into reports (ID, name) values (1, '%s')",
                                          kReportName)) &&
           database.Exec(
               "insert into reportLayouts (ID, width, height, mLeft, mTop, mRight, mBottom) "
               "values (1, '8.5', '11', '0.5', '0.5', '0.5', '0.5')") &&
           database.Exec(
               "insert into reportQueries (ID, reportId, name, runOrder, query) values "
               "(1, 1, 'rows', 1, 'select line from bench_rows order by id')") &&
           database.Exec(wxString::Format(
               "insert into reportQueryLayouts (ID, type, x, y, width, height, vSpacing, "
               "recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize) "
               "values (1, 0, 0, 0, 7.5, 10, 0, 1, %d, 0, 0, 'DejaVu Sans', 8)",
               kRowsPerPage));
}

// The toolkit alone: the same lines in the same font onto the same pages, in this process,
// through the toolkit's own DC over a cairo PDF surface (no database, no engine, none of our
// text handling).
double ToolkitAlone(const std::string& path, const std::vector<wxString>& rows)
{
    const auto start = bench::Clock::now();
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 8.5 * 72, 11 * 72);
    // The surface is measured in points, 72 to the inch; the scale of 72 / 96 = 0.75 lets the code
    // below draw in pixels of 96 to the inch. The left edge of 48 pixels is then 36 points, the
    // half inch margin of the report, and 62 lines of 14 pixels end at 48 + 868 = 916 of the
    // page's 1056.
    cairo_surface_set_device_scale(surface, 0.75, 0.75);
    const wxFont font(wxFontInfo(8).FaceName("DejaVu Sans"));
    cairo_t* cr = nullptr;
    std::unique_ptr<wxGCDC> dc;
    int y = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A page starts at rows 0, 62, 124 and so on, and first closes the one before it, if there
        // is one. The last page is closed after the loop, so `rows` must not be empty: cr is made
        // only in here.
        if (i % kRowsPerPage == 0) {
            if (cr) {
                // The DC draws through cr, so it goes first, while cr is still valid and before
                // the page is emitted.
                dc.reset();
                cairo_show_page(cr);
                cairo_destroy(cr);
            }
            cr = cairo_create(surface);
            dc = std::make_unique<wxGCDC>(
                wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
            // Each page has a DC of its own, which knows nothing of the font set on the last one.
            dc->SetFont(font);
            y = 48;
        }
        dc->DrawText(rows[i], 48, y);
        y += 14;
    }
    dc.reset();
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so the status is read only after it, and before
    // the surface is destroyed.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? bench::SecondsSince(start) : -1;
}

// The shaping of the route's lines alone, as the shape cache shapes them on a PDF page (the
// writer's measuring context: 96 pixels to the inch on 72 points): through the word shapes,
// one cache for the whole run as a document has, against every line shaped whole. Itemized
// before the clock starts. Best of kRuns; `on`, `numbersWhole` (the cache with numbers kept
// whole, not a piece per digit) and `off` in seconds.
bool WordShapes(const std::vector<std::string>& rows, double* on, double* numbersWhole,
                double* off)
{
    // This surface is here only to give Pango the settings of a PDF target; the callback drops
    // whatever bytes cairo writes and reports success.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void*, const unsigned char*, unsigned) { return CAIRO_STATUS_SUCCESS; }, nullptr,
        8.5 * 72, 11 * 72);
    cairo_surface_set_device_scale(surface, 0.75, 0.75);
    cairo_t* cr = cairo_create(surface);
    PangoContext* context = pango_cairo_create_context(cr);
    const wxFont font(wxFontInfo(8).FaceName("DejaVu Sans"));
    pango_context_set_font_description(context, font.GetNativeFontInfo()->description);
    const PangoShapeFlags flags = pango_context_get_round_glyph_positions(context)
                                      ? PANGO_SHAPE_ROUND_POSITIONS
                                      : PANGO_SHAPE_NONE;
    PangoAttrList* attrs = pango_attr_list_new();
    // One list of items per row. The offsets in an item count from the start of its row, so
    // items[i] is only good together with rows[i].
    std::vector<GList*> items;
    for (const std::string& row : rows)
        items.push_back(
            pango_itemize(context, row.data(), 0, static_cast<int>(row.size()), attrs, nullptr));
    PangoGlyphString* glyphs = pango_glyph_string_new();
    long glyphsOn = 0, glyphsWhole = 0, glyphsOff = 0;
    std::vector<double> onTimes, wholeTimes, offTimes;
    const auto throughWords = [&](bool digitsApart, long* count) {
        *count = 0;
        const auto start = bench::Clock::now();
        {
            // The cache is built and destroyed inside the timed span, so each run starts with an
            // empty one and pays for filling it.
            krWordShapes words(digitsApart);
            for (size_t i = 0; i < rows.size(); ++i)
                for (GList* l = items[i]; l; l = l->next) {
                    const PangoItem* item = static_cast<const PangoItem*>(l->data);
                    words.Shape(rows[i].data(), static_cast<int>(rows[i].size()), item->offset,
                                item->length, item->analysis, flags, glyphs);
                    *count += glyphs->num_glyphs;
                }
        }
        return bench::SecondsSince(start);
    };
    // The three ways take turns within each run, so a slow spell of the machine is less likely to
    // fall on one of them alone. The glyph counts start again from zero in every pass; those
    // compared at the end are of the last run.
    for (int run = 0; run < kRuns; ++run) {
        glyphsOff = 0;
        onTimes.push_back(throughWords(true, &glyphsOn));
        wholeTimes.push_back(throughWords(false, &glyphsWhole));
        const auto start = bench::Clock::now();
        for (size_t i = 0; i < rows.size(); ++i)
            for (GList* l = items[i]; l; l = l->next) {
                const PangoItem* item = static_cast<const PangoItem*>(l->data);
                // Only the item's bytes are shaped, but the whole row goes along as context, as it
                // does in the call to words.Shape.
                pango_shape_with_flags(rows[i].data() + item->offset, item->length,
                                       rows[i].data(), static_cast<int>(rows[i].size()),
                                       &item->analysis, glyphs, flags);
                glyphsOff += glyphs->num_glyphs;
            }
        offTimes.push_back(bench::SecondsSince(start));
    }
    pango_glyph_string_free(glyphs);
    // pango_itemize hands over both the lists and the items in them, so each list is freed
    // together with its items.
    for (GList* list : items)
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(pango_item_free));
    pango_attr_list_unref(attrs);
    g_object_unref(context);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    *on = bench::Best(onTimes);
    *numbersWhole = bench::Best(wholeTimes);
    *off = bench::Best(offTimes);
    // The same glyphs every way, or the figures mean nothing.
    return glyphsOn == glyphsOff && glyphsWhole == glyphsOff && glyphsOn > 0;
}

// A ratio below 1.00x means that `ours` took less time. A failed measurement arrives as -1 and is
// printed as it is; when it is the peer's, the ratio is given as 0.00x.
void Line(const std::string& name, double ours, const std::string& peerName, double peer)
{
    bench::PrintBench(name, bench::Format("%.3f s", ours),
                      bench::Format("%s %.3f s", peerName.c_str(), peer),
                      bench::Format("%.2fx", peer > 0 ? ours / peer : 0.0));
}

}  // namespace

int main(int, char** argv)
{
    wxInitializer toolkit;
    StartHeadless();
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    const std::string peerScript = std::string(VEXA_SOURCE_DIR) + "/bench/pdf_reportlab.py";
    bench::BatchFolder folder(argv[0], "pdf", port, kDatabase);
    const std::string& dir = folder.Dir();

    bench::BenchDatabase database(port, kDatabase);
    if (!FillDatabase(database))
        return 1;
    std::vector<wxString> rows;
    {
        // The block ends the stream's life, and so flushes and closes rows.txt before a ReportLab
        // process reads it.
        std::ofstream text(dir + "/rows.txt");
        for (int i = 0; i < kRows; ++i) {
            text << RowText(i) << '\n';
            rows.push_back(wxString::FromUTF8(RowText(i)));
        }
    }

    const std::string ours = folder.SaveCommand(kReportName, "ours.pdf");
    const std::string dejavu = std::string(kPython) + " '" + peerScript + "' '" + dir +
                               "/rows.txt' '" + dir + "/reportlab.pdf' " +
                               std::to_string(kRowsPerPage) + " dejavu";
    const std::string helvetica = std::string(kPython) + " '" + peerScript + "' '" + dir +
                                  "/rows.txt' '" + dir + "/helvetica.pdf' " +
                                  std::to_string(kRowsPerPage) + " helvetica";

    std::vector<std::string> rowTexts;
    for (int i = 0; i < kRows; ++i)
        rowTexts.push_back(RowText(i));
    double wordsOn = 0, wordsNumbersWhole = 0, wordsOff = 0;
    // The result is kept for the exit status at the end; the figures are printed even when the
    // glyph counts differ.
    const bool wordsOk = WordShapes(rowTexts, &wordsOn, &wordsNumbersWhole, &wordsOff);
    bench::PrintBench(bench::Format("word shapes: shaping the route's %d lines, cache on", kRows),
                      bench::Format("%.1f ms", wordsOn * 1000),
                      bench::Format("cache off (every line whole) %.1f ms", wordsOff * 1000),
                      bench::Format("%.2fx", wordsOff > 0 ? wordsOn / wordsOff : 0.0));
    bench::PrintBench("word shapes: cache on, numbers whole (no piece per digit)",
                      bench::Format("%.1f ms", wordsNumbersWhole * 1000),
                      bench::Format("cache off %.1f ms", wordsOff * 1000),
                      bench::Format("%.2fx", wordsOff > 0 ? wordsNumbersWhole / wordsOff : 0.0));

    const double oursTime = TimeCommand(ours);
    const double dejavuTime = TimeCommand(dejavu);
    const double helveticaTime = TimeCommand(helvetica);
    std::vector<double> alone;
    for (int run = 0; run < kRuns; ++run)
        alone.push_back(ToolkitAlone(dir + "/alone.pdf", rows));
    // The minimum also carries a failure: ToolkitAlone returns -1 when cairo reports an error, so
    // one bad run among the five makes this negative and the exit status 1.
    const double aloneTime = *std::min_element(alone.begin(), alone.end());

    // How much of our time is the server's: statements of one run, and one round trip.
    long statements = 0;
    double roundTripMs = 0;
    {
        auto probe = bench::Connect(port, kDatabase);
        auto questions = [&probe] { return testing_support::GlobalStatus(*probe, "Questions"); };
        // The second reading counts itself, hence the 1 taken off: from 100 before to 141 after,
        // the run sent 40 statements. The count is the whole server's, so it holds only while no
        // other client is at work, and the probe connects before the first reading to stay out of
        // it.
        const long before = questions();
        std::system(ours.c_str());
        statements = questions() - before - 1;
        // The mean of 2000 reads of one cell, from the layout row that FillDatabase made: 0.2 s
        // for all of them is 0.1 ms each.
        const auto start = bench::Clock::now();
        for (int i = 0; i < 2000; ++i)
            probe->GetString(tables::kReportQueryLayouts, "fontName", 1);
        roundTripMs = bench::SecondsSince(start) * 1000 / 2000;
    }

    // The last run of our command, the one whose statements were counted, has rewritten ours.pdf,
    // so that is the file counted and measured here.
    const int oursPages = testing_support::PdfPageCount(dir + "/ours.pdf");
    const int peerPages = testing_support::PdfPageCount(dir + "/reportlab.pdf");
    const std::string what = std::to_string(kRows) + " rows, " + std::to_string(oursPages) +
                             " pages";
    Line("PDF route, " + what + " (whole process, best of 5; goal <= 1.0x)", oursTime,
         "ReportLab+DejaVu, " + std::to_string(peerPages) + " pages,", dejavuTime);
    Line("PDF route, " + what + " vs built-in font", oursTime, "ReportLab+Helvetica",
         helveticaTime);
    Line("toolkit's own DrawText alone, " +
             std::to_string(testing_support::PdfPageCount(dir + "/alone.pdf")) +
             " pages (in process, no database)",
         aloneTime, "ReportLab+DejaVu", dejavuTime);
    Line("PDF route over the toolkit alone", oursTime, "toolkit alone", aloneTime);
    // The last column is an estimate that prices each statement as a single-cell read: 40
    // statements at 0.1 ms come to 0.004 s.
    bench::PrintBench("PDF route: statements to the server per run", std::to_string(statements),
                      bench::Format("one single-cell read %.3f ms", roundTripMs),
                      bench::Format("%.2f s of the run", statements * roundTripMs / 1000));
    // Opened at the end, the stream's position is the file's size; a file that cannot be opened
    // gives -1.
    std::printf("PDF sizes: ours %ld bytes, ReportLab+DejaVu %ld bytes\n",
                static_cast<long>(std::ifstream(dir + "/ours.pdf", std::ios::ate).tellg()),
                static_cast<long>(std::ifstream(dir + "/reportlab.pdf", std::ios::ate).tellg()));

    if (!bench::Env("VEXA_BENCH_KEEP").empty()) {
        // For a closer look (a profiler on one run): the database and files stay.
        std::printf("Kept database %s and %s; our run:\n  %s\n", kDatabase, dir.c_str(),
                    ours.c_str());
        database.Keep();
        folder.Keep();
        return 0;
    }
    // Failed timings are negative, so each must be above zero. How the times compare with the goal
    // does not affect the exit status.
    const bool ok = wordsOk && oursTime > 0 && dejavuTime > 0 && helveticaTime > 0 &&
                    aloneTime > 0;
    return ok ? 0 : 1;
}
