// Composing pages into bitmaps: the white page, the boxes, the order of queries, paging,
// the fit of text, backgrounds, cancelling.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/runHost.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/progdlg.h>

using namespace engine_test;
using testing_support::DbTest;

namespace {
class Compose : public DbTest {
protected:
    Reports reports{db()};
    krRunner runner{nullptr, &db(), 0};
};

// The gray of picture i of the paging fixture.
unsigned char GrayOf(int i) { return static_cast<unsigned char>(i * 9); }
}  // namespace

TEST_F(Compose, AReportWithoutQueriesIsAWhitePageOfTheTargetRectangle)
{
    const unsigned report = reports.NewReport("Empty", 2, 3);
    const wxImage page = ComposeImage(runner, report, 192, 288);
    for (int y = 0; y < 288; y += 7)
        for (int x = 0; x < 192; x += 7)
            ASSERT_TRUE(IsWhite(page, x, y)) << x << "," << y;

    // Only the target rectangle is painted.
    wxBitmap bitmap(100, 100);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        runner.ComposePage(report, dc, wxRect(10, 20, 50, 60), 1);
    }
    const wxImage part = bitmap.ConvertToImage();
    EXPECT_TRUE(IsWhite(part, 12, 22));
    EXPECT_TRUE(IsWhite(part, 58, 78));
    EXPECT_TRUE(IsColour(part, 5, 5, 0, 0, 0, 8));
    EXPECT_TRUE(IsColour(part, 62, 50, 0, 0, 0, 8));
    EXPECT_FALSE(runner.HasMorePages());
}

TEST_F(Compose, BoxesLandByTheInchArithmeticAndTheLowestRunOrderEndsOnTop)
{
    reports.CreatePictureTable();
    reports.AddPicture("blue", 96, 96, 0, 0, 255);
    reports.AddPicture("red", 96, 96, 255, 0, 0);
    // Margin corner (0.5, 0.25) inch; 96 pixels per inch.
    const unsigned report = reports.NewReport("Boxes", 4, 4, 0.5, 0.25);
    reports.AddQuery(report, "Blue", "select image from pics where name='blue'", 2, 1, 1, 1, 1);
    reports.AddQuery(report, "Red", "select image from pics where name='red'", 2, 1.5, 1.5, 1, 1);
    const wxImage page = ComposeImage(runner, report, 384, 384);

    // Blue box: (144, 120) to (240, 216); red box: (192, 168) to (288, 264).
    EXPECT_TRUE(IsWhite(page, 140, 150));
    EXPECT_TRUE(IsWhite(page, 170, 116));
    EXPECT_TRUE(IsColour(page, 148, 124, 0, 0, 255));
    EXPECT_TRUE(IsColour(page, 236, 212, 0, 0, 255)) << "runOrder 1 covers runOrder 2";
    EXPECT_TRUE(IsColour(page, 200, 200, 0, 0, 255));
    EXPECT_TRUE(IsColour(page, 284, 260, 255, 0, 0));
    EXPECT_TRUE(IsColour(page, 250, 180, 255, 0, 0));
    EXPECT_TRUE(IsWhite(page, 292, 260));
    EXPECT_TRUE(IsWhite(page, 284, 268));

    // The same report on a target twice the size scales every box with it.
    const wxImage twice = ComposeImage(runner, report, 768, 768);
    EXPECT_TRUE(IsColour(twice, 296, 248, 0, 0, 255));
    EXPECT_TRUE(IsWhite(twice, 280, 248));
}

