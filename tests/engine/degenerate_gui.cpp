// Stored layout values that make no sense must not crash, hang, overflow or break the device
// context for what is drawn after them.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"

#include <wx/dcmemory.h>

#include <functional>

using namespace engine_test;
using testing_support::DbTest;

namespace {
// A case stores its odd layout through build, which gets the id of a fresh report and of the
// shared small sub-report. Cases that leave out page are composed at page 1.
struct Case {
    const char* what;
    std::function<void(Reports&, kcDatabase&, unsigned report, unsigned sub)> build;
    int page = 1;
};

const char* const kText = "select 'Degenerate' union all select 'values'";
const char* const kPicture = "select image from pics";

// Adds one layout to the report. The map is taken by value, so the sub-report id can be added to
// it without changing what the caller passed; a sub of 0 leaves the key out.
unsigned Query(Reports& r, unsigned report, int type, std::map<wxString, wxString> layout = {},
               double x = 0, double y = 0, double w = 1, double h = 1, unsigned sub = 0)
{
    if (sub)
        layout["subReportId"] = wxString::Format("%u", sub);
    // The statement has to suit the type: 2 reads pictures and 3 selects two values in one row,
    // while the others get two rows of text, so that row and column steps are really taken.
    const char* sql = type == 2 ? kPicture : type == 3 ? "select 'a', 'b'" : kText;
    return r.AddQuery(report, "Odd", sql, type, x, y, w, h, layout);
}
}  // namespace

