#pragma once
// The server's own counts of what it was sent (Questions, Com_update, COM_STMT_EXECUTE, ...),
// for the tests and benchmarks that count statements. Plain functions without the test
// framework, so that the benchmarks can use them too.

#include "db/kcDatabase.h"

#include <wx/string.h>

namespace testing_support {

namespace status_detail {
inline long Read(kcDatabase& db, const char* table, const char* name)
{
    long n = -1;
    db.QueryValue(wxString::Format("select variable_value from information_schema.%s where "
                                   "variable_name='%s'",
                                   table, name))
        .ToLong(&n);
    return n;
}
}  // namespace status_detail

// The count of this connection's session; -1 when it cannot be read. The reading is itself
// one of the Questions it counts.
inline long SessionStatus(kcDatabase& db, const char* name)
{
    return status_detail::Read(db, "session_status", name);
}

// The count of the whole server, every connection's statements.
inline long GlobalStatus(kcDatabase& db, const char* name)
{
    return status_detail::Read(db, "global_status", name);
}

}  // namespace testing_support
