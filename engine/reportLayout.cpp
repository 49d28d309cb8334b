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

void krRunner::DrawSubReports(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx,
                              int page)
{
    const wxString& name = values.name;
    const double heightIn = values.heightIn;
    const double widthIn = values.widthIn;
    const int vSpacing = ToPx(values.vSpacing);
    int r = layout::RecordsPerRow(values.recordsPerRow);
    const long m = values.recordsPerPage;
    unsigned long subId = 0;
    if (!values.subReportId.ToULong(&subId) || subId == 0)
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

    const wxString sql = GetPagedQueryText(values, page);
    kcResult rows = m_db->RunQuery(sql);
    if (!rows) {
        if (m_db->HasError())
            QueryFailed(name);
        return;
    }
    if (!PagedRowsFit(values, rows, true))
        return;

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
    // The sub-report's page size, the same for every record of this page.
    double subWidthIn = 0, subHeightIn = 0;
    if (kcResult size = m_db->RunQuery(wxString::Format("select width,height from %s where ID=%u",
                                                        tables::kReportLayouts,
                                                        static_cast<unsigned>(subId)));
        size && size.Next()) {
        subWidthIn = size.Double(0);
        subHeightIn = size.Double(1);
    }
    const double gridHeight =
        std::trunc((lines - 1) * vSpacing * sy + std::trunc(subHeightIn * lines * sy));
    double fit = gridHeight > boxPx.height ? boxPx.height / gridHeight : 1.0;

    // A spacing wider than the column pitch leaves no cell to compose into.
    if (!(cellLimit > 0) || !std::isfinite(fit)) {
        m_morePages = m_morePages ||
                      (m > 0 && rows.RowCount() > static_cast<unsigned long long>(m));
        return;
    }

    // The sub-report's parameter names by position, the same for every record.
    wxArrayString parameterNames;
    for (unsigned i = 0; i < rows.FieldCount(); ++i)
        parameterNames.Add(m_db->QueryValue(wxString::Format(
            "select name from %s where reportId=%u and runOrder=%d", tables::kReportParameters,
            static_cast<unsigned>(subId), static_cast<int>(i + 1))));

    int x = boxPx.x, y = boxPx.y, c = 1, tallest = 0;
    long counted = 0;
    bool pageFull = false;
    while (!m_cancelled && rows.Next()) {
        if (pageFull) {
            m_morePages = true;
            break;
        }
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
        for (unsigned i = 0; i < columns; ++i)
            nested.SetParameter(parameterNames[i], rows.Field(i));
        nested.ComposePage(static_cast<unsigned>(subId), dc, wxRect(x, y, w, h), 1);
        TakeOutcome(nested);
        if (m_failed)
            break;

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
    TakeOutcome(nested);
}
