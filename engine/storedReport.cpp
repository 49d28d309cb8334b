#include "engine/storedReport.h"

#include "db/kcDatabase.h"
#include "report/schema.h"

#include "report/tables.h"
#include "engine/krRunner.h"

#include <wx/log.h>


wxString StoredReportLabel(kcDatabase& db, unsigned id)
{
    const wxString name = db.GetString(tables::kStoredReports, "name", id);
    // Without the database the name is not known, but a message still has to say which.
    if (db.HasError())
        return wxString::Format("number %u", id);
    return "\"" + name + "\"";
}

bool RunStoredReport(wxWindow* parent, kcDatabase* db, unsigned id)
{
    const char* const t = tables::kStoredReports;
    const wxString label = StoredReportLabel(*db, id);
    const wxString trigger = db->GetString(t, "trigger", id);
    // A job whose trigger is gone does nothing between its statements; it must say so.
    bool ok = true;
    if (trigger.empty() ||
        db->QueryValue(wxString::Format("select count(*) from %s where name=%s",
                                        tables::kReportTriggers, db->Quote(trigger))) == "0") {
        if (db->HasError())
            wxLogError("Cannot run the stored report %s: %s", label, db->GetError());
        else if (trigger.empty())
            wxLogError("The stored report %s runs no trigger", label);
        else
            wxLogError(
                "The stored report %s runs the trigger \"%s\", which does not "
                "exist",
                label, trigger);
        ok = false;
    }

    RunStatements(*db, db->GetString(t, "initQuery", id));

    const wxString paramQuery = db->GetString(t, "ParamQuery", id);
    if (!ok) {
        // nothing between the statements
    } else if (paramQuery.empty()) {
        krRunner runner(parent, db, 0);
        // An output that was not made (a send the server refused, a mail that failed) is
        // no run to the end, whatever the statements did.
        ok = runner.RunTrigger(0, db->GetString(t, "trigger", id), nullptr);
        ok = ok && !runner.HasFailed();
    } else if (kcResult rows = db->RunQuery(paramQuery)) {
        // One runner for every row, so a Cancel stops the remaining rows too.
        krRunner runner(parent, db, 0);
        while (!runner.RunEnded() && rows.Next()) {
            const krTriggerValues v = TriggerValuesOfRow(rows);
            // Read again for each row: a trigger run may be what renames it.
            if (!runner.RunTrigger(v.number, db->GetString(t, "trigger", id), &v.values))
                ok = false;
        }
        ok = ok && !runner.HasFailed();
    } else if (db->HasError()) {
        wxLogError("The parameter query of the stored report %s failed: %s; no trigger ran",
                   label, db->GetError());
        ok = false;
    }

    RunStatements(*db, db->GetString(t, "cleanQuery", id));
    return ok;
}

void RunStatements(kcDatabase& db, const wxString& text)
{
    for (const wxString& statement : SplitStatements(text)) {
        kcResult result = db.RunQuery(statement);
        result.Free();
    }
}

krTriggerValues TriggerValuesOfRow(const kcResult& row)
{
    krTriggerValues v;
    const unsigned columns = row.FieldCount();
    for (unsigned i = 0; i < columns; ++i)
        v.values.Add(row.Field(i));
    if (columns > 0)
        v.number = LeadingNumber(row.Field(0));
    return v;
}
