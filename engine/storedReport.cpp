#include "engine/storedReport.h"

#include "db/kcDatabase.h"
#include "db/schema.h"

#include "db/tables.h"
#include "engine/krRunner.h"

#include <climits>

bool RunStoredReport(wxWindow* parent, kcDatabase* db, unsigned id)
{
    const char* const t = tables::kStoredReports;
    RunStatements(*db, db->GetString(t, "initQuery", id));

    bool paramQueryRan = true;
    const wxString paramQuery = db->GetString(t, "ParamQuery", id);
    if (paramQuery.empty()) {
        krRunner runner(parent, db, 0);
        runner.RunTrigger(0, db->GetString(t, "trigger", id), nullptr);
    } else if (kcResult rows = db->RunQuery(paramQuery)) {
        // One runner for every row, so a Cancel stops the remaining rows too.
        krRunner runner(parent, db, 0);
        while (rows.Next()) {
            const krTriggerValues v = TriggerValuesOfRow(rows);
            // Read again for each row: a trigger run may be what renames it.
            runner.RunTrigger(v.number, db->GetString(t, "trigger", id), &v.values);
        }
    } else {
        paramQueryRan = !db->HasError();
    }

    RunStatements(*db, db->GetString(t, "cleanQuery", id));
    return paramQueryRan;
}

void RunStatements(kcDatabase& db, const wxString& text)
{
    for (const wxString& statement : SplitStatements(text)) {
        kcResult result = db.RunQuery(statement);
        result.Free();
    }
}

unsigned LeadingNumber(const wxString& text)
{
    unsigned long long n = 0;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + static_cast<unsigned>(c - '0');
        if (n > UINT_MAX)
            return UINT_MAX;
    }
    return static_cast<unsigned>(n);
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
