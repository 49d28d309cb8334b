// Saving a report: the sink of the path's kind writes it (krOutputSink.h, one file per kind);
// here are what the kinds share: the text output's walk over the queries, the picture of a
// composed page, and how a failed save is told. Every file is written beside its target and
// put in place only when it is complete and the run went well.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "output/headless.h"
#include "engine/krOutputSink.h"
#include "engine/krRunHost.h"
#include "output/krOutputFile.h"
#include "engine/krCancelStatements.h"
#include "engine/saveErrors.h"
#include "output/saveText.h"

#include <wx/bitmap.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace saveErrors {
const char* const kCaption = "Error Saving Report";
const char* const kCannotOpen = "Could not open file.  Report not saved";
const char* const kCannotWrite = "Could not write file.  Report not saved";

bool Finish(krRunHost& host, krOutputFile& file, bool runOk, wxWindow* parent)
{
    if (!runOk) {
        // Whatever failed has said so; the older file stays.
        file.Discard();
        return false;
    }
    if (!file.Commit()) {
        host.ShowError(parent, kCannotWrite, kCaption, file.Target(), file.Error());
        return false;
    }
    return true;
}
}  // namespace saveErrors

bool krRunner::Save(unsigned reportId, const wxString& path, bool textOnly, int page)
{
    m_morePages = false;
    const krOutputKindRow& kind = OutputKindRowOf(OutputKindOf(path, textOnly));
    // The next page of a file that holds every page goes on into it; any other page begins
    // a file (and gives up one that was left open).
    if (!(m_openFile && m_openFile->Writes(reportId, path) && page == m_openFileNextPage)) {
        m_openFile.reset();
        std::shared_ptr<krOutputSink> sink = kind.make(*this, reportId, path);
        if (!sink->Begin())
            return false;
        m_openFile = std::move(sink);
    }
    if (!m_openFile->WritePage(page)) {
        m_openFile.reset();
        return false;
    }
    if (kind.holdsEveryPage && HasMorePages()) {
        m_openFileNextPage = page + 1;
        return true;
    }
    const std::shared_ptr<krOutputSink> done = std::move(m_openFile);
    m_openFile.reset();
    return done->Finish();
}

wxImage krRunner::ComposePicture(unsigned reportId, int widthPx, int heightPx, int page)
{
    if (!DisplayAvailable()) {
        // Without a display there are no bitmaps to draw on; the toolkit's cairo context
        // draws on the image itself, with the same result.
        StartHeadless();
        wxImage image(widthPx, heightPx);
        if (!image.IsOk())
            return image;
        {
            wxGCDC dc(wxGraphicsContext::Create(image));
            // Such a context has no font of its own for the String layout's device font.
            dc.SetFont(DeviceFont());
            ComposePage(reportId, dc, wxRect(0, 0, widthPx, heightPx), page);
        }
        return image;
    }
    wxBitmap bitmap(widthPx, heightPx);
    if (!bitmap.IsOk())
        return wxImage();
    {
        wxMemoryDC dc(bitmap);
        ComposePage(reportId, dc, wxRect(0, 0, widthPx, heightPx), page);
        dc.SelectObject(wxNullBitmap);
    }
    return bitmap.ConvertToImage();
}

bool krRunner::WriteText(unsigned reportId, wxOutputStream* out)
{
    if (!out && !m_tableSink) {
        wxLogMessage("No Memory to run report into");
        return false;
    }
    // A report that reaches itself again through Report layouts would write without end.
    if (std::find(m_composing.begin(), m_composing.end(), reportId) != m_composing.end()) {
        wxLogMessage("Report Layout - report %u '%s' is already being written", reportId,
                     m_db->GetString(tables::kReports, "name", reportId));
        return true;
    }
    SetParameter("PAGE", "1");
    kcResult queries = m_db->RunQuery(
        wxString::Format("select id,name from %s where \t\treportId=%u order by runOrder",
                         tables::kReportQueries, reportId));
    if (!queries) {
        // Without its queries the file would pass for an empty report.
        if (m_db->HasError() && CheckConnection())
            EndRun(wxString::Format("Cannot read the queries of report %u: %s", reportId,
                                    m_db->GetError()));
        return !m_failed;
    }

    const ComposingScope composing(m_composing, reportId);
    const std::unique_ptr<kcProgress> progress =
        Host().MakeProgress(m_parent, _("Gathering Data"), _("Starting"),
                            static_cast<int>(queries.RowCount()) + 1);
    krCancelStatements cancelStatements(*m_db, *progress, m_cancelled);
    int n = 0;
    // Once the file takes no more bytes, the queries after are not run for it.
    while (!m_cancelled && CheckConnection() &&
           !(out && out->GetLastError() == wxSTREAM_WRITE_ERROR) && queries.Next()) {
        const unsigned id = queries.Id(0);
        if (id == 0)
            continue;
        cancelStatements.SetStep(n, queries.Field(1));
        if (!progress->Update(n, queries.Field(1)))
            m_cancelled = true;
        ++n;
        WriteQueryText(id, out);
    }
    queries.Free();
    if (!progress->Update(n, _("Closing")))
        m_cancelled = true;
    CheckConnection();
    return !m_cancelled && !HasFailed();
}

bool krRunner::StreamedRowsEnded(kcResult& rows, const wxString& queryName)
{
    if (!rows.StreamFailed()) {
        rows.Free();
        return true;
    }
    // The rows stopped short: the server's reason, or the lost connection, says why.
    const wxString error = m_db->GetError();
    rows.Free();
    if (CheckConnection() && !m_cancelled) {
        m_queryFailed = true;
        wxLogMessage("Query Error - %s - %s", queryName, error);
    }
    return false;
}