TEST_F(Compose, PagedQueriesShowTheirRecordsPageByPage)
{
    reports.CreatePictureTable();
    for (int i = 1; i <= 25; ++i)
        reports.AddPicture(wxString::Format("p%d", i), 24, 24, GrayOf(i), GrayOf(i), GrayOf(i));
    const unsigned report = reports.NewReport("Paged", 3, 1);
    // Ten 24-pixel cells side by side: cell k of page p shows record 10 (p - 1) + k.
    const unsigned q =
        reports.AddQuery(report, "Pictures",
                         "select image from pics where id<=%PAGE%*0+25 order by id", 2, 0, 0, 2.5,
                         0.5, {{"RecordsPerPage", "10"}, {"recordsPerRow", "10"}});

    struct Case {
        int page;
        int first, last;
        bool more;
    } cases[] = {{1, 1, 10, true}, {2, 11, 20, true}, {3, 21, 25, false}};
    for (const Case& c : cases) {
        krRunner run(nullptr, &db(), report);
        const wxImage page = ComposeImage(run, report, 288, 96, c.page);
        // With fewer records than cells the records share the row: r becomes their number.
        const int cellPx = 240 / (c.last - c.first + 1);
        for (int k = 0; cellPx * k + 12 < 288; ++k) {
            const int record = c.first + k;
            if (record <= c.last)
                EXPECT_TRUE(IsColour(page, cellPx * k + 12, 12, GrayOf(record), GrayOf(record),
                                     GrayOf(record), 6))
                    << "page " << c.page << " cell " << k << " shows "
                    << int(page.GetRed(cellPx * k + 12, 12)) / 9;
            else
                EXPECT_TRUE(IsWhite(page, cellPx * k + 12, 12))
                    << "page " << c.page << " cell " << k;
        }
        EXPECT_EQ(run.HasMorePages(), c.more) << "page " << c.page;
    }

    // Exactly 20 records: page 2 is the last.
    db().SetField(tables::kReportQueries, "query", q,
                  db().Quote("select image from pics where id<=20 order by id"));
    // (Only the output operations clear the flag, so each page gets a runner of its own.)
    krRunner twenty(nullptr, &db(), report);
    ComposeImage(twenty, report, 288, 96, 2);
    EXPECT_FALSE(twenty.HasMorePages());
    krRunner twentyFirst(nullptr, &db(), report);
    ComposeImage(twentyFirst, report, 288, 96, 1);
    EXPECT_TRUE(twentyFirst.HasMorePages());

    // A String layout pages the same way; pages go on while any query has more.
    reports.AddQuery(report, "Names", "select name from pics order by id", 1, 0, 0.6, 2, 0.3,
                     {{"RecordsPerPage", "12"}});
    krRunner both(nullptr, &db(), report);
    ComposeImage(both, report, 288, 96, 2);
    EXPECT_TRUE(both.HasMorePages()) << "the names have records 25 and after on page 3";
    krRunner last(nullptr, &db(), report);
    ComposeImage(last, report, 288, 96, 3);
    EXPECT_FALSE(last.HasMorePages());
}

TEST_F(Compose, ShowOnChoosesThePages)
{
    reports.CreatePictureTable();
    reports.AddPicture("red", 48, 48, 255, 0, 0);
    const unsigned report = reports.NewReport("Show", 1, 1);
    const unsigned q = reports.AddQuery(report, "Red", "select image from pics", 2, 0, 0, 0.5,
                                        0.5);
    struct Case {
        const char* display;
        int page;
        bool drawn;
    } cases[] = {{"NULL", 1, true}, {"0", 2, true}, {"1", 1, true}, {"1", 2, false},
                 {"2", 1, false},   {"2", 3, true}, {"7", 2, true}};
    for (const Case& c : cases) {
        db().SetField(tables::kReportQueryLayouts, "DisplayPage", q, c.display);
        // A run reads its report once: each setting is a run of its own.
        krRunner run(nullptr, &db(), report);
        const wxImage page = ComposeImage(run, report, 96, 96, c.page);
        EXPECT_EQ(IsColour(page, 20, 20, 255, 0, 0), c.drawn)
            << "DisplayPage " << c.display << " page " << c.page;
    }
}

