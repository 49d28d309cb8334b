// The table routes of Save: a spreadsheet workbook (".xlsx") or CSV (".csv") of the records
// of the report's text queries. They take the text output's walk (WriteText), whose text
// queries hand their rows to a table sink instead of writing text. Like every file output,
// the file is written beside its target and put in place only when complete.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "output/krCsvSink.h"
#include "output/krOutputFile.h"
#include "engine/krRunHost.h"
#include "engine/krRunFailureWatch.h"
#include "engine/saveErrors.h"
#include "output/saveText.h"
#include "output/sheets/krXlsxSink.h"

#include <wx/log.h>

#include <memory>

bool krRunner::SaveTable(unsigned reportId, const wxString& path, bool xlsx)
{
    m_morePages = false;
    krRunFailureWatch failures;
    if (!AskParameters(reportId))
        return false;
    krOutputFile file(path);
    if (!file.IsOk()) {
        Host().ShowError(m_parent, saveErrors::kCannotOpen, saveErrors::kCaption, path,
                         file.Error());
        return false;
    }
    std::unique_ptr<krTableSink> sink;
    if (xlsx) {
        sink = std::make_unique<krXlsxSink>(file);
    } else {
        krCsvOptions options;
        options.byteOrderMark = m_csvByteOrderMark;
        options.separator = m_csvSeparator;
        options.header = m_csvHeader;
        sink = std::make_unique<krCsvSink>(file.Stream(), options);
    }
    if (sink->Failed()) {
        file.Discard();
        Host().ShowError(m_parent, saveErrors::kCannotOpen, saveErrors::kCaption, path,
                         sink->Error());
        return false;
    }

    m_tableSink = sink.get();
    const bool complete = WriteText(reportId, nullptr);
    m_tableSink = nullptr;
    // The data of a failed run is incomplete and must not pass for the report.
    const bool runOk = complete && !m_cancelled && !failures.Failed() && !HasFailed();
    if (!runOk || sink->Failed()) {
        file.Discard();
        if (runOk)
            Host().ShowError(m_parent, saveErrors::kCannotWrite, saveErrors::kCaption, path,
                             sink->Error());
        return false;
    }
    if (!sink->Finish()) {
        file.Discard();
        Host().ShowError(m_parent, saveErrors::kCannotWrite, saveErrors::kCaption, path,
                         sink->Error());
        return false;
    }
    return saveErrors::Finish(Host(), file, true, m_parent);
}

bool krRunner::WriteQueryTable(unsigned queryId)
{
    if (m_tableSink->Failed())
        return false;
    // Everything the query needs is read before its rows: while they stream in, the
    // connection runs nothing else.
    const wxString name = m_db->GetString(tables::kReportQueries, "name", queryId);
    const std::string valueSeparator = saveText::Unescape(
        ToUtf8(m_db->GetString(tables::kReportQueryLayouts, "valueSeparator", queryId)));
    kcResult rows = RunQueryLogged(queryId, true);
    if (!rows)
        return false;
    const bool written = m_tableSink->WriteQuery(queryId, name, valueSeparator, rows, m_cancelled);
    return StreamedRowsEnded(rows, name) && written;
}
