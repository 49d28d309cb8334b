/*
 * Lists the stored reports and lets the user run, make, edit or delete them. Run is handed to a
 * function given at construction, while New and Edit open a krTargetEditor, whose constructor
 * returns only when the dialog is closed. Deleting notes the entry's name beforehand, so that a
 * listener can be told which one went.
 */
#include "design/krTarget.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/krTargetEditor.h"

#include <wx/listbox.h>

#include <ostream>

namespace {
// No up or down ids and no order table are set, as these entries are sorted by name and have no
// run order.
krListPanel::Setup TargetSetup()
{
    krListPanel::Setup s;
    s.title = _("Stored Reports");
    s.leadId = krTarget::kRunId;
    s.leadLabel = _("&Run");
    s.newId = krTarget::kNewId;
    s.newLabel = _("&New");
    s.editId = krTarget::kEditId;
    s.editLabel = _("&Edit");
    s.deleteId = krTarget::kDeleteId;
    s.deleteLabel = _("&Delete");
    s.listId = krTarget::kListId;
    s.deleteQuestion = _("Are you sure you would like to delete this stored report ?");
    s.titleBorder = 15;
    s.listBorder = 10;
    s.buttonBorder = 5;
    s.rowBorder = 2;
    return s;
}
}  // namespace

krTarget::krTarget(wxWindow* parent, kcDatabase* db, unsigned reportId, RunFunction run)
    : krListPanel(parent, db, reportId, TargetSetup()), m_run(std::move(run))
{
    // Lines name their trigger and can be long; the list would otherwise claim their width
    // and push the page's tool buttons out of the window.
    GetList()->SetMinSize(FromDIP(wxSize(240, 80)));
    FillList();
}

wxString krTarget::ListStatement() const
{
    // `trigger` is a reserved word of the server and must be quoted.
    return wxString::Format(
        "select id,concat(name,' [runs ',if (`trigger` is null,'<nothing>',`trigger`),']') "
        "from %s order by name,id",
        tables::kStoredReports);
}

unsigned krTarget::CreateStoredReport(kcDatabase* db)
{
    const unsigned id = db->NewRow(tables::kStoredReports);
    if (id != 0)
        db->SetField(tables::kStoredReports, "name", id, "'New Stored Report'");
    return id;
}

void krTarget::OnNew()
{
    const unsigned id = CreateStoredReport(m_db);
    if (id == 0) {
        TellNotMade(_("No stored report was made."));
        return;
    }
    {
        // Constructing the editor shows it and waits; the list is refilled only after it has
        // closed, with the name as edited.
        krTargetEditor editor(this, m_db, id, &m_sqlNames);
    }
    FillList();
    // Run and Edit act on the entry just made.
    SelectId(id);
}

void krTarget::OnEdit()
{
    const unsigned id = GetSelectedId();
    if (id == 0)
        return;
    const int line = GetSelection();
    {
        krTargetEditor editor(this, m_db, id, &m_sqlNames);
    }
    FillList();
    Select(line);
    UpdateButtons();
}

void krTarget::OnLead()
{
    const unsigned id = GetSelectedId();
    // An empty function would throw when called, so a list built without a runner ignores Run.
    if (id != 0 && m_run)
        m_run(this, m_db, id);
}

std::vector<wxString> krTarget::DeleteStatements(unsigned id)
{
    // Kept now because the row no longer exists when AfterDelete needs its name.
    m_deletingLabel = m_db->GetString(tables::kStoredReports, "name", id);
    return {wxString::Format("delete from %s where id=%u", tables::kStoredReports, id)};
}

void krTarget::AfterDelete()
{
    if (m_deleted)
        m_deleted(m_deletingLabel);
}

void krTarget::Dump(std::ostream& out) const { out << "Dump : krTarget\n"; }
