/*
 * Works out LIMIT clauses, picture tiles, paper sheets and spacing from plain numbers, and splits
 * text into lines. The functions keep no state; the one link is that ComputeSheets fills the
 * Sheets that SheetTarget later reads. Many unusable inputs give a fallback such as 0, 1 or an
 * empty result, as nothing here reports an error.
 */
#include "engine/layoutMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace layout {

int ToPx(double value)
{
    // NaN would pass both range tests below and reach the cast, which is undefined for it.
    // Infinities stop at the limits.
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (value > kMaxCoordinatePx)
        return kMaxCoordinatePx;
    if (value < -kMaxCoordinatePx)
        return -kMaxCoordinatePx;
    return static_cast<int>(value);
}

wxString PageLimitClause(long recordsPerPage, int page)
{
    if (recordsPerPage <= 0)
        return wxString();
    // On a line of its own: a query text ending in a "-- " or "#" comment would swallow it.
    // The server takes counts and offsets up to 2^64 - 1; a larger offset is no row anyway.
    const unsigned long long count = static_cast<unsigned long long>(recordsPerPage) + 1;
    if (page <= 1)
        return wxString::Format("\nLIMIT %llu", count);
    unsigned long long offset = 0;
    // Page 3 of 20 records skips 20 * 2 = 40 rows and asks for 21: "LIMIT 40,21". An offset past
    // 64 bits becomes the largest one instead of wrapping round to an early page.
    if (__builtin_mul_overflow(static_cast<unsigned long long>(recordsPerPage),
                               static_cast<unsigned long long>(page - 1), &offset))
        offset = ULLONG_MAX;
    return wxString::Format("\nLIMIT %llu,%llu", offset, count);
}

std::vector<wxRect> ImageTiles(int widthPx, int heightPx, int maxSide)
{
    std::vector<wxRect> tiles;
    if (widthPx <= 0 || heightPx <= 0 || maxSide <= 0)
        return tiles;
    // A 5000 x 3000 picture with maxSide 4096 gives (0, 0, 4096, 3000) and (4096, 0, 904, 3000).
    for (int x = 0; x < widthPx; x += maxSide) {
        const int w = std::min(maxSide, widthPx - x);
        for (int y = 0; y < heightPx; y += maxSide)
            tiles.emplace_back(x, y, w, std::min(maxSide, heightPx - y));
        if (widthPx - x <= maxSide)
            break;
    }
    return tiles;
}

namespace {
int SheetsFor(double reportIn, double sheetIn)
{
    // Written as !(x > 0) so that NaN is caught too.
    if (!(reportIn > 0) || !(sheetIn > 0) || !std::isfinite(reportIn))
        return 1;
    const double n = std::ceil(reportIn / sheetIn);
    if (!(n >= 1))
        return 1;
    // Compared as a double, since a tiny sheet can give a quotient too large for an int. 20 inches
    // on 8-inch sheets is 2.5, so 3 sheets.
    return n > kMaxSheets ? kMaxSheets : static_cast<int>(n);
}
}  // namespace

Sheets ComputeSheets(double reportWidthIn, double reportHeightIn, int pageWidthPx,
                     int pageHeightPx, int ppiX, int ppiY)
{
    Sheets s;
    // A resolution of 0 leaves the size 0, which SheetsFor turns into one sheet.
    s.sheetWidthIn = ppiX > 0 ? static_cast<double>(pageWidthPx) / ppiX : 0;
    s.sheetHeightIn = ppiY > 0 ? static_cast<double>(pageHeightPx) / ppiY : 0;
    s.across = SheetsFor(reportWidthIn, s.sheetWidthIn);
    s.down = SheetsFor(reportHeightIn, s.sheetHeightIn);
    return s;
}

wxRect SheetTarget(const Sheets& sheets, int sheet, int ppiX, int ppiY, double reportWidthIn,
                   double reportHeightIn)
{
    const int across = std::max(1, sheets.across);
    const int n = std::max(1, sheet);
    // With 3 across, sheet 5 is column 4 % 3 = 1 and row 7 / 3 - 1 = 1, both from 0.
    const int column = (n - 1) % across;
    const int row = (n + across - 1) / across - 1;
    const double w = reportWidthIn > 0 ? std::ceil(ppiX * reportWidthIn) : 0;
    const double h = reportHeightIn > 0 ? std::ceil(ppiY * reportHeightIn) : 0;
    // The negative origin shifts the whole page left and up past the earlier sheets.
    return wxRect(-ToPx(column * sheets.sheetWidthIn * ppiX),
                  -ToPx(row * sheets.sheetHeightIn * ppiY), ToPx(w), ToPx(h));
}

double CellWidth(double width, int recordsPerRow, int vSpacing)
{
    if (recordsPerRow > 1)
        return width / recordsPerRow - static_cast<double>(vSpacing) / (recordsPerRow - 1);
    return width;
}

int RecordsPerRow(long stored)
{
    if (stored < 1)
        return 1;
    return stored > 1000000000L ? 1000000000 : static_cast<int>(stored);
}

double LineGap(double lineHeight, double lineSpace)
{
    // The 0.05 lifts a product just short of a whole number: 11.96 gives 12, but 11.9 gives 11.
    const double gap = std::floor(lineHeight * lineSpace + 0.05);
    return std::isfinite(gap) ? gap : 0;
}

std::vector<wxString> SplitLines(const wxString& text)
{
    // Walks the text once: cutting the rest off after every line would copy it again per
    // line, the square of the line count for a cell of many lines.
    std::vector<wxString> lines;
    const size_t length = text.length();
    size_t start = 0;
    while (start < length) {
        const size_t nl = text.find('\n', start);
        if (nl == wxString::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        // Two newlines in a row give an empty line here.
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

}  // namespace layout
