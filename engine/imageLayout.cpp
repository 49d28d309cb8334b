// Image layout: the JPEG picture in the first column of every record, in a grid of cells.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "engine/layoutMath.h"
#include "db/kcPicture.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>

using layout::ToPx;

void krRunner::DrawImages(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page)
{
    const double heightIn = values.heightIn;
    const double widthIn = values.widthIn;
    const int vSpacing = ToPx(values.vSpacing);
    int r = layout::RecordsPerRow(values.recordsPerRow);
    const long m = values.recordsPerPage;
    const wxString sql = GetPagedQueryText(values, page);
    if (!(widthIn > 0) || !(heightIn > 0))
        return;
    double scale = boxPx.height / heightIn / m_screenPPI;
    if (!(scale > 0) || !std::isfinite(scale))
        return;

    long n = 0;
    double total = 0;
    {
        kcResult rows = m_db->RunQuery(sql);
        if (rows && PagedRowsFit(values, rows, false)) {
            int c = 1;
            double tallest = 0;
            while (rows.Next()) {
                ++n;
                kcPicture picture;
                if (picture.LoadField(m_db, rows, 0)) {
                    tallest = std::max(tallest, static_cast<double>(picture.GetHeight()));
                    if (++c > r) {
                        total += tallest;
                        tallest = 0;
                        c = 1;
                    }
                }
                if (layout::PageFull(m, n))
                    break;
            }
            if (c > 1)
                total += tallest;
        }
    }
    if (total > 0 && total * scale > boxPx.height)
        scale = boxPx.height / total;
    if (n > 0 && n < r)
        r = static_cast<int>(n);
    const double cellWidth = boxPx.width / widthIn * layout::CellWidth(widthIn, r, vSpacing);

    kcResult rows = m_db->RunQuery(sql);
    if (!rows) {
        if (m_db->HasError())
            QueryFailed(values.name);
        return;
    }
    if (!PagedRowsFit(values, rows, true))
        return;
    int x = boxPx.x, y = boxPx.y, c = 1, tallest = 0;
    long counted = 0;
    bool pageFull = false;
    while (rows.Next()) {
        if (pageFull) {
            m_morePages = true;
            break;
        }
        pageFull = layout::PageFull(m, ++counted);
        kcPicture picture;
        if (!picture.LoadField(m_db, rows, 0)) {
            picture.ReportTooLarge(wxString::Format("of query '%s', page %d, record %ld",
                                                    values.name, page, counted));
            continue;
        }
        const int pw = picture.GetWidth(), ph = picture.GetHeight();
        const int iw = ToPx(pw * scale), ih = ToPx(ph * scale);
        const double k = iw > cellWidth ? cellWidth / iw * scale : scale;
        // A spacing wider than the column pitch leaves no cell to draw into.
        if (cellWidth > 0)
            DrawImagePart(picture, dc, wxRect(0, 0, pw, ph),
                          wxRect(x, y, ToPx(pw * k), ToPx(ph * k)));
        tallest = std::max(tallest, ih);
        x += boxPx.width / r;
        if (++c > r) {
            c = 1;
            x = boxPx.x;
            y += tallest;
            tallest = 0;
        }
    }
}
