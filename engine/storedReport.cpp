#include "engine/storedReport.h"

#include "db/kcDatabase.h"
#include "db/schema.h"

#include <climits>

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
