/*
 * Checks the arithmetic behind page layout with plain numbers, without a database or a device.
 * Several functions are tested as pairs that must agree: the LIMIT clause asks for one extra row
 * and the row check allows exactly that one, the sheet count is handed on to the sheet rectangles,
 * and a stored font weight is read and then written back. Much of the rest is about limits, where
 * zero, negative, huge or NaN input must give a bounded result.
 */
#include "report/fontCodes.h"
#include "engine/layoutMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace layout;

// The extra record shows whether another page follows. The offset is (page - 1) * m, so m = 10 on
// page 3 skips 20 rows and asks for 11. A page below 1 counts as page 1, and an m of zero or less
// gives no clause.
TEST(PageLimit, AsksForOneRecordMoreThanFitsOnALineOfItsOwn)
{
    // The clause starts a new line, so that a query text ending in a "-- " or "#" comment
    // cannot swallow it.
    struct Case {
        long m;
        int page;
        const char* clause;
    } cases[] = {
        {0, 1, ""},
        {-3, 2, ""},
        {10, 1, "\nLIMIT 11"},
        {10, 0, "\nLIMIT 11"},
        {10, -5, "\nLIMIT 11"},
        {10, 2, "\nLIMIT 10,11"},
        {10, 3, "\nLIMIT 20,11"},
        {1000000, 100000, "\nLIMIT 99999000000,1000001"},
        // A RecordsPerPage that reads as the largest number: no overflow, the offset stops
        // at the largest the server takes.
        {std::numeric_limits<long>::max(), 1, "\nLIMIT 9223372036854775808"},
        {std::numeric_limits<long>::max(), 2, "\nLIMIT 9223372036854775807,9223372036854775808"},
        {std::numeric_limits<long>::max(), 3, "\nLIMIT 18446744073709551614,9223372036854775808"},
        {std::numeric_limits<long>::max(), std::numeric_limits<int>::max(),
         "\nLIMIT 18446744073709551615,9223372036854775808"},
    };
    // With the largest m, m + 1 is 2^63, which needs unsigned arithmetic. Page 3 has the offset 2
    // * (2^63 - 1), which just fits in 64 bits; later pages stop at 2^64 - 1.
    for (const Case& c : cases)
        EXPECT_EQ(PageLimitClause(c.m, c.page), c.clause) << c.m << " page " << c.page;
}

// With m = 10, 11 rows are the page and its extra record, while 12 mean that the statement did not
// keep to its limit. Without paging any number of rows fits.
TEST(PageLimit, APagedStatementMayGiveOneRowMoreThanFitsAndNoMore)
{
    constexpr long kLargest = std::numeric_limits<long>::max();
    const struct {
        long m;
        unsigned long long rows;
        bool fits;
    } cases[] = {
        {0, 5000, true},
        {-1, 5000, true},
        {10, 0, true},
        {10, 11, true},
        {10, 12, false},
        {1, 3, false},
        {kLargest, 1ull << 63, true},
        {kLargest, ~0ull, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PagedRowsFit(c.m, c.rows), c.fits) << c.m << " " << c.rows;
}

TEST(ImageTiles, CutsLargePicturesIntoBoundedTilesColumnByColumn)
{
    // 5000 is 4096 + 904 and 9000 is 2 * 4096 + 808, so there are two columns of three tiles, each
    // column listed from top to bottom.
    const std::vector<wxRect> tiles = ImageTiles(5000, 9000);
    const std::vector<wxRect> expected = {{0, 0, 4096, 4096},      {0, 4096, 4096, 4096},
                                          {0, 8192, 4096, 808},    {4096, 0, 904, 4096},
                                          {4096, 4096, 904, 4096}, {4096, 8192, 904, 808}};
    EXPECT_EQ(tiles, expected);
    EXPECT_EQ(ImageTiles(100, 50), std::vector<wxRect>{wxRect(0, 0, 100, 50)});
    // A side of exactly the tile size must not add an empty second tile.
    EXPECT_EQ(ImageTiles(4096, 4096).size(), 1u);
    EXPECT_TRUE(ImageTiles(0, 50).empty());
    EXPECT_TRUE(ImageTiles(50, -1).empty());
}

TEST(Sheets, ReportPagesSpreadOverSheetsRowByRow)
{
    // 8 x 10 inch printable area at 300 dpi.
    Sheets big = ComputeSheets(17, 11, 2400, 3000, 300, 300);
    // 17 inches over sheets 8 inches wide need 3 across, and 11 over 10 need 2 down.
    EXPECT_EQ(big.across, 3);
    EXPECT_EQ(big.down, 2);
    EXPECT_EQ(big.count(), 6);
    EXPECT_DOUBLE_EQ(big.sheetWidthIn, 8.0);
    // The rectangle is the whole report page in device pixels, 17 * 300 by 11 * 300, shifted left
    // and up so that the sheet's own part falls on the paper. Sheet 3 shifts by 2 * 2400; sheet 4
    // starts the second row and shifts up by 3000.
    EXPECT_EQ(SheetTarget(big, 1, 300, 300, 17, 11), wxRect(0, 0, 5100, 3300));
    EXPECT_EQ(SheetTarget(big, 2, 300, 300, 17, 11), wxRect(-2400, 0, 5100, 3300));
    EXPECT_EQ(SheetTarget(big, 3, 300, 300, 17, 11), wxRect(-4800, 0, 5100, 3300));
    EXPECT_EQ(SheetTarget(big, 4, 300, 300, 17, 11), wxRect(0, -3000, 5100, 3300));
    EXPECT_EQ(SheetTarget(big, 6, 300, 300, 17, 11), wxRect(-4800, -3000, 5100, 3300));

    EXPECT_EQ(ComputeSheets(7.9, 10.45, 2400, 3300, 300, 300).count(), 1);
    // Each axis with its own resolution.
    Sheets tall = ComputeSheets(8, 20, 4800, 12000, 600, 1200);
    EXPECT_EQ(tall.count(), 2);
    // The height uses the vertical resolution: 20 * 1200 = 24000, and the second sheet starts 10
    // inches down, at 12000.
    EXPECT_EQ(SheetTarget(tall, 2, 600, 1200, 8, 20), wxRect(0, -12000, 4800, 24000));
}

// Sizes or resolutions that cannot be used give a single sheet. 10000 inches would need 1250
// sheets across, so each axis is capped at kMaxSheets.
TEST(Sheets, DegenerateSizesStayBounded)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double w, h;
        int pw, ph, ppi;
        int count;
    } cases[] = {
        {0, 0, 2400, 3000, 300, 1},     {-5, 9, 2400, 3000, 300, 1},
        {17, 11, 0, 0, 300, 1},         {17, 11, 2400, 3000, 0, 1},
        {nan, inf, 2400, 3000, 300, 1}, {10000, 10000, 2400, 3000, 300, kMaxSheets * kMaxSheets},
    };
    for (const Case& c : cases) {
        const Sheets s = ComputeSheets(c.w, c.h, c.pw, c.ph, c.ppi, c.ppi);
        EXPECT_EQ(s.count(), c.count) << c.w << " x " << c.h;
        // The last sheet has the largest shift, and its count comes from the capped result.
        const wxRect target = SheetTarget(s, s.count(), c.ppi, c.ppi, c.w, c.h);
        EXPECT_GE(target.width, 0);
        EXPECT_LE(target.width, kMaxCoordinatePx);
    }
}