TEST(DegenerateLayouts, AreDrawnSafelyOrNotAtAll)
{
    // This is a plain TEST, so it makes its own database, which has to outlive the references and
    // runners below.
    testing_support::TestDatabase tdb;
    kcDatabase& db = tdb.db();
    Reports reports(db);
    reports.CreatePictureTable();
    reports.AddPicture("red", 48, 48, 255, 0, 0);

    const Case cases[] = {
        {"page of zero width",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             r.SetPage(rep, "width", "0");
             Query(r, rep, 1);
         }},
        {"page of negative height",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             r.SetPage(rep, "height", "-3");
             Query(r, rep, 2);
         }},
        {"text in the page size",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             r.SetPage(rep, "width", "wide");
             r.SetPage(rep, "mLeft", "left");
             Query(r, rep, 1);
         }},
        {"page beyond any double",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             // The largest double is about 1.8e308, so this text has no finite value as a number.
             r.SetPage(rep, "width", "1e400");
             Query(r, rep, 1);
         }},
        {"tiny page with a background",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             // This is above zero, so a check for zero or negative widths lets it through, yet
             // dividing by it gives an enormous scale.
             r.SetPage(rep, "width", "1e-300");
             r.SetBackground(rep, 16, 16, 0, 0, 255, true);
         }},
        {"box of zero and negative size",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             Query(r, rep, 1, {}, 0, 0, 0, 1);
             Query(r, rep, 2, {}, 0, 0, 1, -1);
         }},
        {"box far away",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             // These edges are finite as doubles (1e300 + 1e300 = 2e300) but far outside int,
             // where a plain conversion is undefined behaviour.
             Query(r, rep, 1, {}, 1e300, -1e300, 1e300, 1e300);
             Query(r, rep, 2, {}, -1e300, 0, 1, 1);
         }},
        {"box too small for a pixel per inch",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             // At 96 pixels per inch this box is 0.096 pixels wide, and the next one is 96
             // million.
             Query(r, rep, 1, {}, 0, 0, 1e-3, 1e-3);
             Query(r, rep, 1, {}, 0, 0, 1e6, 1e6);
         }},
        {"records per row 1000000",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned sub) {
             // A box one inch wide shared by a million columns leaves each about a ten-thousandth
             // of a pixel.
             Query(r, rep, 1, {{"recordsPerRow", "1000000"}});
             Query(r, rep, 2, {{"recordsPerRow", "1000000"}});
             Query(r, rep, 3, {{"recordsPerRow", "1000000"}}, 0, 0, 1, 1, sub);
         }},
        {"spacing wider than the column pitch",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned sub) {
             // Two columns in a box of width 1 have a pitch of 0.5, so a spacing of 1000 leaves no
             // positive cell width. The three types are tried in turn, then a huge negative
             // spacing.
             Query(r, rep, 1, {{"recordsPerRow", "2"}, {"vSpacing", "1000"}});
             Query(r, rep, 2, {{"recordsPerRow", "2"}, {"vSpacing", "1000"}});
             Query(r, rep, 3, {{"recordsPerRow", "2"}, {"vSpacing", "1000"}}, 0, 0, 1, 1, sub);
             Query(r, rep, 1, {{"recordsPerRow", "2"}, {"vSpacing", "-1e300"}});
         }},
        {"absurd line spacing and fonts",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             Query(r, rep, 0, {{"lineSpace", "1e300"}, {"fontSize", "-5"}});
             Query(r, rep, 0, {{"lineSpace", "-1e300"}, {"fontSize", "100000"}});
             Query(r, rep, 0,
                   {{"fontWeight", "5000"}, {"fontStyle", "-1"}, {"fontName", "'No Such Face'"}});
         }},
        {"paging far out",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             // Composed at page 2000000000, the offset is 1999999999 * 2000000000, about 4e18: too
             // large for 32 bits, but still within 64.
             Query(r, rep, 1, {{"RecordsPerPage", "2000000000"}});
             Query(r, rep, 2, {{"RecordsPerPage", "-7"}});
         },
         2000000000},
        {"sub-report without a page",
         [](Reports& r, kcDatabase& data, unsigned rep, unsigned) {
             // The first sub-report has just its row in the reports table, without page settings;
             // the second id belongs to no report made here.
             const unsigned bare = data.NewRow(tables::kReports);
             Query(r, rep, 3, {}, 0, 0, 1, 1, bare);
             Query(r, rep, 3, {}, 0, 0, 1, 1, 999999);
         }},
        {"picture layout of zero height",
         [](Reports& r, kcDatabase&, unsigned rep, unsigned) {
             Query(r, rep, 2, {{"height", "0"}});
             Query(r, rep, 2, {{"width", "-2"}});
         }},
    };

    // A small sub-report for the Report layouts, and a control page drawn after each case
    // on the same device context: it must still come out right.
    const unsigned sub = reports.NewReport("Sub", 1, 1);
    Query(reports, sub, 1);
    const unsigned control = reports.NewReport("Control", 2, 2);
    reports.AddQuery(control, "Red", kPicture, 2, 0, 0, 0.5, 0.5);

    for (const Case& c : cases) {
        const unsigned report = reports.NewReport(c.what, 2, 2);
        c.build(reports, db, report, sub);
        // The runner is made for the odd report but also composes the control page, since
        // ComposePage takes the report id. State left over in the runner would therefore show as
        // well.
        krRunner runner(nullptr, &db, report);
        wxBitmap bitmap(192, 192);
        wxMemoryDC dc(bitmap);
        runner.ComposePage(report, dc, wxRect(0, 0, 192, 192), c.page);
        // A clip, origin or scale left behind on the context by the odd report would move or hide
        // the control's red square.
        runner.ComposePage(control, dc, wxRect(0, 0, 192, 192), 1);
        // The bitmap must be out of the device context before it is read.
        dc.SelectObject(wxNullBitmap);
        const wxImage page = bitmap.ConvertToImage();
        // The control's picture is half an inch square, 48 pixels here, so (20, 20) lies inside it
        // and (150, 150) well outside, where nothing of the odd report may show through.
        EXPECT_TRUE(IsColour(page, 20, 20, 255, 0, 0)) << c.what;
        EXPECT_TRUE(IsWhite(page, 150, 150)) << c.what;
    }
}
