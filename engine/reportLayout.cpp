// Report layout: one page of a sub-report per record, the record's columns handed to the
// sub-report's parameters by their runOrder.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/gridCursor.h"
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
    int recordsPerRow = layout::RecordsPerRow(values.recordsPerRow);
    const long recordsPerPage = values.recordsPerPage;
    unsigned long subReportId = 0;
    if (!values.subReportId.ToULong(&subReportId) || subReportId == 0)
        return;
    const unsigned subReport = static_cast<unsigned>(subReportId);
    if (!(widthIn > 0) || !(heightIn > 0))
        return;
    // The box's vertical resolution serves for both directions.
    const double pxPerInch = boxPx.height / heightIn;
    if (!std::isfinite(pxPerInch))
        return;

    // A report that reaches itself again through Report layouts would recurse without end.
    if (std::find(m_composing.begin(), m_composing.end(), subReport) != m_composing.end()) {
        wxLogMessage("Report Layout - '%s' - report %lu '%s' is already being composed", name,
                     subReportId, m_db->GetString(tables::kReports, "name", subReport));
        return;
    }

    kcResult rows = ReadPageRows(values, page);
    if (!rows)
        return;
    if (!PagedRowsFit(values, rows, true))
        return;

    krRunner nested(m_parent, m_db, subReport);
    nested.m_composing = m_composing;
    // The extra row of the page limit is not laid out.
    long recordCount = rows.RowCount();
    if (recordsPerPage > 0 && recordCount > recordsPerPage)
        recordCount = recordsPerPage;
    long rowsOfCells = 1;
    if (recordCount < recordsPerRow)
        recordsPerRow = std::max(1L, recordCount);
    else
        rowsOfCells = (recordCount + recordsPerRow - 1) / recordsPerRow;

    const double cellLimitPx = std::ceil(layout::CellWidth(widthIn, recordsPerRow, vSpacing) *
                                         pxPerInch);
    // The sub-report's page size, the same for every record of this page.
    double subWidthIn = 0, subHeightIn = 0;
    if (kcResult size = m_db->RunQuery(wxString::Format("select width,height from %s where ID=%u",
                                                        tables::kReportLayouts, subReport));
        size && size.Next()) {
        subWidthIn = size.Double(0);
        subHeightIn = size.Double(1);
    }
    const double gridHeightPx = std::trunc((rowsOfCells - 1) * vSpacing * pxPerInch +
                                           std::trunc(subHeightIn * rowsOfCells * pxPerInch));
    double fit = gridHeightPx > boxPx.height ? boxPx.height / gridHeightPx : 1.0;

    // A spacing wider than the column pitch leaves no cell to compose into.
    if (!(cellLimitPx > 0) || !std::isfinite(fit)) {
        m_morePages = m_morePages ||
                      (recordsPerPage > 0 &&
                       rows.RowCount() > static_cast<unsigned long long>(recordsPerPage));
        return;
    }

    // The sub-report's parameter names by position, the same for every record.
    wxArrayString parameterNames;
    for (unsigned i = 0; i < rows.FieldCount(); ++i)
        parameterNames.Add(m_db->QueryValue(
            wxString::Format("select name from %s where reportId=%u and runOrder=%d",
                             tables::kReportParameters, subReport, static_cast<int>(i + 1))));

    layout::GridCursor cell(boxPx.GetPosition(), recordsPerRow,
                            std::ceil(static_cast<double>(boxPx.width) / recordsPerRow),
                            vSpacing * pxPerInch, recordsPerPage);
    while (!m_cancelled && rows.Next()) {
        if (cell.PageFull()) {
            m_morePages = true;
            break;
        }
        int cellWidthPx = ToPx(std::floor(subWidthIn * fit * pxPerInch));
        int cellHeightPx = ToPx(std::floor(subHeightIn * fit * pxPerInch));
        const int rowHeightPx = cellHeightPx;
        // Narrowed to the cell limit in the page's proportions; the smaller fit stays for
        // the records that follow.
        if (cellWidthPx > cellLimitPx) {
            fit = fit * cellLimitPx / cellWidthPx;
            cellHeightPx = ToPx(cellHeightPx * cellLimitPx / cellWidthPx);
            cellWidthPx = ToPx(cellLimitPx);
        }

        nested.ClearParameters();
        nested.SetParameter("PAGE", "1");
        const unsigned columns = rows.FieldCount();
        for (unsigned i = 0; i < columns; ++i)
            nested.SetParameter(parameterNames[i], rows.Field(i));
        nested.ComposePage(subReport, dc, wxRect(cell.X(), cell.Y(), cellWidthPx, cellHeightPx),
                           1);
        TakeOutcome(nested);
        if (m_failed)
            break;

        cell.Place(rowHeightPx);
        cell.CountRecord();
    }
    TakeOutcome(nested);
}