TEST(Grid, CellWidthSharesTheSpacingBetweenColumns)
{
    EXPECT_DOUBLE_EQ(CellWidth(6, 1, 5), 6);
    // Three columns in a width of 6 have a pitch of 2, of which a spacing of 1 leaves 1.5. A
    // single column keeps the full width whatever the spacing.
    EXPECT_DOUBLE_EQ(CellWidth(6, 3, 1), 1.5);
    // Too much spacing is not corrected here: the width comes out zero or negative, and callers
    // have to expect that.
    EXPECT_LE(CellWidth(2, 2, 3), 0);
    EXPECT_EQ(RecordsPerRow(0), 1);
    EXPECT_EQ(RecordsPerRow(-4), 1);
    EXPECT_EQ(RecordsPerRow(1000000), 1000000);
    // Values are clamped before they become int, where an out-of-range conversion would be
    // undefined. NaN becomes 0, and fractions are cut toward zero.
    EXPECT_EQ(ToPx(1e300), kMaxCoordinatePx);
    EXPECT_EQ(ToPx(-1e300), -kMaxCoordinatePx);
    EXPECT_EQ(ToPx(std::nan("")), 0);
    EXPECT_EQ(ToPx(-2.7), -2);
}

TEST(Lines, SplitAtNewlinesWithoutATrailingEmptyLine)
{
    using Lines = std::vector<wxString>;
    // A newline ends a line and does not start one, so empty text has no lines while a lone
    // newline has one empty line.
    EXPECT_EQ(SplitLines(""), Lines{});
    EXPECT_EQ(SplitLines("a"), Lines{"a"});
    EXPECT_EQ(SplitLines("a\n"), Lines{"a"});
    EXPECT_EQ(SplitLines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(SplitLines("\n"), Lines{""});
    EXPECT_DOUBLE_EQ(LineGap(16, 0), 0);
    EXPECT_DOUBLE_EQ(LineGap(16, 0.5), 8);
    EXPECT_DOUBLE_EQ(LineGap(17, 0.17), 2);  // 2.89 + 0.05 floors to 2
    // 16 * 1e308 overflows to infinity, which counts as no gap.
    EXPECT_DOUBLE_EQ(LineGap(16, 1e308), 0);
}

TEST(FontCodes, StoredCodesMapBothWays)
{
    using namespace fontCodes;
    EXPECT_EQ(StyleFromCode(90), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(StyleFromCode(93), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(StyleFromCode(94), wxFONTSTYLE_SLANT);
    // A code that is not known reads as the normal style.
    EXPECT_EQ(StyleFromCode(7), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(StyleToCode(wxFONTSTYLE_ITALIC), 93);
    EXPECT_EQ(StyleToCode(wxFONTSTYLE_SLANT), 94);
    EXPECT_EQ(StyleToCode(wxFONTSTYLE_NORMAL), 90);

    // A stored weight is either one of the old codes or a weight such as 700; 0 and 5000 are
    // neither and read as 400.
    struct Case {
        long stored;
        int weight;
        int code;
    } cases[] = {
        {90, 400, 90},  {91, 300, 91},  {92, 700, 92},  // the old constants
        {400, 400, 90}, {300, 300, 91}, {700, 700, 92},  {800, 800, 92},
        {100, 100, 91}, {0, 400, 90},   {5000, 400, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WeightFromCode(c.stored), c.weight) << c.stored;
        // Writing back is coarser than reading: 800 is kept as a weight but becomes code 92, which
        // reads as 700 the next time.
        EXPECT_EQ(WeightToCode(WeightFromCode(c.stored)), c.code) << c.stored;
    }
    EXPECT_EQ(WeightToCode(wxFONTWEIGHT_BOLD), 92);
    EXPECT_EQ(WeightToCode(wxFONTWEIGHT_LIGHT), 91);
    EXPECT_EQ(WeightToCode(wxFONTWEIGHT_NORMAL), 90);
}