TEST_F(Compose, TheFitTestShrinksAQueryThatWouldOverflowItsBox)
{
    wxBitmap probe(10, 10);
    wxMemoryDC measure(probe);
    const int lineHeight = measure.GetTextExtent("X").GetHeight();
    ASSERT_GT(lineHeight, 0);
    const int boxPx = 240;
    const int fits = boxPx / lineHeight;  // lines that fit at full size

    const unsigned report = reports.NewReport("Fit", 3, 4);
    wxString sql = "select 'X'";
    for (int i = 1; i < 2 * fits; ++i)
        sql += " union all select 'X'";
    reports.AddQuery(report, "Lines", sql, 1, 0, 0, 2, 2.5);
    const wxImage page = ComposeImage(runner, report, 288, 384);
    const int lowest = LowestInkRow(page, 0, 192, 0, 384);
    EXPECT_LT(lowest, boxPx) << "everything inside the box";
    EXPECT_GT(lowest, boxPx * 8 / 10) << "the last of " << 2 * fits << " lines near the bottom";

    // The same records without the squeeze would have run to twice the height: with half
    // of them the box is filled just as far at full size.
    const unsigned half = reports.NewReport("Half", 3, 4);
    wxString halfSql = "select 'X'";
    for (int i = 1; i < fits / 2; ++i)
        halfSql += " union all select 'X'";
    reports.AddQuery(half, "Lines", halfSql, 1, 0, 0, 2, 2.5);
    const wxImage halfPage = ComposeImage(runner, half, 288, 384);
    const int halfLowest = LowestInkRow(halfPage, 0, 192, 0, 384);
    EXPECT_LT(halfLowest, boxPx * 6 / 10);
    EXPECT_GT(halfLowest, boxPx * 4 / 10 - lineHeight);
}

TEST_F(Compose, RecordsSitInCellsSideBySide)
{
    const unsigned report = reports.NewReport("Cells", 4, 1);
    // Three records per row but only two records: each gets half of the box.
    reports.AddQuery(report, "Two", "select 'II' union all select 'II'", 1, 0, 0, 4, 1,
                     {{"recordsPerRow", "3"}});
    const wxImage page = ComposeImage(runner, report, 384, 96);
    auto inkIn = [&](int left, int right) { return LowestInkRow(page, left, right, 0, 96) >= 0; };
    EXPECT_TRUE(inkIn(0, 40));
    EXPECT_TRUE(inkIn(192, 232));
    EXPECT_FALSE(inkIn(100, 190));
    EXPECT_FALSE(inkIn(300, 384));
}

TEST_F(Compose, BackgroundsAreCentredOrStretched)
{
    const unsigned report = reports.NewReport("Background", 2, 2);
    reports.SetBackground(report, 48, 48, 255, 0, 0, false);
    const wxImage centred = ComposeImage(runner, report, 192, 192);
    EXPECT_TRUE(IsColour(centred, 96, 96, 255, 0, 0));
    EXPECT_TRUE(IsColour(centred, 75, 75, 255, 0, 0));
    EXPECT_TRUE(IsWhite(centred, 68, 96));
    EXPECT_TRUE(IsWhite(centred, 96, 124));
    EXPECT_TRUE(IsWhite(centred, 10, 10));

    // Each setting in a run of its own: a run reads the report once.
    db().SetField(tables::kReportLayouts, "imageScale", report, "1");
    krRunner stretching(nullptr, &db(), report);
    const wxImage stretched = ComposeImage(stretching, report, 192, 192);
    EXPECT_TRUE(IsColour(stretched, 3, 3, 255, 0, 0));
    EXPECT_TRUE(IsColour(stretched, 188, 188, 255, 0, 0));

    // Use Image off: no background even with a picture stored.
    db().SetField(tables::kReportLayouts, "useImage", report, "NULL");
    krRunner without(nullptr, &db(), report);
    EXPECT_TRUE(IsWhite(ComposeImage(without, report, 192, 192), 96, 96));
}

