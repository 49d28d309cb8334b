/*
 * Walks a cursor over a grid of cells and compares its position before each record with a
 * hand-worked table. Placing a record moves the cursor one column on, or to the start of the next
 * row once the columns are used up, and the tallest record decides how far down that row is.
 * Counting records toward a full page is separate from placing them, so a caller has to do both
 * for a record that is drawn.
 */
#include "engine/gridCursor.h"

#include <gtest/gtest.h>

#include <vector>

using layout::GridCursor;

namespace {
struct Cell {
    int x, y, column;
};
}  // namespace

TEST(GridCursor, RecordsFillRowsOfCellsEachAsTallAsItsTallestRecord)
{
    // Heights and cells run in parallel: cells[i] is where the cursor must stand before heights[i]
    // is placed.
    const struct Case {
        const char* what;
        wxPoint origin;
        int columns;
        // Both may be fractional, and positions are cut to whole pixels. From origin 5, a step of
        // 30.5 puts column 2 at 35, and a row 20 tall with a gap of 3.5 puts the next row at 28.
        double step, gap;
        std::vector<double> heights;
        std::vector<Cell> cells;  // where each record goes
        Cell after;               // the cell after the last record
        // Heights 10, 20 and 1 in two columns give 20 + 1 = 21: the unfinished last row counts,
        // the gaps do not.
        double height;            // of the rows of cells walked
    } cases[] = {
        {"one column: each record below the last",
         {10, 20},
         1,
         50,
         0,
         {5, 7, 3},
         {{10, 20, 1}, {10, 25, 1}, {10, 32, 1}},
         {10, 35, 1},
         15},
        {"two columns: a row is as tall as its tallest",
         {0, 0},
         2,
         40,
         0,
         {5, 9, 4, 2},
         {{0, 0, 1}, {40, 0, 2}, {0, 9, 1}, {40, 9, 2}},
         {0, 13, 1},
         13},
        {"an incomplete last row counts with its tallest",
         {0, 0},
         2,
         40,
         0,
         {5, 9, 6},
         {{0, 0, 1}, {40, 0, 2}, {0, 9, 1}},
         {40, 9, 2},
         15},
        {"fractional heights: positions truncate, the height does not",
         {0, 0},
         1,
         0,
         0,
         {2.5, 2.5, 2.5},
         {{0, 0, 1}, {0, 2, 1}, {0, 4, 1}},
         {0, 6, 1},
         7.5},
        {"the gap goes below every row but into no height",
         {5, 5},
         2,
         30.5,
         3.5,
         {10, 20, 1},
         {{5, 5, 1}, {35, 5, 2}, {5, 28, 1}},
         {35, 28, 2},
         21},
        {"fewer than one column counts as one",
         {0, 0},
         0,
         10,
         0,
         {4, 4},
         {{0, 0, 1}, {0, 4, 1}},
         {0, 8, 1},
         8},
        {"no records: no height", {3, 4}, 3, 10, 2, {}, {}, {3, 4, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument is the number of records per page; 0 sets no limit.
        GridCursor cursor(c.origin, c.columns, c.step, c.gap, 0);
        // The loop indexes both lists by the same i, so unequal lengths must stop the test here.
        ASSERT_EQ(c.heights.size(), c.cells.size());
        for (size_t i = 0; i < c.heights.size(); ++i) {
            EXPECT_EQ(cursor.X(), c.cells[i].x) << "record " << i;
            EXPECT_EQ(cursor.Y(), c.cells[i].y) << "record " << i;
            EXPECT_EQ(cursor.Column(), c.cells[i].column) << "record " << i;
            // Placed after the checks, because the cursor already stands at the cell of the record
            // to come.
            cursor.Place(c.heights[i]);
        }
        EXPECT_EQ(cursor.X(), c.after.x);
        EXPECT_EQ(cursor.Y(), c.after.y);
        EXPECT_EQ(cursor.Column(), c.after.column);
        EXPECT_DOUBLE_EQ(cursor.Height(), c.height);
    }
}

TEST(GridCursor, TheTallestRecordOfTheRowIsKeptUntilTheRowEnds)
{
    GridCursor cursor(wxPoint(0, 0), 3, 10, 0, 0);
    cursor.Place(4);
    cursor.Place(12);
    EXPECT_DOUBLE_EQ(cursor.Tallest(), 12);
    cursor.Place(1);
    // The third record fills the row of three: the cursor moves down by 12, not by the last height
    // of 1, and the maximum starts again at 0.
    EXPECT_DOUBLE_EQ(cursor.Tallest(), 0);
    EXPECT_EQ(cursor.Y(), 12);
}

TEST(GridCursor, ThePageIsFullAfterRecordsPerPageRecords)
{
    const struct {
        long recordsPerPage;
        long records;
        bool full;
    } cases[] = {
        {0, 1000, false}, {-5, 3, false}, {3, 0, false}, {3, 2, false},
        {3, 3, true},     {3, 4, true},   {1, 1, true},
    };
    // A limit of zero or less never fills the page, and a full page stays full when more records
    // are counted.
    for (const auto& c : cases) {
        GridCursor cursor(wxPoint(0, 0), 2, 10, 0, c.recordsPerPage);
        bool lastCount = false;
        for (long i = 0; i < c.records; ++i)
            lastCount = cursor.CountRecord();
        EXPECT_EQ(cursor.PageFull(), c.full) << c.recordsPerPage << " " << c.records;
        EXPECT_EQ(cursor.Counted(), c.records);
        // CountRecord returns whether the page is full after that record; with no records there is
        // no return value to compare.
        if (c.records > 0) {
            EXPECT_EQ(lastCount, c.full);
        }
    }
}

TEST(GridCursor, CountingRecordsDoesNotMoveTheCursor)
{
    // A picture that does not decode counts toward the page but takes no cell.
    GridCursor cursor(wxPoint(7, 8), 2, 10, 0, 2);
    EXPECT_FALSE(cursor.CountRecord());
    EXPECT_EQ(cursor.X(), 7);
    EXPECT_EQ(cursor.Column(), 1);
    cursor.Place(5);
    // This is the second record counted, which reaches the limit of 2, although just one was
    // placed. That one moved x from 7 to 17.
    EXPECT_TRUE(cursor.CountRecord());
    EXPECT_EQ(cursor.X(), 17);
}
