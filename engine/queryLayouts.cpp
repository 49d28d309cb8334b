// Reading the query layouts of a report: every query's layout row, name and text in one
// statement, instead of one statement per value each time a layout needs it. A run reads
// them on its first page and keeps them for the others (compose.cpp): edits another
// workstation makes while a report runs show in its next run.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/layoutMath.h"

#include <wx/log.h>

#include <utility>

namespace {
// The columns FromRow reads, in its order; q is the query row, l its layout row.
constexpr const char* kColumns =
    "q.reportId,q.name,q.query,l.type,l.DisplayPage,l.subReportId,l.x,l.y,l.width,l.height,"
    "l.lineSpace,l.vSpacing,l.recordsPerRow,l.RecordsPerPage,l.fontName,l.fontSize,"
    "l.fontStyle,l.fontWeight,l.fontUnderline";

void FromRow(const kcResult& row, unsigned first, krQueryLayout& values)
{
    unsigned i = first;
    auto text = [&row, &i] { return row.Field(i++); };
    auto number = [&row, &i] { return row.Double(i++); };
    auto integer = [&row, &i] { return row.Long(i++); };
    values.hasReport = !text().empty();
    values.name = text();
    values.query = text();
    values.type = storedCodes::LayoutTypeOf(text());
    values.showOn = storedCodes::ShowOnOf(text());
    values.subReportId = text();
    values.xIn = number();
    values.yIn = number();
    values.widthIn = number();
    values.heightIn = number();
    values.lineSpace = number();
    values.vSpacing = number();
    values.recordsPerRow = integer();
    values.recordsPerPage = integer();
    values.fontName = text();
    values.fontSize = text();
    values.fontStyle = text();
    values.fontWeight = text();
    values.fontUnderline = text();
}
}  // namespace

bool krRunner::ReadQueryLayouts(unsigned reportId, std::vector<krQueryLayout>& layouts,
                                long& rowCount)
{
    layouts.clear();
    rowCount = 0;
    // The tie-break by id keeps the order the (reportId, runOrder) index gives.
    kcResult rows = m_db->RunQuery(wxString::Format(
        "select q.ID,%s from %s q left join %s l on l.ID=q.ID where q.reportId=%u "
        "order by q.runOrder desc,q.ID desc",
        kColumns, tables::kReportQueries, tables::kReportQueryLayouts, reportId));
    if (!rows)
        return false;
    const wxArrayString names = ReadParameterNames(reportId);
    rowCount = static_cast<long>(rows.RowCount());
    layouts.reserve(rows.RowCount());
    while (rows.Next()) {
        const unsigned id = rows.Id(0);
        if (id == 0)
            continue;
        krQueryLayout values;
        values.id = id;
        FromRow(rows, 1, values);
        values.parameterNames = names;
        layouts.push_back(std::move(values));
    }
    return true;
}

krQueryLayout krRunner::ReadQueryLayout(unsigned queryId)
{
    krQueryLayout values;
    values.id = queryId;
    // The one-row derived table gives a row even when the query or its layout is missing.
    kcResult row = m_db->RunQuery(wxString::Format(
        "select %s from (select %u as queryId) k left join %s q on q.ID=k.queryId "
        "left join %s l on l.ID=k.queryId",
        kColumns, queryId, tables::kReportQueries, tables::kReportQueryLayouts));
    if (row && row.Next())
        FromRow(row, 0, values);
    if (values.hasReport)
        values.parameterNames = ReadParameterNames(row.Id(0));
    return values;
}

wxString krRunner::SubstitutedQueryText(const krQueryLayout& values)
{
    wxString text;
    if (values.hasReport) {
        text = values.query;
        SubstituteParameters(text, values.parameterNames);
    }
    return text;
}


bool krRunner::PagedRowsFit(const krQueryLayout& values, const kcResult& rows, bool log)
{
    const long m = values.recordsPerPage;
    if (layout::PagedRowsFit(m, rows.RowCount()))
        return true;
    if (log)
        wxLogMessage(
            "Query Error - %s - the paged statement returned %llu rows where its "
            "page asks for at most %llu",
            values.name, static_cast<unsigned long long>(rows.RowCount()),
            static_cast<unsigned long long>(m) + 1);
    return false;
}

// The single-query entry points read their one query's values themselves.
void krRunner::DrawTextQuery(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page)
{
    DrawTextQuery(ReadQueryLayout(queryId), dc, boxPx, page);
}

void krRunner::DrawStrings(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page)
{
    DrawStrings(ReadQueryLayout(queryId), dc, boxPx, page);
}

void krRunner::DrawImages(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page)
{
    DrawImages(ReadQueryLayout(queryId), dc, boxPx, page);
}

void krRunner::DrawSubReports(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page)
{
    DrawSubReports(ReadQueryLayout(queryId), dc, boxPx, page);
}

void krRunner::LoadLayoutFont(unsigned queryId, wxFont& font)
{
    LoadLayoutFont(ReadQueryLayout(queryId), font);
}
