#pragma once
// Checking SQL without running it: each statement, its parameters given sample values, goes
// to the server as EXPLAIN when it is a SELECT and is only prepared otherwise, so that
// nothing on the server changes.

#include "design/sqlText.h"

#include <vector>

class kcDatabase;

struct SqlCheck {
    bool valid = false;
    // The server's error, or empty.
    wxString error;
    // Where the server places the error in the text as written (npos when it names no place
    // the text has), and the length of the token there.
    size_t errorAt = wxString::npos;
    size_t errorLength = 0;
    // The columns a valid statement returns (of the last statement that returns rows).
    std::vector<wxString> columns;

    // "The statement is valid" and its columns, or the server's error.
    wxString Summary() const;
};

// `several`: the text holds statements separated by ";" (a stored report's pre- and post-run
// statements), each checked in turn up to the first that fails.
SqlCheck CheckSql(kcDatabase& db, const wxString& text,
                  const std::vector<sqlText::Parameter>& parameters, bool several,
                  const wxDateTime& today);
