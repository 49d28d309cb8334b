#pragma once
// Cancel of a run's progress while a statement still waits for the server.

#include <functional>

#include <wx/string.h>

class kcDatabase;
class kcProgress;

// While alive, Cancel in the progress also works while a statement waits for the server:
// pressing it stops the statement (see kcDatabase::SetWaitHook) and sets `cancelled`.
// Nothing happens for a progress nobody sees.
class krCancelStatements {
public:
    krCancelStatements(kcDatabase& db, kcProgress& progress, bool& cancelled);
    ~krCancelStatements();
    krCancelStatements(const krCancelStatements&) = delete;
    krCancelStatements& operator=(const krCancelStatements&) = delete;

    // The step the progress shows while a statement waits.
    void SetStep(int value, const wxString& message);

private:
    kcDatabase& m_db;
    bool m_installed = false;
    std::function<bool()> m_previous;
    int m_value = 0;
    wxString m_message;
};
