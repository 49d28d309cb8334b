/*
 * Shows a tree of titled queries in a modal dialog and hands back the id of one row, or 0.
 * Entries, and the table and columns for Find, have to be supplied before Choose, which blocks
 * until the dialog ends. Handlers that settle on a result go through EndWith, which stores the id
 * in m_chosen and leaves the modal loop; Choose then returns that member. A free function wraps
 * the whole sequence for one class of stored queries.
 */
#include "tools/KAVOChooser.h"

#include "db/kcDatabase.h"
#include "db/loggedQuery.h"
#include "report/tables.h"
#include "tools/KAVOSearcher.h"
#include "db/kcBell.h"
#include "tools/fetchRows.h"
#include "tools/kcQueryList.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <ostream>

// ID_CHOOSE and ID_CANCEL are wxID_OK and wxID_CANCEL, so these entries take the place of
// wxDialog's own handling. That lets OnChoose refuse to close while no row is selected.
wxBEGIN_EVENT_TABLE(KAVOChooser, wxDialog)
    EVT_BUTTON(KAVOChooser::ID_CHOOSE, KAVOChooser::OnChoose)
    EVT_BUTTON(KAVOChooser::ID_FIND, KAVOChooser::OnFind)
    EVT_BUTTON(KAVOChooser::ID_NEW, KAVOChooser::OnNew)
    EVT_BUTTON(KAVOChooser::ID_CANCEL, KAVOChooser::OnCancel)
    EVT_TREE_ITEM_ACTIVATED(KAVOChooser::ID_TREE, KAVOChooser::OnActivated)
wxEND_EVENT_TABLE()

KAVOChooser::KAVOChooser(kcDatabase* db, wxWindow* parent, wxWindowID id, long style)
    : wxDialog(parent, id, _("Chooser"), wxDefaultPosition, wxDefaultSize, style), m_db(db)
{
    if (parent)
        SetFont(parent->GetFont());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* choose = new wxButton(this, ID_CHOOSE, _("Ch&oose"));
    m_find = new wxButton(this, ID_FIND, _("&Find..."));
    m_new = new wxButton(this, ID_NEW, NewLabel(wxString()));
    auto* cancel = new wxButton(this, ID_CANCEL, _("&Cancel"));
    for (wxButton* b : {choose, m_find, m_new, cancel})
        buttons->Add(b, 1, wxALL, 10);
    choose->SetDefault();

    m_tree = new kcQueryList(db, this, ID_TREE, _("Quick Picks"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(buttons, 0, wxEXPAND | wxALL, 3);
    top->Add(m_tree, 1, wxEXPAND | wxALL, 15);
    SetSizer(top);
    // As large as the parent, but never smaller than the controls need.
    SetMinSize(GetBestSize());
    if (parent)
        SetSize(parent->GetSize());
    Layout();
    CentreOnParent();
    m_tree->SetFocus();
}

void KAVOChooser::SetTable(const wxString& table, const std::vector<wxString>& columns)
{
    m_table = table;
    m_columns = columns;
}

void KAVOChooser::AddQuery(const wxString& title, const wxString& query)
{
    m_tree->AddQuery(title, query);
}

void KAVOChooser::LoadClass(const wxString& quickPickClass)
{
    // The class goes into a quoted SQL literal, hence Escape; a quote in it would otherwise end
    // the literal early.
    kcResult result = RunLoggedQuery(
        *m_db, wxString::Format("select title,query from %s where class='%s' order by title",
                                tables::kQuickPicks, m_db->Escape(quickPickClass)));
    if (!result)
        return;
    // Rows lacking a title or a query are skipped, as they would give a nameless entry or one with
    // nothing to run.
    while (m_db->FetchRow(result)) {
        const wxString title = m_db->GetField(result, 0);
        const wxString query = m_db->GetField(result, 1);
        if (!title.empty() && !query.empty())
            AddQuery(title, query);
    }
}

wxString KAVOChooser::NewLabel(const wxString& table)
{
    if (table.empty())
        return _("&New");
    // Drops just the last character, so "reports" gives "report" and "orders" gives "order"; the
    // rule fits only plurals made by adding one letter.
    const wxString singular = table.Left(table.length() - 1);
    // The one table the program offers New for has words of its own in every language.
    if (singular.IsSameAs("report", false))
        return _("&New report");
    // TRANSLATORS: %s is a table's name in the singular, as the database spells it.
    return wxString::Format(_("&New %s"), singular);
}

unsigned KAVOChooser::Choose(bool showNew, const wxString& newTable, bool showFind)
{
    // Without showNew the table given to SetTable stays in place, because Find searches it.
    if (showNew)
        m_table = newTable;
    m_new->SetLabel(NewLabel(m_table));
    m_new->Show(showNew);
    // Find needs columns to list, so it stays hidden until SetTable has supplied some, whatever
    // the caller asks for.
    m_find->Show(showFind && !m_columns.empty());
    Layout();
    // Cleared so that a repeated call can't return the id of an earlier run.
    m_chosen = 0;
    ShowModal();
    return m_chosen;
}

void KAVOChooser::EndWith(unsigned id)
{
    m_chosen = id;
    // Enter in the tree may activate twice (key down and key up); the dialog ends once.
    if (IsModal())
        EndModal(id ? wxID_OK : wxID_CANCEL);
}

void KAVOChooser::OnChoose(wxCommandEvent&)
{
    // With no row selected the dialog rings and stays open, since ending with 0 would look like
    // Cancel to the caller.
    const unsigned id = m_tree->GetSelectedId();
    if (id == 0)
        RingBell();
    else
        EndWith(id);
}

void KAVOChooser::OnFind(wxCommandEvent&)
{
    unsigned id = 0;
    {
        // The inner block destroys the searcher before this dialog ends or takes the focus back.
        KAVOSearcher searcher(m_db, this, wxID_ANY,
                              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        id = searcher.Search(m_table, m_columns, wxString());
    }
    if (id != 0) {
        EndWith(id);
        return;
    }
    // Back from Find, the keys go to the list again, not to the Find button.
    m_tree->SetFocus();
}

void KAVOChooser::OnNew(wxCommandEvent&) { EndWith(m_table.empty() ? 0 : m_db->NewRow(m_table)); }

void KAVOChooser::OnCancel(wxCommandEvent&) { EndWith(0); }

void KAVOChooser::OnActivated(wxTreeEvent& event)
{
    const unsigned id = m_tree->GetSelectedId();
    if (id != 0)
        EndWith(id);
    else
        event.Skip();  // lets a double-click open or close the entry
}

void KAVOChooser::Dump(std::ostream& out) const { out << "Dump : KAVOChooser\n"; }

unsigned ChooseFromQuickPicks(wxWindow* parent, kcDatabase* db, const wxString& quickPickClass,
                              bool offerNew)
{
    KAVOChooser chooser(db, parent, wxID_ANY, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    chooser.LoadClass(quickPickClass);
    return chooser.Choose(offerNew, "", false);
}
