/*
 * Deletes a report and all that belongs to it by running a fixed list of statements inside one
 * transaction. The first failure ends the run through a shared rollback path that also reports the
 * reason.
 */
#include "design/reportRows.h"

#include "db/kcDatabase.h"
#include "report/tables.h"

// Pictures, layouts and the report itself are matched by ID, which equals the report's id; the
// other tables name the report in reportId. `error` may be null and is written only on failure.
bool DeleteReportRows(kcDatabase& db, unsigned reportId, wxString* error)
{
    using namespace tables;
    // Query layouts share their query's id, so they go before the queries that name them.
    const wxString statements[] = {
        wxString::Format("delete from %s where ID in (select ID from %s where reportId=%u)",
                         kReportQueryLayouts, kReportQueries, reportId),
        wxString::Format("delete from %s where reportId=%u", kReportQueries, reportId),
        wxString::Format("delete from %s where reportId=%u", kReportParameters, reportId),
        wxString::Format("delete from %s where reportId=%u", kReportTriggers, reportId),
        wxString::Format("delete from %s where ID=%u", kReportPictures, reportId),
        wxString::Format("delete from %s where ID=%u", kReportLayouts, reportId),
        wxString::Format("delete from %s where ID=%u", kReports, reportId),
    };
    // The message is taken before the rollback, as running another statement could replace it.
    auto fail = [&db, error] {
        if (error)
            *error = db.HasError() ? db.GetError() : wxString("the connection was lost");
        db.Execute("rollback");
        return false;
    };
    if (!db.Execute("start transaction"))
        return fail();
    for (const wxString& sql : statements)
        if (!db.Execute(sql))
            return fail();
    if (!db.Execute("commit"))
        return fail();
    return true;
}
