#pragma once
// A statement whose failure the user is told of through the log: the server's message, or
// whatever the caller says of it. A statement that gives no result set without an error
// (an update) is no failure.

#include "db/kcDatabase.h"

#include <functional>

// Runs `sql`; when the server rejects it, `onFailure` is called (by default the server's
// error text is logged as a message, alone).
kcResult RunLoggedQuery(kcDatabase& db, const wxString& sql,
                        const std::function<void()>& onFailure = {});
