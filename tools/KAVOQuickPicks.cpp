/*
 * Edits the stored quick picks: a list of rows on one side, the fields of the current row on the
 * other. Constructing the object is the whole use, because the constructor builds the controls,
 * fills the list and runs the dialog modally. m_current holds the id of the row being edited, and
 * selecting or creating a row sets it before the fields are loaded. Save and Delete act on that
 * id, while Test works from the text in the fields alone.
 */
#include "tools/KAVOQuickPicks.h"

#include "db/kcDatabase.h"
#include "db/loggedQuery.h"
#include "report/tables.h"
#include "tools/KAVOChooser.h"
#include "tools/fetchRows.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ostream>

wxBEGIN_EVENT_TABLE(KAVOQuickPicks, wxDialog)
    EVT_LISTBOX(KAVOQuickPicks::ID_LIST, KAVOQuickPicks::OnSelect)
    EVT_BUTTON(KAVOQuickPicks::ID_NEW, KAVOQuickPicks::OnNew)
    EVT_BUTTON(KAVOQuickPicks::ID_DELETE, KAVOQuickPicks::OnDelete)
    EVT_BUTTON(KAVOQuickPicks::ID_SAVE, KAVOQuickPicks::OnSave)
    EVT_BUTTON(KAVOQuickPicks::ID_TEST, KAVOQuickPicks::OnTest)
wxEND_EVENT_TABLE()

