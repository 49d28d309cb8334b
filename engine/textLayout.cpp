// Text and String layouts: a query's records as lines of text in a grid of cells, the whole
// grid shrunk when it would not fit the box.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/fontCodes.h"
#include "engine/gridCursor.h"
#include "engine/layoutMath.h"
#include "output/shaping/krShapeCache.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <vector>

using layout::ToPx;

namespace {
// Records of one box whose texts the drawing pass takes from the measuring pass.
constexpr size_t kKeptRecords = 5000;

// A blank line between lines takes the height of a real one; an empty last line (a text
// ending in a blank line) is measured as it is, so it adds no line of its own.
void LineExtent(krTextShaper& text, const wxString& line, bool moreFollows, double& widthLogical,
                double& heightLogical)
{
    wxCoord lineWidth = 0, lineHeight = 0;
    text.Extent(line.empty() && moreFollows ? wxString("|") : line, &lineWidth, &lineHeight);
    widthLogical = lineWidth;
    heightLogical = lineHeight;
}

void MeasureText(krTextShaper& shaper, const wxString& text, int& widthLogical,
                 int& heightLogical, double lineSpace)
{
    // Most records are one line: no copies of it.
    if (text.find('\n') == wxString::npos) {
        double lineWidth = 0, lineHeight = 0;
        if (!text.empty())
            LineExtent(shaper, text, false, lineWidth, lineHeight);
        widthLogical = ToPx(lineWidth);
        heightLogical = ToPx(lineHeight);
        return;
    }
    double width = 0, height = 0, lastGap = 0, lastHeight = 0;
    const std::vector<wxString> lines = layout::SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const wxString& line = lines[i];
        double lineWidth = 0, lineHeight = 0;
        LineExtent(shaper, line, i + 1 < lines.size(), lineWidth, lineHeight);
        width = std::max(width, lineWidth);
        lastGap = layout::LineGap(lineHeight, lineSpace);
        lastHeight = lineHeight;
        height += lineHeight + lastGap;
    }
    // No gap follows the last line.
    if (lastHeight > 0)
        height -= lastGap;
    widthLogical = ToPx(width);
    heightLogical = ToPx(height);
}

void DrawTextLines(krTextShaper& shaper, const wxString& text, int xLogical, int yLogical,
                   double lineSpace)
{
    if (text.find('\n') == wxString::npos) {
        if (!text.empty())
            shaper.Draw(text, xLogical, yLogical);
        return;
    }
    double lineY = yLogical;
    const std::vector<wxString> lines = layout::SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty())
            shaper.Draw(lines[i], xLogical, ToPx(lineY));
        // The last line needs no advance.
        if (i + 1 < lines.size()) {
            double lineWidth = 0, lineHeight = 0;
            LineExtent(shaper, lines[i], true, lineWidth, lineHeight);
            lineY += lineHeight + layout::LineGap(lineHeight, lineSpace);
        }
    }
}
}  // namespace

void krRunner::MeasureLines(wxDC& dc, const wxString& text, int& widthLogical, int& heightLogical,
                            double lineSpace)
{
    krTextShaper shaper(dc);
    MeasureText(shaper, text, widthLogical, heightLogical, lineSpace);
}

void krRunner::DrawLines(wxDC& dc, const wxString& text, int xLogical, int yLogical,
                         double lineSpace)
{
    krTextShaper shaper(dc);
    DrawTextLines(shaper, text, xLogical, yLogical, lineSpace);
}

void krRunner::LoadLayoutFont(const krQueryLayout& values, wxFont& font)
{
    font = fontCodes::LayoutFont({values.fontName, values.fontSize, values.fontStyle,
                                  values.fontWeight, values.fontUnderline});
}

void krRunner::DrawTextQuery(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page)
{
    wxFont font;
    LoadLayoutFont(values, font);
    const wxFont previous = dc.GetFont();
    dc.SetFont(font);
    DrawStrings(values, dc, boxPx, page);
    dc.SetFont(previous);
}