kcResult krRunner::RunQueryLogged(unsigned queryId, bool streamed)
{
    wxString sql;
    GetQueryText(queryId, sql);
    kcResult rows = streamed ? m_db->RunQueryStreamed(sql) : m_db->RunQuery(sql);
    if (!rows && m_db->HasError()) {
        const wxString error = m_db->GetError();
        if (!CheckConnection())
            return rows;
        // The name is read after the error is taken: reading it sets the error anew.
        const wxString name = m_db->GetString(tables::kReportQueries, "name", queryId);
        if (!m_cancelled) {
            m_queryFailed = true;
            wxLogMessage("Query Error - %s - %s", name, error);
        }
    }
    return rows;
}

bool krRunner::WriteQueryText(unsigned queryId, wxOutputStream* out)
{
    const char* const layouts = tables::kReportQueryLayouts;
    const wxString typeText = m_db->GetString(layouts, "type", queryId);
    if (typeText.empty() && m_db->HasError() && CheckConnection())
        EndRun(wxString::Format("Cannot read the layout of query %u: %s", queryId,
                                m_db->GetError()));
    if (typeText.empty() || (!out && !m_tableSink))
        return false;
    using storedCodes::LayoutType;
    const LayoutType type = storedCodes::LayoutTypeOf(typeText);
    if ((type == LayoutType::kText || type == LayoutType::kString) && m_tableSink)
        return WriteQueryTable(queryId);

    // The rows of a query stream in from the server and are written as they come, so that a
    // report of millions of records is never held whole. Until they end the connection runs
    // nothing else: everything the query needs is read before its rows.
    if (type == LayoutType::kText || type == LayoutType::kString) {
        // The separators are the same for every record: read them once.
        const std::string valueSeparator = saveText::Unescape(
            ToUtf8(m_db->GetString(layouts, "valueSeparator", queryId)));
        const std::string recordSeparator = saveText::Unescape(
            ToUtf8(m_db->GetString(layouts, "recordSeparator", queryId)));
        // For the message of rows that stop short.
        const wxString name = m_db->GetString(tables::kReportQueries, "name", queryId);
        kcResult rows = RunQueryLogged(queryId, true);
        if (!rows)
            return false;
        saveText::Writer writer(*out);
        const unsigned columns = rows.FieldCount();
        while (!m_cancelled && !writer.Failed() && rows.Next()) {
            for (unsigned i = 0; i < columns; ++i) {
                if (i > 0)
                    writer.Append(valueSeparator);
                size_t length = 0;
                if (const char* bytes = rows.RawField(i, &length))
                    writer.Append(bytes, length);
            }
            writer.Append(recordSeparator);
        }
        // A file that could not take the rows fails when it is completed.
        const bool written = writer.Flush();
        return StreamedRowsEnded(rows, name) && written;
    }

    if (type == LayoutType::kReport) {
        const wxString subText = m_db->GetString(layouts, "subReportId", queryId);
        if (subText.empty())
            return false;
        unsigned long subId = 0;
        subText.ToULong(&subId);
        const unsigned sub = static_cast<unsigned>(subId);
        // Each record's sub-report runs statements of its own, which cannot run while the
        // records stream in. So the records come first, each kept as no more than the
        // sub-report's parameters need; then the sub-report is written for each.
        saveText::SubReportRecords records;
        if (!ReadSubReportRecords(queryId, sub, records))
            return true;
        krRunner nested(m_parent, m_db, sub, m_host);
        nested.m_composing = m_composing;
        nested.m_tableSink = m_tableSink;
        for (size_t r = 0; r < records.Count() && !m_cancelled; ++r) {
            nested.ClearParameters();
            for (size_t k = 0; k < records.Names().size(); ++k)
                nested.SetParameter(records.Names()[k], records.Value(r, k));
            nested.WriteText(sub, out);
            TakeOutcome(nested);
            if (m_failed || (out && out->GetLastError() == wxSTREAM_WRITE_ERROR))
                break;
        }
        return true;
    }
    return false;
}

bool krRunner::ReadSubReportRecords(unsigned queryId, unsigned subReportId,
                                    saveText::SubReportRecords& records)
{
    // The sub-report's parameter names by position (runOrder 1, 2, ...); of two with the
    // same position the one made first, as a look-up of that position would find it.
    kcResult parameters = m_db->RunQuery(
        wxString::Format("select runOrder, name from %s where reportId=%u order by runOrder, id",
                         tables::kReportParameters, subReportId));
    if (!parameters && m_db->HasError()) {
        // Records handed on without their names would run the sub-report unfilled.
        if (CheckConnection())
            EndRun(wxString::Format("Cannot read the parameters of report %u: %s", subReportId,
                                    m_db->GetError()));
        return false;
    }
    std::map<long, wxString> nameAt;
    while (parameters.Next())
        nameAt.emplace(parameters.Long(0), parameters.Field(1));
    parameters.Free();

    const wxString name = m_db->GetString(tables::kReportQueries, "name", queryId);
    kcResult rows = RunQueryLogged(queryId, true);
    if (!rows)
        return false;
    std::vector<wxString> columnNames;
    for (unsigned i = 0; i < rows.FieldCount(); ++i) {
        const auto found = nameAt.find(static_cast<long>(i) + 1);
        columnNames.push_back(found == nameAt.end() ? wxString() : found->second);
    }
    records.SetColumns(columnNames);
    while (rows.Next())
        records.Add(rows);
    return StreamedRowsEnded(rows, name);
}
