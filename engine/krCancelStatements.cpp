/*
 * Lets a waiting statement keep the progress updated with the last SetStep values and turns its
 * Cancel into a stopped statement.
 */
#include "engine/krCancelStatements.h"

#include "db/kcDatabase.h"
#include "db/kcProgress.h"

krCancelStatements::krCancelStatements(kcDatabase& db, kcProgress& progress, bool& cancelled)
    : m_db(db)
{
    if (!progress.IsShown())
        return;
    m_installed = true;
    // The hook keeps references to the progress and the flag, so both must outlive this object.
    m_previous = m_db.SetWaitHook([this, &progress, &cancelled] {
        if (cancelled)
            return false;
        if (!progress.Update(m_value, m_message))
            cancelled = true;
        return !cancelled;
    });
}

krCancelStatements::~krCancelStatements()
{
    if (m_installed)
        m_db.SetWaitHook(std::move(m_previous));
}

void krCancelStatements::SetStep(int value, const wxString& message)
{
    m_value = value;
    m_message = message;
}
