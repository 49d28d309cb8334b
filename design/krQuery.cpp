/*
 * Lists a report's queries in run order and keeps two tables in step, one row for the query and
 * one for its layout under the same id. New and Edit open a modal krQueryEditor on that id; the
 * list and preview are refreshed afterwards unless the editor returned 0. Delete removes both rows
 * and closes the gap left in runOrder.
 */
#include "design/krQuery.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/krPreview.h"
#include "design/krQueryEditor.h"

#include <ostream>

namespace {
krListPanel::Setup QuerySetup()
{
    krListPanel::Setup s;
    s.title = _("Queries");
    s.newId = krQuery::kNewId;
    s.editId = krQuery::kEditId;
    s.deleteId = krQuery::kDeleteId;
    s.upId = krQuery::kUpId;
    s.downId = krQuery::kDownId;
    s.listId = krQuery::kListId;
    s.orderTable = tables::kReportQueries;
    s.deleteQuestion = _("Are you sure you would like to delete this query ?");
    return s;
}
}  // namespace

krQuery::krQuery(wxWindow* parent, kcDatabase* db, unsigned reportId, krPreview* preview)
    : krListPanel(parent, db, reportId, QuerySetup()), m_preview(preview)
{
    // Filled here because ListStatement is virtual: called from the base constructor, it would not
    // reach this class's override.
    FillList();
}

wxString krQuery::ListStatement() const
{
    // The left join keeps a query in the list even when it has no layout row.
    return wxString::Format(
        "select rq.id,concat(if(rql.type=0,'Text',if(rql.type=1,'String',if(rql.type=2,'Image',"
        "'Report'))),' : ',rq.name\t) \t\t from %s rq left join %s "
        "rql on rql.id=rq.id \t\t where reportId=%u order by runOrder",
        tables::kReportQueries, tables::kReportQueryLayouts, m_reportId);
}

void krQuery::RedrawPreview()
{
    if (m_preview)
        m_preview->Redraw();
}

void krQuery::OnSelect()
{
    krListPanel::OnSelect();
    if (GetSelection() >= 0 && m_preview)
        m_preview->SetSelected(static_cast<int>(GetSelectedId()));
}

unsigned krQuery::CreateQuery(kcDatabase* db, unsigned reportId)
{
    const unsigned id = db->NewRow(tables::kReportQueries);
    if (id == 0)
        return 0;
    db->NewRowWithId(tables::kReportQueryLayouts, id);
    db->SetUnsigned(tables::kReportQueries, "reportId", id, reportId);
    db->SetField(tables::kReportQueries, "name", id, "'New Query'");
    // MAX is null when no query of the report has a runOrder yet, so the first gets 0+1=1; after
    // 1, 2 and 3 the next gets 4.
    const wxString next = db->QueryValue(wxString::Format(
        "select if(MAX(runOrder) is null,0,MAX(runOrder))+1 from %s where reportId=%u",
        tables::kReportQueries, reportId));
    db->SetField(tables::kReportQueries, "runOrder", id, next);
    return id;
}

void krQuery::OnNew()
{
    const unsigned id = CreateQuery(m_db, m_reportId);
    if (id == 0)
        return;
    // Given no preview, so nothing is redrawn while the new query is being typed; the redraw below
    // makes up for it.
    krQueryEditor editor(this, m_db, id, nullptr, &m_sqlNames);
    if (editor.ShowModal() != 0) {
        FillList();
        RedrawPreview();
    }
}

void krQuery::OnEdit()
{
    const unsigned id = GetSelectedId();
    if (id == 0)
        return;
    krQueryEditor editor(this, m_db, id, m_preview, &m_sqlNames);
    if (editor.ShowModal() != 0) {
        FillList();
        RedrawPreview();
    }
}

std::vector<wxString> krQuery::DeleteStatements(unsigned id)
{
    std::vector<wxString> sql;
    // Read before the row is deleted. With orders 1, 2, 3, 4, deleting 2 moves 3 to 2 and 4 to 3.
    const wxString runOrder = m_db->GetString(tables::kReportQueries, "runOrder", id);
    if (!runOrder.empty())
        sql.push_back(wxString::Format(
            "update %s set runOrder=runOrder-1 where reportId=%u and runOrder>%s",
            tables::kReportQueries, m_reportId, m_db->Quote(runOrder)));
    sql.push_back(wxString::Format("delete from %s where id=%u", tables::kReportQueries, id));
    sql.push_back(
        wxString::Format("delete from %s where id=%u", tables::kReportQueryLayouts, id));
    return sql;
}

void krQuery::AfterDelete() { RedrawPreview(); }

void krQuery::Dump(std::ostream& out) const { out << "Dump : krQuery\n"; }
