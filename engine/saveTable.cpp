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
    explicit TableFileSink(MakeTable make) : m_make(make) {}

    bool HoldsEveryPage() const override { return true; }

    bool Write(krRunner& runner, unsigned reportId, const wxString& path, int) const override
    {
        krRunFailureWatch failures;
        if (!runner.AskParameters(reportId))
            return false;
        krRunHost& host = runner.Host();
        wxWindow* const parent = runner.GetParent();
        krOutputFile file(path);
        if (!file.IsOk()) {
            host.ShowError(parent, saveErrors::kCannotOpen, saveErrors::kCaption, path,
                           file.Error());
            return false;
        }
        const std::unique_ptr<krTableSink> sink = m_make(runner, file);
        if (sink->Failed()) {
            file.Discard();
            host.ShowError(parent, saveErrors::kCannotOpen, saveErrors::kCaption, path,
                           sink->Error());
            return false;
        }

        const bool complete = runner.WriteTable(reportId, *sink);
        // The data of a failed run is incomplete and must not pass for the report.
        const bool runOk =
            complete && !runner.IsCancelled() && !failures.Failed() && !runner.HasFailed();
        if (!runOk || sink->Failed()) {
            file.Discard();
            if (runOk)
                host.ShowError(parent, saveErrors::kCannotWrite, saveErrors::kCaption, path,
                               sink->Error());
            return false;
        }
        if (!sink->Finish()) {
            file.Discard();
            host.ShowError(parent, saveErrors::kCannotWrite, saveErrors::kCaption, path,
                           sink->Error());
            return false;
        }
        return saveErrors::Finish(host, file, true, parent);
    }

private:
    MakeTable m_make;
};
}  // namespace

const krOutputSink& XlsxSink()
{
    static const TableFileSink sink([](const krRunner&, krOutputFile& file) {
        return std::unique_ptr<krTableSink>(std::make_unique<krXlsxSink>(file));
    });
    return sink;
}

const krOutputSink& CsvSink()
{
    static const TableFileSink sink([](const krRunner& runner, krOutputFile& file) {
        return std::unique_ptr<krTableSink>(
            std::make_unique<krCsvSink>(file.Stream(), runner.CsvOptions()));
    });
    return sink;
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
    const bool written = m_tableSink->WriteQuery(queryId, name, valueSeparator, rows, m_cancelled);
    return StreamedRowsEnded(rows, name) && written;
}