KAVOQuickPicks::KAVOQuickPicks(wxWindow* parent, kcDatabase* db)
    : wxDialog(parent, wxID_ANY, _("Quick Pick Editor"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_db(db)
{
    if (parent)
        SetFont(parent->GetFont());

    auto* left = new wxBoxSizer(wxVERTICAL);
    // The list must stay unsorted: wxLB_SORT would reorder the labels and break their pairing by
    // index with m_ids.
    m_list = new wxListBox(this, ID_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxLB_SINGLE);
    left->Add(m_list, 1, wxEXPAND);
    auto* listButtons = new wxBoxSizer(wxHORIZONTAL);
    listButtons->Add(new wxButton(this, ID_NEW, _("New")), 1, wxALL, 5);
    m_delete = new wxButton(this, ID_DELETE, _("Delete"));
    listButtons->Add(m_delete, 1, wxALL, 5);
    left->Add(listButtons, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    // Adds one labelled text field to the right-hand column and returns it; the order of the calls
    // below is the order on screen.
    auto fieldRow = [&](const wxString& label, wxWindowID id) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        auto* field = new wxTextCtrl(this, id);
        row->Add(field, 1, wxALL, 5);
        right->Add(row, 0, wxEXPAND);
        return field;
    };
    m_class = fieldRow(_("Class"), ID_CLASS);
    m_title = fieldRow(_("Title"), ID_TITLE);
    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    actions->Add(new wxButton(this, ID_TEST, _("Test")), 1, wxALL, 5);
    m_save = new wxButton(this, ID_SAVE, _("Save"));
    actions->Add(m_save, 1, wxALL, 5);
    actions->Add(new wxButton(this, ID_DONE, _("Done")), 1, wxALL, 5);
    right->Add(actions, 0, wxEXPAND);
    right->Add(new wxStaticText(this, wxID_ANY, _("Query")), 0, wxALIGN_CENTER_HORIZONTAL);
    m_query = new wxTextCtrl(this, ID_QUERY, wxString(), wxDefaultPosition, wxSize(360, 200),
                             wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL);
    right->Add(m_query, 1, wxEXPAND);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 1, wxEXPAND | wxALL, 5);
    top->Add(right, 2, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    SetMinSize(GetSize());
    CentreOnParent();

    // The list is filled and the buttons set before ShowModal, which doesn't return until the
    // dialog is closed. Save and Delete start disabled because no row has been picked yet.
    FillList();
    EnableEditing(false);
    ShowModal();
}

void KAVOQuickPicks::FillList()
{
    // List and ids are cleared together, so that a failed query leaves both empty instead of
    // labels paired with stale ids.
    m_list->Clear();
    m_ids.clear();
    // In MySQL concat gives null as soon as one argument is null, so each column is replaced
    // separately. A null class with the title Open shows as "<empty>:Open".
    kcResult result = RunLoggedQuery(
        *m_db, wxString::Format("select id,concat(if(class is null,'<empty>',class),':',"
                                "if(title is null,'<empty>',title)) from %s order by class,title",
                                tables::kQuickPicks));
    if (!result)
        return;
    wxArrayString labels;
    while (m_db->FetchRow(result)) {
        m_ids.push_back(ParseRowId(m_db->GetField(result, 0)));
        labels.Add(m_db->GetField(result, 1));
    }
    m_list->Append(labels);
    // Marks the current row again after a refill: with ids 4, 9, 7 and m_current 9, index 1 is
    // selected. If the row is gone, nothing is. SetSelection sends no list event, so OnSelect
    // doesn't run from here.
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_current != 0 && m_ids[i] == m_current)
            m_list->SetSelection(static_cast<int>(i));
}

void KAVOQuickPicks::LoadFields()
{
    // The values come from the database, not from the list label, which joins class and title and
    // lacks the query. ChangeValue sets them without sending text events.
    m_title->ChangeValue(m_db->GetString(tables::kQuickPicks, "title", m_current));
    m_class->ChangeValue(m_db->GetString(tables::kQuickPicks, "class", m_current));
    m_query->ChangeValue(m_db->GetString(tables::kQuickPicks, "query", m_current));
}

void KAVOQuickPicks::EnableEditing(bool enable)
{
    // A button that loses its use while it has the focus leaves the dialog without one,
    // and the keys (Escape among them) would go nowhere.
    wxWindow* focus = wxWindow::FindFocus();
    // The focus is read before the buttons change, since disabling the focused one may already
    // move it. The list takes over only if Save or Delete had it; otherwise the focus stays where
    // it is.
    const bool losesFocus = !enable && (focus == m_save || focus == m_delete);
    m_save->Enable(enable);
    m_delete->Enable(enable);
    if (losesFocus)
        m_list->SetFocus();
}

void KAVOQuickPicks::OnSelect(wxCommandEvent&)
{
    // The index is checked against m_ids as well, because it is used to look up the row id there.
    const int index = m_list->GetSelection();
    if (index == wxNOT_FOUND || index >= static_cast<int>(m_ids.size()))
        return;
    m_current = m_ids[index];
    LoadFields();
    EnableEditing(true);
}

void KAVOQuickPicks::OnNew(wxCommandEvent&)
{
    // Written in this letter case on purpose: table names resolve without regard to case.
    m_current = m_db->NewRow(tables::kQuickPicks);
    if (m_current != 0) {
        // SetField is given a ready SQL value, so the literal carries its own quotes; OnSave gets
        // the same form for typed text through Quote.
        m_db->SetField(tables::kQuickPicks, "title", m_current, "'New Query'");
        m_db->SetField(tables::kQuickPicks, "class", m_current, "'New'");
    }
    // Refilled after both fields are written, so the new row is listed as "New:New Query" and,
    // being m_current, is selected.
    FillList();
    LoadFields();
    EnableEditing(true);
}

void KAVOQuickPicks::OnDelete(wxCommandEvent&)
{
    if (m_current != 0) {
        // Class and title are read from the database, so the question names the row as stored even
        // if the fields have been edited since.
        const wxString question =
            wxString::Format(_("Delete the quick pick \"%s : %s\"?\nIts query is lost."),
                             m_db->GetString(tables::kQuickPicks, "class", m_current),
                             m_db->GetString(tables::kQuickPicks, "title", m_current));
        if (wxMessageBox(question, _("Delete quick pick"),
                         wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
            return;
        m_db->RunQuery(
            wxString::Format("delete from %s where id=%u", tables::kQuickPicks, m_current));
        // The deleted id no longer matches a row, so the refilled list comes back without a
        // selection.
        FillList();
    }
    EnableEditing(false);
}

void KAVOQuickPicks::OnSave(wxCommandEvent&)
{
    if (m_current == 0)
        return;
    m_db->SetField(tables::kQuickPicks, "title", m_current, m_db->Quote(m_title->GetValue()));
    m_db->SetField(tables::kQuickPicks, "class", m_current, m_db->Quote(m_class->GetValue()));
    m_db->SetField(tables::kQuickPicks, "query", m_current, m_db->Quote(m_query->GetValue()));
}

void KAVOQuickPicks::OnTest(wxCommandEvent&)
{
    // Runs the query as it stands in the fields, saved or not, so it can be tried before Save. New
    // and Find are off and the chosen id is ignored.
    KAVOChooser chooser(m_db, this, wxID_ANY, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    chooser.AddQuery(m_title->GetValue(), m_query->GetValue());
    chooser.Choose(false, wxString(), false);
}

void KAVOQuickPicks::Dump(std::ostream& out) const { out << "Dump : KAVOQuickPicks\n"; }
