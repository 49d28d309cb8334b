/*
 * Shows the parameters of one report as an ordered list and lets rows be added, edited and
 * deleted. The base panel gets its captions, ids and table from ParamSetup(), and its SQL from the
 * two overridden statement methods. New and Edit open a dialog on one row id; the dialog writes to
 * the database itself, so the list is read again afterwards. The order is kept in runOrder: a new
 * row goes to the end, and a delete closes the gap it leaves.
 */
#include "design/krParam.h"

#include "db/kcDatabase.h"
#include "report/storedCodes.h"
#include "report/tables.h"
#include "design/krParamEditor.h"

#include <ostream>

namespace {
krListPanel::Setup ParamSetup()
{
    krListPanel::Setup s;
    s.title = _("Parameters");
    s.newId = krParam::kNewId;
    s.editId = krParam::kEditId;
    s.deleteId = krParam::kDeleteId;
    s.upId = krParam::kUpId;
    s.downId = krParam::kDownId;
    s.listId = krParam::kListId;
    s.orderTable = tables::kReportParameters;
    s.deleteQuestion = _("Are you sure you would like to delete this parameter ?");
    return s;
}
}  // namespace

krParam::krParam(wxWindow* parent, kcDatabase* db, unsigned reportId)
    : krListPanel(parent, db, reportId, ParamSetup())
{
    // Not left to the base constructor, during which a virtual call would not yet reach this
    // class's ListStatement().
    FillList();
}

wxString krParam::ListStatement() const
{
    // At most one if() gives text: type 3 without a class shows as "name : ?". The codes 0 to 3
    // follow the type list in krParamEditor.
    return wxString::Format(
        "select id,concat(name,' : ',\t\tif (paramType is null,'<unknown type>',''),\t\tif "
        "(paramType = 0,'Date',''), \t\tif (paramType = 1,'Money',''), \t\tif (paramType = "
        "2,'Number',''), \t\tif (paramType = 3,if (paramClass is null,'?',paramClass),'') \t\t) "
        "from %s where reportId=%u order by runOrder",
        tables::kReportParameters, m_reportId);
}

unsigned krParam::CreateParameter(kcDatabase* db, unsigned reportId)
{
    const unsigned id = db->NewRow(tables::kReportParameters);
    if (id == 0)
        return 0;
    db->SetUnsigned(tables::kReportParameters, "reportId", id, reportId);
    db->SetField(tables::kReportParameters, "name", id, "'New Parameter'");
    // A new parameter is a Date until another type is chosen: without a type its choice
    // would show nothing and a run would stop at it without a word.
    db->SetField(tables::kReportParameters, "paramType", id,
                 wxString::Format("%d",
                                  storedCodes::ChoiceIndex(storedCodes::ParameterType::kDate)));
    // Orders 1, 2, 3 give 4; with no order stored yet MAX is null and the result is 1.
    const wxString next = db->QueryValue(wxString::Format(
        "select if(MAX(runOrder) is null,0,MAX(runOrder))+1 from %s where reportId=%u",
        tables::kReportParameters, reportId));
    db->SetField(tables::kReportParameters, "runOrder", id, next);
    return id;
}

void krParam::OnNew()
{
    const unsigned id = CreateParameter(m_db, m_reportId);
    if (id == 0)
        return;
    {
        krParamEditor editor(this, m_db, id);
    }
    FillList();
}

void krParam::OnEdit()
{
    const unsigned id = GetSelectedId();
    if (id == 0)
        return;
    {
        krParamEditor editor(this, m_db, id);
    }
    FillList();
}

std::vector<wxString> krParam::DeleteStatements(unsigned id)
{
    std::vector<wxString> sql;
    // With orders 1, 2, 3, 4 and 2 deleted, 3 and 4 become 2 and 3. A row without an order leaves
    // no gap, so nothing is shifted.
    const wxString runOrder = m_db->GetString(tables::kReportParameters, "runOrder", id);
    if (!runOrder.empty())
        sql.push_back(wxString::Format(
            "update %s set runOrder=runOrder-1 where reportId=%u and runOrder>%s",
            tables::kReportParameters, m_reportId, m_db->Quote(runOrder)));
    sql.push_back(wxString::Format("delete from %s where id=%u", tables::kReportParameters, id));
    return sql;
}

void krParam::Dump(std::ostream& out) const { out << "Dump : krParam\n"; }
