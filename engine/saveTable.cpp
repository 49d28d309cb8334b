// The table kinds: a spreadsheet workbook (".xlsx") or CSV (".csv") of the records of the
// report's text queries. They take the text output's walk (WriteText), whose text
// queries hand their rows to a table sink instead of writing text. Like every file output,
// the file is written beside its target and put in place only when complete.

#include "engine/krRunner.h"

#include "engine/krOutputSink.h"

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

namespace {
// A workbook or CSV file, written by the table sink `MakeTable` gives for it.
class TableFileSink : public krOutputSink {
public:
    using MakeTable = std::unique_ptr<krTableSink> (*)(const krRunner&, krOutputFile&);
    TableFileSink(krRunner& runner, unsigned reportId, const wxString& path, MakeTable make)
        : krOutputSink(runner, reportId, path), m_make(make)
    {
    }

    bool Begin() override
    {
        if (!m_runner.AskParameters(m_reportId))
            return false;
        m_file = std::make_unique<krOutputFile>(m_path);
        if (!m_file->IsOk()) {
            ShowError(saveErrors::kCannotOpen, m_file->Error());
            return false;
        }
        m_table = m_make(m_runner, *m_file);
        if (m_table->Failed()) {
            m_file->Discard();
            ShowError(saveErrors::kCannotOpen, m_table->Error());
            return false;
        }
        return true;
    }

    bool WritePage(int) override
    {
        m_complete = m_runner.WriteTable(m_reportId, *m_table);
        return true;
    }

    bool Finish() override
    {
        // The data of a failed run is incomplete and must not pass for the report.
        const bool runOk = m_complete && !m_runner.IsCancelled() && !m_failures.Failed() &&
                           !m_runner.HasFailed();
        if (!runOk || m_table->Failed()) {
            m_file->Discard();
            if (runOk)
                ShowError(saveErrors::kCannotWrite, m_table->Error());
            return false;
        }
        if (!m_table->Finish()) {
            m_file->Discard();
            ShowError(saveErrors::kCannotWrite, m_table->Error());
            return false;
        }
        return saveErrors::Finish(m_runner.Host(), *m_file, true, m_runner.GetParent());
    }

private:
    void ShowError(const char* message, const wxString& why)
    {
        m_runner.Host().ShowError(m_runner.GetParent(), message, saveErrors::kCaption, m_path,
                                  why);
    }

    krRunFailureWatch m_failures;
    MakeTable m_make;
    std::unique_ptr<krOutputFile> m_file;
    std::unique_ptr<krTableSink> m_table;  // writes into m_file: ends before it
    bool m_complete = false;
};
}  // namespace

std::unique_ptr<krOutputSink> MakeXlsxSink(krRunner& runner, unsigned reportId,
                                           const wxString& path)
{
    return std::make_unique<TableFileSink>(runner, reportId, path,
                                           [](const krRunner&, krOutputFile& file) {
                                               return std::unique_ptr<krTableSink>(
                                                   std::make_unique<krXlsxSink>(file));
                                           });
}

std::unique_ptr<krOutputSink> MakeCsvSink(krRunner& runner, unsigned reportId,
                                          const wxString& path)
{
    return std::make_unique<TableFileSink>(
        runner, reportId, path, [](const krRunner& owner, krOutputFile& file) {
            return std::unique_ptr<krTableSink>(
                std::make_unique<krCsvSink>(file.Stream(), owner.CsvOptions()));
        });
}

krCsvOptions krRunner::CsvOptions() const
{
    krCsvOptions options;
    options.byteOrderMark = m_csvByteOrderMark;
    options.separator = m_csvSeparator;
    options.header = m_csvHeader;
    return options;
}

bool krRunner::WriteTable(unsigned reportId, krTableSink& sink)
{
    m_tableSink = &sink;
    const bool complete = WriteText(reportId, nullptr);
    m_tableSink = nullptr;
    return complete;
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
    const bool written = m_tableSink->WriteQuery(queryId, name, valueSeparator, rows,
                                                 m_cancelled);
    return StreamedRowsEnded(rows, name) && written;
}
