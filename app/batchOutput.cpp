#include "app/batchOutput.h"

#include "app/batchOptions.h"
#include "app/batchRun.h"
#include "db/kcDatabase.h"
#include "db/tables.h"

#include <wx/log.h>

bool SaveReportInBatch(kcDatabase& db, const BatchOptions& options)
{
    wxString error;
    const unsigned reportId = FindNamedRow(db, tables::kReports, options.report, "report", &error);
    if (!reportId) {
        wxLogError("%s", error);
        return false;
    }
    wxLogError("Saving reports is not available in this build yet");
    return false;
}

bool RunStoredReportInBatch(kcDatabase& db, const BatchOptions& options)
{
    wxString error;
    const unsigned storedId =
        FindNamedRow(db, tables::kStoredReports, options.stored, "stored report", &error);
    if (!storedId) {
        wxLogError("%s", error);
        return false;
    }
    wxLogError("Running stored reports is not available in this build yet");
    return false;
}
