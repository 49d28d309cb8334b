// Text and String layouts: a query's records as lines of text in a grid of cells, the whole
// grid shrunk when it would not fit the box.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "db/fontCodes.h"
#include "engine/layoutMath.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>

using layout::ToPx;

namespace {
void LineExtent(wxDC& dc, const wxString& line, double& w, double& h)
{
    wxCoord lw = 0, lh = 0;
    dc.GetTextExtent(line.empty() ? wxString("|") : line, &lw, &lh);
    w = lw;
    h = lh;
}
}  // namespace

void krRunner::MeasureLines(wxDC& dc, const wxString& text, int& widthLogical,
                            int& heightLogical, double lineSpace)
{
    double width = 0, height = 0, lastGap = 0, lastH = 0;
    for (const wxString& line : layout::SplitLines(text)) {
        double w = 0, h = 0;
        LineExtent(dc, line, w, h);
        width = std::max(width, w);
        lastGap = layout::LineGap(h, lineSpace);
        lastH = h;
        height += h + lastGap;
    }
    if (lastH > 0)
        height -= lastGap;
    widthLogical = ToPx(width);
    heightLogical = ToPx(height);
}

void krRunner::DrawLines(wxDC& dc, const wxString& text, int xLogical, int yLogical,
                         double lineSpace)
{
    double cy = yLogical;
    const std::vector<wxString> lines = layout::SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty())
            dc.DrawText(lines[i], xLogical, ToPx(cy));
        // Measuring is the costly part of drawing text; the last line needs no advance.
        if (i + 1 < lines.size()) {
            double w = 0, h = 0;
            LineExtent(dc, lines[i], w, h);
            cy += h + layout::LineGap(h, lineSpace);
        }
    }
}

void krRunner::LoadLayoutFont(const krQueryLayout& values, wxFont& font)
{
    font = fontCodes::LayoutFont({values.fontName, values.fontSize, values.fontStyle,
                                  values.fontWeight, values.fontUnderline});
}

void krRunner::DrawTextQuery(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx,
                             int page)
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
    const wxString& name = values.name;
    const double lineSpace = values.lineSpace;
    const double heightIn = values.heightIn;
    const double widthIn = values.widthIn;
    const int vSpacing = ToPx(values.vSpacing);
    int r = layout::RecordsPerRow(values.recordsPerRow);
    const long m = values.recordsPerPage;
    const wxString sql = GetPagedQueryText(values, page);

    if (!(widthIn > 0) || !(heightIn > 0) || !std::isfinite(lineSpace))
        return;
    const double px = std::floor(boxPx.width / widthIn);
    const double py = std::floor(boxPx.height / heightIn);
    // Less than one pixel per inch: nothing can be drawn, and a zero scale would break the
    // device context for everything drawn after this box.
    if (!(px >= 1) || !(py >= 1))
        return;
    double scaleX = px / m_screenPPI;
    double scaleY = py / m_screenPPI;
    dc.SetUserScale(scaleX, scaleY);

    double total = 0;
    long n = 0;
    {
        kcResult rows = m_db->RunQuery(sql);
        if (rows && PagedRowsFit(values, rows, false)) {
            int c = 1;
            double rowMax = 0;
            while (rows.Next()) {
                int w = 0, h = 0;
                MeasureLines(dc, RecordText(rows), w, h, lineSpace);
                rowMax = std::max(rowMax, static_cast<double>(h));
                if (++c > r) {
                    total += rowMax;
                    rowMax = 0;
                    c = 1;
                }
                if (layout::PageFull(m, ++n))
                    break;
            }
            if (c > 1)
                total += rowMax;
        }
    }
    if (n > 0 && n < r)
        r = static_cast<int>(n);

    if (total > 0 && std::ceil(total * scaleY) >= boxPx.height)
        scaleX = scaleY = boxPx.height / total;

    const double cellWidth = layout::CellWidth(widthIn, r, vSpacing) * px / scaleX;

    kcResult rows = m_db->RunQuery(sql);
    if (!rows) {
        if (m_db->HasError())
            QueryFailed(name);
        return;
    }
    if (!PagedRowsFit(values, rows, true))
        return;
    int x = boxPx.x, y = boxPx.y, c = 1;
    double tallest = 0;
    long counted = 0;
    bool pageFull = false;
    while (rows.Next()) {
        if (pageFull) {
            m_morePages = true;
            break;
        }
        const wxString text = RecordText(rows);
        dc.SetUserScale(scaleX, scaleY);
        int w = 0, h = 0;
        MeasureLines(dc, text, w, h, lineSpace);
        dc.SetDeviceOrigin(x, y);
        double drawnHeight = h * scaleY;
        // With no room left by the spacing there is no cell to draw into.
        if (cellWidth > 0) {
            if (w >= cellWidth) {
                const double k = cellWidth / w;
                dc.SetUserScale(k * scaleX, k * scaleY);
                drawnHeight = h * k * scaleY;
            }
            DrawLines(dc, text, 0, 0, lineSpace);
        }
        tallest = std::max(tallest, drawnHeight);
        x += boxPx.width / r;
        if (++c > r) {
            c = 1;
            x = boxPx.x;
            y = ToPx(y + tallest);
            tallest = 0;
        }
        pageFull = layout::PageFull(m, ++counted);
    }
}
