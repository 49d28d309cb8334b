/*
 * Reads table and column names from the current database into memory, and a report's parameters
 * for the same editor. Get hands out the kept names and goes through Refresh and Read only while
 * no read has succeeded. A failed statement gives empty lists here, so callers see nothing to
 * offer, not an error.
 */
#include "design/kcSqlNames.h"

#include "db/kcDatabase.h"
#include "report/tables.h"

bool kcSqlNames::Read(kcDatabase& db, sqlText::SchemaNames* names)
{
    *names = sqlText::SchemaNames();
    kcResult tables = db.RunQuery(
        "select table_name from information_schema.tables where table_schema=database() "
        "order by table_name");
    if (!tables)
        return false;
    while (tables.Next())
        names->tables.push_back(tables.Field(0));
    kcResult columns = db.RunQuery(
        "select table_name,column_name from information_schema.columns "
        "where table_schema=database() order by table_name,ordinal_position");
    // The tables already read are dropped too, so a caller gets both lists or neither.
    if (!columns) {
        *names = sqlText::SchemaNames();
        return false;
    }
    // Rows come table by table: one look-up per table, not per column.
    wxString table;
    std::vector<wxString>* list = nullptr;
    while (columns.Next()) {
        const wxString name = columns.Field(0);
        if (!list || name != table) {
            table = name;
            // Keys are lower case: the columns of "Orders" are found under "orders", so a look-up
            // must lower its name as well.
            list = &names->columns[name.Lower()];
        }
        list->push_back(columns.Field(1));
    }
    return true;
}

const sqlText::SchemaNames& kcSqlNames::Get(kcDatabase& db)
{
    if (!m_loaded)
        Refresh(db);
    return m_names;
}

void kcSqlNames::Refresh(kcDatabase& db)
{
    ++m_reads;
    // A failed refresh also empties names held from an earlier read, and leaves the flag false so
    // that the next Get tries again.
    m_loaded = Read(db, &m_names);
}

std::vector<sqlText::Parameter> ReportParameters(kcDatabase& db, unsigned reportId)
{
    std::vector<sqlText::Parameter> parameters;
    kcResult rows = db.RunQuery(
        wxString::Format("select name,paramType from %s where reportId=%u order by runOrder",
                         tables::kReportParameters, reportId));
    if (!rows)
        return parameters;
    while (rows.Next())
        if (!rows.Field(0).empty())
            parameters.push_back({rows.Field(0), storedCodes::ParameterTypeOf(rows.Field(1))});
    return parameters;
}
