#include "app/batchOutput.h"

#include "app/batchOptions.h"
#include "app/findNamedRow.h"
#include "app/krBatchHost.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"
#include "engine/storedReport.h"

#include <wx/log.h>

bool SaveReportInBatch(kcDatabase& db, const BatchOptions& options, const krBatchHost& host)
{
    wxString error;
    const unsigned reportId = FindNamedRow(db, tables::kReports, options.report, "report",
                                           &error);
    if (!reportId) {
        wxLogError("%s", error);
        return false;
    }
    krRunner runner(nullptr, &db, reportId);
    runner.SetCsvByteOrderMark(options.csvByteOrderMark);
    runner.SetCsvSeparator(options.csvSeparator);
    runner.SetCsvHeader(!options.csvNoHeader);
    // The runner asks the host for the values as it needs them; a wrong one fails the run
    // before anything is written.
    if (!host.CheckValues(db, reportId, options.report))
        return false;
    // As the reports page's Save button: the path's kind decides. A failing Save has said
    // why: a missing parameter, a file it cannot write.
    return runner.ForEachPage(
        [&](int page) { return runner.Save(reportId, options.output, false, page); },
        krRunner::PageFailure::kStop);
}

bool RunStoredReportInBatch(kcDatabase& db, const BatchOptions& options)
{
    wxString error;
    const unsigned storedId = FindNamedRow(db, tables::kStoredReports, options.stored,
                                           "stored report", &error);
    if (!storedId) {
        wxLogError("%s", error);
        return false;
    }
    // The stored reports list's Run, with no window to own its dialogs; a failure has been
    // logged where it happened.
    return RunStoredReport(nullptr, &db, storedId);
}
