#include "report/schema.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "resources/embedded.h"

namespace {
// What the server's reader takes for a blank or control character after "--".
bool EndsDashDash(const wxString& sql, size_t at)
{
    if (at >= sql.length())
        return true;
    const wxUniChar c = sql[at];
    return c == ' ' || c < 32 || c == 127;
}

void AddStatement(std::vector<wxString>& out, wxString& current, bool hasCode)
{
    current.Trim(true).Trim(false);
    // A piece of comments only is no statement; the server would answer "Query was empty".
    if (hasCode && !current.empty())
        out.push_back(current);
    current.clear();
}
}  // namespace

std::vector<wxString> SplitStatements(const wxString& sql)
{
    // Read as the server reads: '...', "..." (backslash escapes, doubled quotes) and `...`
    // (no escapes); "-- " with a blank or control character after the dashes, and "#", to
    // the end of the line; "/* ... */". Comments stay in their statement, untouched: the
    // server skips them itself and runs the "/*! ... */" ones.
    std::vector<wxString> out;
    wxString current;
    bool hasCode = false;
    const size_t length = sql.length();
    size_t i = 0;
    while (i < length) {
        const wxUniChar c = sql[i];
        size_t end = i + 1;  // one past this token
        if (c == '\'' || c == '"' || c == '`') {
            while (end < length && sql[end] != c) {
                if (c != '`' && sql[end] == '\\' && end + 1 < length)
                    ++end;
                ++end;
            }
            if (end < length)
                ++end;
            hasCode = true;
        } else if (c == '#' || (c == '-' && i + 1 < length && sql[i + 1] == '-' &&
                                EndsDashDash(sql, i + 2))) {
            end = sql.find('\n', i);
            end = end == wxString::npos ? length : end + 1;
        } else if (c == '/' && i + 1 < length && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            end = close == wxString::npos ? length : close + 2;
            // "/*!" and "/*M!" hold code the server runs.
            if (i + 2 < length && (sql[i + 2] == '!' || sql.compare(i + 2, 2, "M!") == 0))
                hasCode = true;
        } else if (c == ';') {
            AddStatement(out, current, hasCode);
            hasCode = false;
            i = end;
            continue;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            hasCode = true;
        }
        current += sql.substr(i, end - i);
        i = end;
    }
    AddStatement(out, current, hasCode);
    return out;
}

std::vector<wxString> ReportTableStatements()
{
    const EmbeddedResource* res = FindEmbeddedResource("report_tables");
    if (!res)
        return {};
    return SplitStatements(
        wxString::FromUTF8(reinterpret_cast<const char*>(res->data), res->size));
}

bool ReportTablesExist(kcDatabase& db)
{
    for (const char* table : tables::kReportTables) {
        const wxString found = db.QueryValue(
            "select count(*) from information_schema.tables where table_schema=database() "
            "and lower(table_name)=lower('" +
            db.Escape(table) + "')");
        if (found != "1")
            return false;
    }
    return true;
}

bool CreateReportTables(kcDatabase& db, wxString* error)
{
    for (const wxString& statement : ReportTableStatements()) {
        if (!db.Execute(statement)) {
            if (error)
                *error = db.GetError();
            return false;
        }
    }
    return true;
}

bool UpgradeReportTables(kcDatabase& db, wxString* error)
{
    // The same definitions as in the schema file, for tables made before they had them.
    const struct {
        const char* table;
        const char* column;
        const char* definition;
    } added[] = {
        {tables::kReportTriggers, "device", "VARCHAR(255) NULL"},
    };
    for (const auto& a : added) {
        // Asked first: an account without ALTER rights may still use tables that are current.
        const wxString found = db.QueryValue(wxString::Format(
            "select count(*) from information_schema.columns where table_schema=database() "
            "and lower(table_name)=lower('%s') and lower(column_name)=lower('%s')",
            a.table, a.column));
        if (found == "1")
            continue;
        if (!db.Execute(wxString::Format("alter table %s add column %s %s", a.table, a.column,
                                         a.definition))) {
            if (error)
                *error = db.GetError();
            return false;
        }
    }
    return true;
}

bool InstallReportTables(kcDatabase& db, wxString* error)
{
    if (!CreateReportTables(db, error))
        return false;
    // SetField reports nothing of its own: the connection's error after the writes tells.
    const unsigned id = db.NewRow(tables::kQuickPicks);
    if (id != 0) {
        db.SetField(tables::kQuickPicks, "class", id, db.Quote("Reports"));
        if (!db.HasError())
            db.SetField(tables::kQuickPicks, "title", id, db.Quote("All Reports"));
        if (!db.HasError())
            db.SetField(tables::kQuickPicks, "query", id,
                        db.Quote(wxString::Format("select id,name from %s order by name",
                                                  tables::kReports)));
    }
    const bool ok = id != 0 && !db.HasError();
    if (!ok && error)
        *error = db.GetError();
    return ok;
}
