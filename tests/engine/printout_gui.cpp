// The printout on its own: sheets, resolutions and where the page lands, drawn into a bitmap
// that stands in for the printer's page.

#include "engine/KAVOReport.h"
#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"

#include <wx/dcmemory.h>

using namespace engine_test;
using testing_support::DbTest;
using testing_support::LogRecorder;

TEST_F(DbTest, PrintoutDrawsEachAxisAtItsOwnResolutionAndLogsTheDifference)
{
    Reports reports(db());
    reports.CreatePictureTable();
    reports.AddPicture("red", 96, 96, 255, 0, 0);
    const unsigned report = reports.NewReport("Square", 2, 2);
    reports.AddQuery(report, "Red", "select image from pics", 2, 0.5, 0.5, 1, 1);
    krRunner runner(nullptr, &db(), report);

    // A printer of 100 x 200 dots per inch with a 2 x 2 inch sheet.
    KAVOReport printout("Square", report, &runner, 1);
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(100, 200);
    printout.SetPageSizePixels(200, 400);
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(maxPage, 100) << "before the sheets are known";
    LogRecorder log;
    printout.OnPreparePrinting();
    EXPECT_TRUE(log.Contains("Report Runner - Programmer Error - X!=Y PrinterPPI"));
    EXPECT_FALSE(log.Contains("X!=Y ScreenPPI"));
    EXPECT_EQ(printout.GetSheetCount(), 1);
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(maxPage, 1);
    EXPECT_TRUE(printout.HasPage(1));
    EXPECT_FALSE(printout.HasPage(2));
    EXPECT_EQ(runner.GetScreenPPI(), 96);

    wxBitmap sheet(200, 400);
    {
        wxMemoryDC dc(sheet);
        // The printer keeps the scale of the page before; composition must not rely on it.
        dc.SetUserScale(3, 0.2);
        printout.SetDC(&dc);
        EXPECT_TRUE(printout.OnPrintPage(1));
        printout.SetDC(nullptr);
    }
    const wxImage page = sheet.ConvertToImage();
    // The 1 inch box starts at (50, 100): each axis with its own resolution. A picture's
    // pixels are sized by the vertical resolution and shrunk to the box's width, so it
    // fills 100 x 100 dots of it.
    EXPECT_TRUE(IsColour(page, 54, 104, 255, 0, 0));
    EXPECT_TRUE(IsColour(page, 146, 196, 255, 0, 0));
    EXPECT_TRUE(IsWhite(page, 46, 150));
    EXPECT_TRUE(IsWhite(page, 154, 150));
    EXPECT_TRUE(IsWhite(page, 100, 96));
    EXPECT_TRUE(IsWhite(page, 100, 204));
}

TEST_F(DbTest, PrintoutOfALargePageCountsItsSheetsRowByRow)
{
    Reports reports(db());
    const unsigned report = reports.NewReport("Poster", 17, 11);
    krRunner runner(nullptr, &db(), report);
    KAVOReport printout("Poster", report, &runner, 1);
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(300, 300);
    printout.SetPageSizePixels(2400, 3000);
    printout.OnPreparePrinting();
    EXPECT_EQ(printout.GetSheetCount(), 6);
    EXPECT_TRUE(printout.HasPage(6));
    EXPECT_FALSE(printout.HasPage(7));
    EXPECT_FALSE(printout.HasPage(0));

    // A report without a page size still prints one (empty) sheet.
    const unsigned bare = db().NewRow(tables::kReports);
    KAVOReport empty("Bare", bare, &runner, 1);
    empty.SetPPIScreen(96, 96);
    empty.SetPPIPrinter(300, 300);
    empty.SetPageSizePixels(2400, 3000);
    empty.OnPreparePrinting();
    EXPECT_EQ(empty.GetSheetCount(), 1);
}
