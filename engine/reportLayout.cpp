// Report layout: one page of a sub-report per record, the record's columns handed to the
// sub-report's parameters by their runOrder.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "engine/layoutMath.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>

using layout::ToPx;

void krRunner::DrawSubReports(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page)
{
    const char* table = tables::kReportQueryLayouts;
    const wxString name = m_db->GetString(tables::kReportQueries, "name", queryId);
    const double heightIn = m_db->GetDouble(table, "height", queryId);
    const double widthIn = m_db->GetDouble(table, "width", queryId);
    const int vSpacing = ToPx(m_db->GetDouble(table, "vSpacing", queryId));
    int r = layout::RecordsPerRow(m_db->GetInteger(table, "recordsPerRow", queryId));
    const long m = m_db->GetInteger(table, "RecordsPerPage", queryId);
    unsigned long subId = 0;
    if (!m_db->GetString(table, "subReportId", queryId).ToULong(&subId) || subId == 0)
        return;
    if (!(widthIn > 0) || !(heightIn > 0))
        return;
    const double sy = boxPx.height / heightIn;
    if (!std::isfinite(sy))
        return;

    // A report that reaches itself again through Report layouts would recurse without end.
    if (std::find(m_composing.begin(), m_composing.end(), subId) != m_composing.end()) {
        wxLogMessage("Report Layout - '%s' - report %lu '%s' is already being composed",
                     name, subId, m_db->GetString(tables::kReports, "name", subId));
        return;
    }

    const wxString sql = GetPagedQueryText(queryId, m, page);
    kcResult rows = m_db->RunQuery(sql);
    if (!rows) {
        if (m_db->HasError())
            wxLogMessage("Query Error - %s - %s", name, m_db->GetError());
        return;
    }

    krRunner nested(m_parent, m_db, subId);
    nested.m_composing = m_composing;
    long n = rows.RowCount();
    if (m > 0 && n > m)
        n = m;
    long lines = 1;
    if (n < r)
        r = std::max(1L, n);
    else
        lines = (n + r - 1) / r;

    const double cellLimit = std::ceil(layout::CellWidth(widthIn, r, vSpacing) * sy);
    double subHeightIn = m_db->GetDouble(tables::kReportLayouts, "height", subId);
    const double gridHeight =
        std::trunc((lines - 1) * vSpacing * sy + std::trunc(subHeightIn * lines * sy));
    double fit = gridHeight > boxPx.height ? boxPx.height / gridHeight : 1.0;

    // A spacing wider than the column pitch leaves no cell to compose into.
    if (!(cellLimit > 0) || !std::isfinite(fit)) {
        m_morePages = m_morePages || (m > 0 && rows.RowCount() > static_cast<unsigned>(m));
        return;
    }

    int x = boxPx.x, y = boxPx.y, c = 1, tallest = 0;
    long counted = 0;
    bool pageFull = false;
    while (!m_cancelled && rows.Next()) {
        if (pageFull) {
            m_morePages = true;
            break;
        }
        const double subWidthIn = m_db->GetDouble(tables::kReportLayouts, "width", subId);
        subHeightIn = m_db->GetDouble(tables::kReportLayouts, "height", subId);
        int w = ToPx(std::floor(subWidthIn * fit * sy));
        int h = ToPx(std::floor(subHeightIn * fit * sy));
        const int rowHeight = h;
        if (w > cellLimit) {
            fit = fit * cellLimit / w;
            h = ToPx(h * cellLimit / w);
            w = ToPx(cellLimit);
        }

        nested.ClearParameters();
        nested.SetParameter("PAGE", "1");
        const unsigned columns = rows.FieldCount();
        for (unsigned i = 0; i < columns; ++i) {
            const wxString param = m_db->QueryValue(wxString::Format(
                "select name from %s where reportId=%u and runOrder=%d",
                tables::kReportParameters, static_cast<unsigned>(subId), static_cast<int>(i + 1)));
            nested.SetParameter(param, rows.Field(i));
        }
        nested.ComposePage(static_cast<unsigned>(subId), dc, wxRect(x, y, w, h), 1);
        m_cancelled = m_cancelled || nested.m_cancelled;

        tallest = std::max(tallest, rowHeight);
        x = ToPx(x + std::ceil(static_cast<double>(boxPx.width) / r));
        if (++c > r) {
            c = 1;
            x = boxPx.x;
            y = ToPx(y + tallest + vSpacing * sy);
            tallest = 0;
        }
        pageFull = layout::PageFull(m, ++counted);
    }
    m_cancelled = m_cancelled || nested.m_cancelled;
}
