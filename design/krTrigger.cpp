/*
 * Lists a report's triggers and adds, edits and deletes their rows in the trigger table.
 * ListStatement supplies the id and the text of each entry. New and Edit run the modal editor,
 * which writes to the database itself, so both read the list again once it has closed and then
 * restore a selection.
 */
#include "design/krTrigger.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/krTriggerEditor.h"

#include <ostream>

namespace {
krListPanel::Setup TriggerSetup()
{
    krListPanel::Setup s;
    s.title = _("Triggers");
    s.newId = krTrigger::kNewId;
    s.editId = krTrigger::kEditId;
    s.deleteId = krTrigger::kDeleteId;
    s.listId = krTrigger::kListId;
    s.deleteQuestion = _("Are you sure you would like to delete this trigger ?");
    s.rowBorder = 2;
    return s;
}
}  // namespace

krTrigger::krTrigger(wxWindow* parent, kcDatabase* db, unsigned reportId)
    : krListPanel(parent, db, reportId, TriggerSetup())
{
    // Filled here because a virtual call made in the base constructor would not yet reach this
    // class's ListStatement.
    FillList();
}

wxString krTrigger::ListStatement() const
{
    // Nulls are shown as the defaults they stand for: a trigger "Daily" with style 1 and neither
    // copies nor printer stored reads "Daily x 1 --> Print to Default".
    return wxString::Format(
        "select id,concat(name,' x ',if (runAmount is null,1,runAmount),' --> ',if "
        "(outputStyle=0 or outputStyle is null,'Screen',if(outputStyle=1,concat('Print to ',if("
        "printer is null,'Default',printer)),if(outputStyle=2,'Save',if(outputStyle=4,"
        "'E-mail','Send'))))) from %s where reportId=%u order by id",
        tables::kReportTriggers, m_reportId);
}

unsigned krTrigger::CreateTrigger(kcDatabase* db, unsigned reportId)
{
    const unsigned id = db->NewRow(tables::kReportTriggers);
    if (id == 0)
        return 0;
    db->SetUnsigned(tables::kReportTriggers, "reportId", id, reportId);
    // The value is SQL text, so a string brings its own quotes.
    db->SetField(tables::kReportTriggers, "name", id, "'New Trigger'");
    return id;
}

void krTrigger::OnNew()
{
    const unsigned id = CreateTrigger(m_db, m_reportId);
    if (id == 0) {
        TellNotMade(_("No trigger was made."));
        return;
    }
    {
        // The constructor returns only when the dialog is closed; the block then destroys it
        // before the list is refilled.
        krTriggerEditor editor(this, m_db, id);
    }
    FillList();
    // Run and Edit act on the entry just made.
    SelectId(id);
}

void krTrigger::OnEdit()
{
    const unsigned id = GetSelectedId();
    if (id == 0)
        return;
    // The list is ordered by id, which editing leaves alone, so the same line finds the trigger
    // again.
    const int line = GetSelection();
    {
        krTriggerEditor editor(this, m_db, id);
    }
    FillList();
    Select(line);
    UpdateButtons();
}

std::vector<wxString> krTrigger::DeleteStatements(unsigned id)
{
    return {wxString::Format("delete from %s where id=%u", tables::kReportTriggers, id)};
}

void krTrigger::Dump(std::ostream& out) const { out << "Dump : krTrigger\n"; }
