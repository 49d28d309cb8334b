/*
 * Splits the embedded report_tables script into single statements and runs them in order, checks
 * whether the report tables are present, and adds a first row to the quick picks table. Installing
 * creates the tables before it adds that row, and the first failure skips the steps after it.
 * Callers may pass a null error pointer when they don't need the text.
 */
#include "db/schema.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "resources/embedded.h"

std::vector<wxString> SplitStatements(const wxString& sql)
{
    std::vector<wxString> out;
    wxString current;
    wxUniChar quote = 0;
    bool lineComment = false;
    for (size_t i = 0; i < sql.length(); ++i) {
        const wxUniChar c = sql[i];
        if (lineComment) {
            if (c == '\n')
                lineComment = false;
            continue;
        }
        // Inside quotes, semicolons and "--" are plain text, so 'a;b' stays in one statement.
        if (quote) {
            current += c;
            // The escaped character is taken along unread, so the quote in 'it\'s' doesn't end the
            // string. A doubled quote closes and reopens at once, which comes to the same.
            if (c == '\\' && i + 1 < sql.length()) {
                current += sql[++i];
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '-' && i + 1 < sql.length() && sql[i + 1] == '-') {
            lineComment = true;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            current += c;
        } else if (c == ';') {
            current.Trim(true).Trim(false);
            // Blank pieces are dropped: "a;;b" gives two statements.
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last statement needs no closing semicolon.
    current.Trim(true).Trim(false);
    if (!current.empty())
        out.push_back(current);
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
        // Lowering both names finds the table whatever case the server keeps names in.
        const wxString found = db.QueryValue(
            "select count(*) from information_schema.tables where table_schema=database() "
            "and lower(table_name)=lower('" + db.Escape(table) + "')");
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

bool InstallReportTables(kcDatabase& db, wxString* error)
{
    if (!CreateReportTables(db, error))
        return false;
    // SetField reports nothing of its own: the connection's error after the writes tells.
    const unsigned id = db.NewRow(tables::kQuickPicks);
    if (id != 0) {
        db.SetField(tables::kQuickPicks, "class", id, db.Quote("Reports"));
        // Each write runs only while no error stands, so the text returned belongs to the first
        // one that failed.
        if (!db.HasError())
            db.SetField(tables::kQuickPicks, "title", id, db.Quote("All Reports"));
        if (!db.HasError())
            db.SetField(tables::kQuickPicks, "query", id,
                        db.Quote("select id,name from reports order by name"));
    }
    const bool ok = id != 0 && !db.HasError();
    if (!ok && error)
        *error = db.GetError();
    return ok;
}
