#pragma once
// The walk over the cells of a query's grid, shared by the text, image and sub-report
// layouts: records side by side, `columns` to a row of cells, each row of cells as tall as
// its tallest record; and the page limit that ends the walk.

#include <wx/gdicmn.h>

namespace layout {

class GridCursor {
public:
    // The first cell at `originPx`; the next cell of a row `columnStepPx` to the right, the
    // next row below the tallest record of the last and `rowGapPx` more. `recordsPerPage`
    // 0 or less: no page limit.
    GridCursor(const wxPoint& originPx, int columns, double columnStepPx, double rowGapPx,
               long recordsPerPage);

    // Top-left corner of the current cell, in device pixels.
    int X() const { return m_x; }
    int Y() const { return m_y; }
    // The current cell's place in its row, from 1.
    int Column() const { return m_column; }
    // Height of the tallest record in the current row of cells.
    double Tallest() const { return m_tallest; }

    // A record of `heightPx` takes the current cell; the cursor moves to the next one, after
    // the last of a row to the first of the next row.
    void Place(double heightPx);
    // The height of the rows of cells so far: the sum of their tallest records, the row the
    // cursor is in included when it holds a record (no gaps, no rounding).
    double Height() const;

    // One more record walked (placed or not); true when that fills the page.
    bool CountRecord();
    long Counted() const { return m_counted; }
    // The records walked fill the page: another record means another page.
    bool PageFull() const;

private:
    int m_left;
    int m_columns;
    double m_columnStep;
    double m_rowGap;
    long m_recordsPerPage;
    int m_x, m_y;
    int m_column = 1;
    double m_tallest = 0;
    double m_rowsHeight = 0;  // of the rows of cells already left
    long m_counted = 0;
};

}  // namespace layout
