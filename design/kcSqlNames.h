#pragma once
// The table and column names the SQL editor completes, read from information_schema with one
// statement each the first time an editor of the page asks (once it is shown), and again on
// F5. A page holds one
// and hands it to the editors it opens, so that opening the query editor reads nothing again.

#include "design/sqlText.h"

class kcDatabase;

class kcSqlNames {
public:
    // Read on the first call; a failed read gives no names and is tried again next time.
    const sqlText::SchemaNames& Get(kcDatabase& db);
    void Refresh(kcDatabase& db);
    // How many times the names were read (each read is two statements).
    unsigned Reads() const { return m_reads; }

    // The profile database's tables and columns; false (and no names) when a statement fails.
    static bool Read(kcDatabase& db, sqlText::SchemaNames* names);

private:
    bool m_loaded = false;
    unsigned m_reads = 0;
    sqlText::SchemaNames m_names;
};

// The parameters of a report, in their run order, for completion and for a check.
std::vector<sqlText::Parameter> ReportParameters(kcDatabase& db, unsigned reportId);