TEST_F(Compose, CancelInGatheringDataStopsTheWalkOverTheQueries)
{
    reports.CreatePictureTable();
    reports.AddPicture("red", 48, 48, 255, 0, 0);
    const unsigned report = reports.NewReport("Cancel", 2, 1);
    reports.AddQuery(report, "Left", "select image from pics", 2, 0, 0, 0.5, 0.5);
    reports.AddQuery(report, "Right", "select image from pics", 2, 1, 0, 0.5, 0.5);
    reports.AddQuery(report, "Pad", "select image from pics", 2, 1, 0.5, 0.5, 0.5);

    // Queries come in descending runOrder: Pad, Right, then Left. Cancel at Right.
    std::vector<wxString> messages;
    testing_support::ProgressDialogHook progressHook([&](wxProgressDialog& dialog) {
        messages.push_back(dialog.GetMessage());
        if (dialog.GetMessage() == "Gathering Data 'Right'")
            if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL)) {
                wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                click.SetEventObject(cancel);
                cancel->GetEventHandler()->ProcessEvent(click);
            }
    });
    const wxImage page = ComposeImage(runner, report, 192, 96);

    EXPECT_TRUE(IsColour(page, 110, 60, 255, 0, 0)) << "Pad was drawn before the Cancel";
    EXPECT_TRUE(IsWhite(page, 110, 10)) << "not the query whose step saw the Cancel";
    EXPECT_TRUE(IsWhite(page, 10, 10));
    EXPECT_TRUE(runner.IsCancelled());
    EXPECT_FALSE(runner.HasMorePages());
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Gathering Data 'Pad'");
}

TEST(DrawImagePart, TilesOfALargePictureLandSideBySide)
{
    // 4200 pixels wide: a second column of tiles starts at 4096.
    wxImage picture(4200, 40);
    picture.SetRGB(wxRect(0, 0, 4096, 40), 255, 0, 0);
    picture.SetRGB(wxRect(4096, 0, 104, 40), 0, 0, 255);
    wxBitmap bitmap(440, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        krRunner::DrawImagePart(picture, dc, wxRect(0, 0, 4200, 40), wxRect(10, 2, 420, 4));
        // A part of the picture, stretched: the blue strip alone.
        krRunner::DrawImagePart(picture, dc, wxRect(4100, 0, 100, 40), wxRect(10, 10, 200, 10));
    }
    const wxImage page = bitmap.ConvertToImage();
    EXPECT_TRUE(IsColour(page, 12, 3, 255, 0, 0, 20));
    EXPECT_TRUE(IsColour(page, 400, 3, 255, 0, 0, 20));
    EXPECT_TRUE(IsColour(page, 426, 3, 0, 0, 255, 20));
    EXPECT_TRUE(IsWhite(page, 434, 3));
    EXPECT_TRUE(IsWhite(page, 200, 7));
    EXPECT_TRUE(IsColour(page, 15, 15, 0, 0, 255, 20));
    EXPECT_TRUE(IsColour(page, 205, 15, 0, 0, 255, 20));
    EXPECT_TRUE(IsWhite(page, 214, 15));
}

TEST_F(Compose, AWideRecordIsSqueezedIntoItsCellAndTheNextRowFollowsItsDrawnHeight)
{
    wxBitmap probe(10, 10);
    wxMemoryDC measure(probe);
    const int lineHeight = measure.GetTextExtent("M").GetHeight();
    // Half as wide again as the box: squeezed to two thirds of its size.
    wxString wide = "M";
    while (measure.GetTextExtent(wide).GetWidth() < 288)
        wide += "M";
    const unsigned report = reports.NewReport("Wide", 3, 2);
    reports.AddQuery(report, "Wide", "select '" + wide + "' union all select 'M'", 1, 0, 0, 2,
                     1.5);
    const wxImage page = ComposeImage(runner, report, 288, 192);
    // Nothing beyond the 192-pixel box, although the text is far wider at full size.
    EXPECT_GT(LowestInkRow(page, 150, 192, 0, 144), -1);
    EXPECT_EQ(LowestInkRow(page, 192, 288, 0, 192), -1);
    // The second record starts below the first one's shrunk height, not a full line down.
    const int lowest = LowestInkRow(page, 0, 192, 0, 192);
    EXPECT_GT(lowest, lineHeight / 2);
    EXPECT_LT(lowest, lineHeight * 16 / 10);
}