void krRunner::DrawStrings(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page)
{
    const double lineSpace = values.lineSpace;
    const double heightIn = values.heightIn;
    const double widthIn = values.widthIn;
    const int vSpacing = ToPx(values.vSpacing);
    int recordsPerRow = layout::RecordsPerRow(values.recordsPerRow);
    const long recordsPerPage = values.recordsPerPage;

    if (!(widthIn > 0) || !(heightIn > 0) || !std::isfinite(lineSpace))
        return;
    const double pxPerInchX = std::floor(boxPx.width / widthIn);
    const double pxPerInchY = std::floor(boxPx.height / heightIn);
    // Less than one pixel per inch: nothing can be drawn, and a zero scale would break the
    // device context for everything drawn after this box.
    if (!(pxPerInchX >= 1) || !(pxPerInchY >= 1))
        return;
    double scaleX = pxPerInchX / m_screenPPI;
    double scaleY = pxPerInchY / m_screenPPI;
    dc.SetUserScale(scaleX, scaleY);
    // Both passes measure every record and the second draws it: one shape serves all three
    // at a scale.
    krTextShaper shaper(dc);

    // Both passes walk the same rows, read once.
    kcResult rows = ReadPageRows(values, page);
    if (!rows || !PagedRowsFit(values, rows, true))
        return;

    // Measuring pass: the height of the grid in logical units.
    // The first records' texts and sizes are kept for the drawing pass, which would read and
    // measure them again at the same scale (a box of a whole unpaged table keeps only some).
    struct Measured {
        wxString text;
        int widthLogical, heightLogical;
    };
    std::vector<Measured> measured;
    double gridHeightLogical = 0;
    long recordCount = 0;
    {
        layout::GridCursor measure(wxPoint(0, 0), recordsPerRow, 0, 0, recordsPerPage);
        while (rows.Next()) {
            int widthLogical = 0, heightLogical = 0;
            wxString text = RecordText(rows);
            MeasureText(shaper, text, widthLogical, heightLogical, lineSpace);
            if (measured.size() < kKeptRecords)
                measured.push_back({std::move(text), widthLogical, heightLogical});
            measure.Place(heightLogical);
            if (measure.CountRecord())
                break;
        }
        gridHeightLogical = measure.Height();
        recordCount = measure.Counted();
    }
    if (recordCount > 0 && recordCount < recordsPerRow)
        recordsPerRow = static_cast<int>(recordCount);

    if (gridHeightLogical > 0 && std::ceil(gridHeightLogical * scaleY) >= boxPx.height) {
        scaleX = scaleY = boxPx.height / gridHeightLogical;
        // Sizes at another scale: measured again.
        for (Measured& record : measured)
            record.widthLogical = -1;
    }

    const double cellWidthLogical = layout::CellWidth(widthIn, recordsPerRow, vSpacing) *
                                    pxPerInchX / scaleX;

    rows.Rewind();
    layout::GridCursor cell(boxPx.GetPosition(), recordsPerRow, boxPx.width / recordsPerRow, 0,
                            recordsPerPage);
    // Setting a scale makes the DC work out its whole transformation again: only after a
    // squeezed record (and before the first) is the grid's scale set afresh.
    bool gridScale = false;
    size_t index = 0;
    wxString read;
    while (rows.Next()) {
        if (cell.PageFull()) {
            m_morePages = true;
            break;
        }
        const Measured* known = index < measured.size() ? &measured[index] : nullptr;
        ++index;
        if (!known)
            read = RecordText(rows);
        const wxString& text = known ? known->text : read;
        if (!gridScale) {
            dc.SetUserScale(scaleX, scaleY);
            gridScale = true;
        }
        int widthLogical = 0, heightLogical = 0;
        if (known && known->widthLogical >= 0) {
            widthLogical = known->widthLogical;
            heightLogical = known->heightLogical;
        } else {
            MeasureText(shaper, text, widthLogical, heightLogical, lineSpace);
        }
        dc.SetDeviceOrigin(cell.X(), cell.Y());
        double drawnHeightPx = heightLogical * scaleY;
        // With no room left by the spacing there is no cell to draw into.
        if (cellWidthLogical > 0) {
            // A record too wide for its cell is shrunk to fit, never widened.
            if (widthLogical >= cellWidthLogical) {
                const double squeeze = cellWidthLogical / widthLogical;
                dc.SetUserScale(squeeze * scaleX, squeeze * scaleY);
                gridScale = false;
                drawnHeightPx = heightLogical * squeeze * scaleY;
            }
            DrawTextLines(shaper, text, 0, 0, lineSpace);
        }
        cell.Place(drawnHeightPx);
        cell.CountRecord();
    }
}
