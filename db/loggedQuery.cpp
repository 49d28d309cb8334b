/*
 * Runs a statement and reports a failure only when an empty result comes with a database error;
 * the result is returned either way.
 */
#include "db/loggedQuery.h"

#include <wx/log.h>

kcResult RunLoggedQuery(kcDatabase& db, const wxString& sql,
                        const std::function<void()>& onFailure)
{
    kcResult result = db.RunQuery(sql);
    if (!result && db.HasError()) {
        if (onFailure)
            onFailure();
        else
            wxLogMessage("%s", db.GetError());
    }
    return result;
}
