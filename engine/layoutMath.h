#pragma once
// The arithmetic of composing pages, free of windows and the database: paging clauses,
// picture tiles, printout sheets, record grids and line spacing.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

namespace layout {

// Largest coordinate handed to the toolkit; layout values beyond it are clipped, so that a
// stored value of 1e300 inches cannot overflow an int.
inline constexpr int kMaxCoordinatePx = 1 << 28;

// A double truncated toward zero into the toolkit's coordinate range; NaN gives 0.
int ToPx(double value);

// " LIMIT m+1" on page 1 (and below), " LIMIT offset,m+1" later; empty when m <= 0. The one
// extra row tells whether another page is needed.
wxString PageLimitClause(long recordsPerPage, int page);

// Did a paged statement give no more rows than its clause asks for (m + 1)? More means the
// text's own clauses defeated it, and the page loop would never end.
inline bool PagedRowsFit(long recordsPerPage, unsigned long long rowCount)
{
    return recordsPerPage <= 0 || rowCount <= static_cast<unsigned long long>(recordsPerPage) + 1;
}

// Source rectangles covering a w x h picture, columns left to right and within a column top
// to bottom, none larger than maxSide on a side.
inline constexpr int kMaxTilePx = 4096;
std::vector<wxRect> ImageTiles(int widthPx, int heightPx, int maxSide = kMaxTilePx);

// How one report page spreads over sheets of paper.
struct Sheets {
    int across = 1;
    int down = 1;
    double sheetWidthIn = 0;
    double sheetHeightIn = 0;
    int count() const { return across * down; }
};
// The toolkit prints at most this many sheets of one page.
inline constexpr int kMaxSheets = 100;
Sheets ComputeSheets(double reportWidthIn, double reportHeightIn, int pageWidthPx,
                     int pageHeightPx, int ppiX, int ppiY);
// Where the whole report page goes so that the part of sheet n (from 1, row by row) lands on
// the paper, in printer pixels.
wxRect SheetTarget(const Sheets& sheets, int sheet, int ppiX, int ppiY, double reportWidthIn,
                   double reportHeightIn);

// Width of one cell of a grid of r records per row in the layout's width unit: the pitch
// less the spacing shared out between the columns. Zero or less when the spacing eats it.
double CellWidth(double width, int recordsPerRow, int vSpacing);

// Records per row as stored: no value or less than 1 counts as 1.
int RecordsPerRow(long stored);

// Gap after a line of height h with the layout's line spacing factor.
double LineGap(double lineHeight, double lineSpace);

// The lines of a text: split at newlines, a final newline adds no line, an empty text has
// none.
std::vector<wxString> SplitLines(const wxString& text);

// Records per page flag: should the walk stop after `counted` records of a paged query?
inline bool PageFull(long recordsPerPage, long counted)
{
    return recordsPerPage > 0 && counted >= recordsPerPage;
}

}  // namespace layout