TEST_F(Compose, ARecordAfterASqueezedOneIsDrawnAtTheGridsScale)
{
    wxBitmap probe(10, 10);
    wxMemoryDC measure(probe);
    const int lineHeight = measure.GetTextExtent("M").GetHeight();
    wxString wide = "M";
    while (measure.GetTextExtent(wide).GetWidth() < 288)
        wide += "M";
    // Three quarters of the box at full size: squeezed as the record before it, it would end
    // at half the box.
    wxString fits = "M";
    while (measure.GetTextExtent(fits + "M").GetWidth() <= 144)
        fits += "M";
    const int fitsWidth = measure.GetTextExtent(fits).GetWidth();
    const unsigned report = reports.NewReport("After wide", 3, 2);
    reports.AddQuery(report, "Wide", "select '" + wide + "' union all select '" + fits + "'", 1,
                     0, 0, 2, 1.5);
    const wxImage page = ComposeImage(runner, report, 288, 192);
    // The second record's right end, below the first record: there at its full width.
    const int lowest = LowestInkRow(page, fitsWidth * 8 / 10, fitsWidth * 95 / 100, 0, 192);
    EXPECT_GT(lowest, lineHeight);
}

TEST_F(Compose, ARunIsOneSnapshotOfItsReportAndEqualRunOrdersKeepTheirOrder)
{
    reports.CreatePictureTable();
    reports.AddPicture("blue", 96, 96, 0, 0, 255);
    reports.AddPicture("red", 96, 96, 255, 0, 0);
    reports.AddPicture("green", 96, 96, 0, 255, 0);
    const unsigned report = reports.NewReport("Fresh", 4, 4);
    const unsigned q = reports.AddQuery(report, "Blue",
                                        "select image from pics where name='blue'", 2, 1, 1, 1,
                                        1);
    const wxImage first = ComposeImage(runner, report, 384, 384, 1);
    EXPECT_TRUE(IsColour(first, 140, 140, 0, 0, 255));

    // Another workstation edits the report between page 1 and page 2 of a run: page 2 is of
    // the report the run started with (its margin, the query's box, its text and rows), and
    // the next run shows all of the edits.
    auto other = tdb.SecondConnection();
    other->SetField(tables::kReportLayouts, "mTop", report, "'1'");
    other->SetField(tables::kReportQueryLayouts, "x", q, "2");
    other->SetField(tables::kReportQueries, "query", q,
                    other->Quote("select image from pics where name='red'"));
    const wxImage samePage = ComposeImage(runner, report, 384, 384, 2);
    EXPECT_TRUE(IsColour(samePage, 140, 140, 0, 0, 255));
    EXPECT_TRUE(IsWhite(samePage, 236, 236));
    krRunner next(nullptr, &db(), report);
    const wxImage second = ComposeImage(next, report, 384, 384, 1);
    EXPECT_TRUE(IsWhite(second, 140, 140));
    EXPECT_TRUE(IsColour(second, 236, 236, 255, 0, 0)) << "box (192, 192) to (288, 288)";
    EXPECT_TRUE(IsWhite(second, 236, 180));

    // Two overlapping queries of one runOrder: the one added first is drawn last, on top.
    const unsigned g = reports.AddQuery(report, "Green",
                                        "select image from pics where name='green'", 2, 2.5, 1.5,
                                        1, 1);
    db().SetField(tables::kReportQueries, "runOrder", g,
                  db().GetString(tables::kReportQueries, "runOrder", q));
    krRunner tied(nullptr, &db(), report);
    const wxImage tie = ComposeImage(tied, report, 384, 384, 3);
    EXPECT_TRUE(IsColour(tie, 270, 270, 255, 0, 0)) << "red (first added) covers green";
    EXPECT_TRUE(IsColour(tie, 320, 320, 0, 255, 0));
}
