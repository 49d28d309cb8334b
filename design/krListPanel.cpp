/*
 * Builds a titled list with its buttons and keeps it in step with rows of the database. A derived
 * panel supplies the statements; FillList runs the list statement and stores each row's id at the
 * same index as its line, which is how a selection becomes an id. Button clicks arrive in OnButton
 * and go to the virtual handlers. Deleting and moving change the database first and then refill,
 * so the list shows what is stored, and each refill ends in OnSelect, which sets the buttons for
 * the new selection.
 */
#include "design/krListPanel.h"

#include "db/kcDatabase.h"
#include "report/schema.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <ostream>

krListPanel::krListPanel(wxWindow* parent, kcDatabase* db, unsigned reportId, const Setup& setup)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_db(db), m_reportId(reportId), m_setup(setup)
{
    if (parent) {
        SetFont(parent->GetFont());
        SetBackgroundColour(parent->GetBackgroundColour());
    }
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, setup.title), 0, wxALIGN_CENTER | wxALL,
             setup.titleBorder);
    box->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);

    auto addButton = [this, &setup](wxSizer* row, int id, const wxString& label) {
        auto* button = new wxButton(this, id, label);
        m_buttons.push_back(button);
        row->Add(button, 0, wxALIGN_CENTER | wxALL, setup.buttonBorder);
    };
    // The Up id alone decides whether both buttons exist, here and in UpdateButtons, so a panel
    // sets both ids or neither.
    if (setup.upId != wxID_NONE) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        addButton(row, setup.upId, _("Up"));
        addButton(row, setup.downId, _("Down"));
        box->Add(row, 0, wxALIGN_CENTER);
    }
    m_list = new wxListBox(this, setup.listId, wxDefaultPosition, wxSize(-1, 80), 0, nullptr,
                           wxLB_SINGLE);
    // A run's progress disables the windows behind it, and GTK draws a disabled list in pale
    // grey that cannot be read. Colours of our own are kept in every state, so the lines stay
    // as they were; the list still takes no input.
    m_list->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
    m_list->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    box->Add(m_list, 1, wxEXPAND | wxALL, setup.listBorder);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (setup.leadId != wxID_NONE)
        addButton(row, setup.leadId, setup.leadLabel);
    addButton(row, setup.newId, setup.newLabel);
    addButton(row, setup.editId, setup.editLabel);
    addButton(row, setup.deleteId, setup.deleteLabel);
    box->Add(row, 0, wxALIGN_CENTER | wxALL, setup.rowBorder);
    SetSizer(box);

    // Button clicks are command events, which travel from the button to its parent, so this one
    // binding serves every button in the panel.
    Bind(wxEVT_BUTTON, &krListPanel::OnButton, this);
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSelect(); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnEdit(); });
}

wxButton* krListPanel::GetButton(int id) const
{
    for (wxButton* b : m_buttons)
        if (b->GetId() == id)
            return b;
    return nullptr;
}

void krListPanel::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == m_setup.newId)
        OnNew();
    else if (id == m_setup.editId)
        OnEdit();
    else if (id == m_setup.deleteId)
        OnDelete();
    else if (id == m_setup.upId && id != wxID_NONE)
        OnUp();
    else if (id == m_setup.downId && id != wxID_NONE)
        OnDown();
    else if (id == m_setup.leadId && id != wxID_NONE)
        OnLead();
    else
        event.Skip();
}

int krListPanel::GetSelection() const { return m_list->GetSelection(); }

unsigned krListPanel::GetSelectedId() const
{
    const int s = GetSelection();
    // With no selection the index is -1, and the answer is 0. Callers take 0 as "no row", so a row
    // whose id is 0 could not be edited through it.
    return (s >= 0 && static_cast<size_t>(s) < m_ids.size()) ? static_cast<unsigned>(m_ids[s])
                                                             : 0u;
}

// Setting the selection from code sends no list event, so OnSelect does not run here and callers
// that need the buttons updated call it themselves. A line out of range leaves the selection
// alone.
void krListPanel::Select(int line)
{
    if (line >= 0 && static_cast<unsigned>(line) < m_list->GetCount())
        m_list->SetSelection(line);
}

void krListPanel::SelectId(unsigned id)
{
    const int line = m_ids.Index(static_cast<int>(id));
    if (line != wxNOT_FOUND)
        Select(line);
    OnSelect();
}

void krListPanel::FillList()
{
    // Taken before Clear, which loses the selection. It is a line number, not a row id: after a
    // change of order the same line may hold another row.
    int selected = GetSelection();
    m_list->Clear();
    m_ids.Clear();
    wxArrayString lines;
    if (kcResult result = m_db->RunQuery(ListStatement())) {
        while (result.Next()) {
            // Id and text are added in pairs, and the list box is not sorted, so index i means the
            // same row in both. A failed query leaves both empty.
            m_ids.Add(std::atoi(result.Field(0).utf8_str()));
            lines.Add(result.Field(1));
        }
    }
    if (!lines.empty())
        m_list->Append(lines);
    const int count = static_cast<int>(m_list->GetCount());
    if (selected >= count)
        selected = count - 1;
    if (selected >= 0)
        m_list->SetSelection(selected);
    OnSelect();
}

void krListPanel::UpdateButtons()
{
    const int n = static_cast<int>(m_list->GetCount());
    const int s = GetSelection();
    const bool onLine = s >= 0 && s <= n - 1;
    auto enable = [this](int id, bool on) {
        if (wxButton* b = GetButton(id))
            b->Enable(on);
    };
    enable(m_setup.newId, true);
    enable(m_setup.editId, onLine);
    enable(m_setup.deleteId, onLine);
    if (m_setup.leadId != wxID_NONE)
        enable(m_setup.leadId, onLine);
    if (m_setup.upId != wxID_NONE) {
        enable(m_setup.upId, s > 0 && s <= n - 1);
        enable(m_setup.downId, s >= 0 && s < n - 1);
    }
}

void krListPanel::OnDelete()
{
    if (wxMessageBox(m_setup.deleteQuestion, _("Confirm Delete"), wxYES_NO, this) != wxYES)
        return;
    const unsigned id = GetSelectedId();
    if (id == 0)
        return;
    // Run in the order the derived panel lists them, which matters when one statement depends on
    // rows another removes.
    for (const wxString& sql : DeleteStatements(id))
        m_db->RunQuery(sql);
    FillList();
    AfterDelete();
}

void krListPanel::Move(int step)
{
    const int s = GetSelection();
    const unsigned id = GetSelectedId();
    if (id == 0 || m_setup.orderTable.empty())
        return;
    const wxString& t = m_setup.orderTable;
    // The row and its neighbour move in opposite directions. Moving up from order 3 makes the row
    // 2, and the row that held 2 becomes 3.
    const char* self = step < 0 ? "-1" : "+1";
    const char* other = step < 0 ? "+1" : "-1";
    m_db->RunQuery(
        wxString::Format("update %s set runorder=runorder%s where id=%u", t, self, id));
    // Read back after the first update, so this is the place the row has just taken, which the
    // second statement uses to find the neighbour. The id test there keeps the moved row itself
    // from being shifted back.
    const wxString runOrder = m_db->GetString(t, "runOrder", id);
    const wxString reportId = m_db->GetString(t, "reportId", id);
    // Quoted, since the texts come from the database; a row without an order moves nobody.
    if (!runOrder.empty() && !reportId.empty())
        m_db->RunQuery(wxString::Format(
            "update %s set runorder=runorder%s where runOrder=%s and reportId=%s and id!=%u", t,
            other, m_db->Quote(runOrder), m_db->Quote(reportId), id));
    FillList();
    // FillList kept the old line number, where the neighbour now stands, so the selection follows
    // the moved row. The buttons were set for the old line and are updated once more.
    Select(s + step);
    OnSelect();
}

void krListPanel::OnUp()
{
    // The top line has nothing above it to change places with; -1, no selection, is stopped here
    // too.
    if (GetSelection() > 0)
        Move(-1);
}

void krListPanel::OnDown()
{
    if (GetSelection() >= 0)
        Move(+1);
}

void krListPanel::TellNotMade(const wxString& what)
{
    // Fetched before the table check uses the same connection, so the message carries the error of
    // the statement that failed.
    const wxString error = m_db->GetError();
    const wxString why =
        ReportTablesExist(*m_db)
            ? error
            : wxString(_("This database has no report tables. Log out and in again, and "
                         "answer Yes when asked to create them."));
    wxMessageBox(wxString::Format("%s\n%s", what, why), m_setup.title, wxOK | wxICON_WARNING,
                 this);
}

void krListPanel::Dump(std::ostream& out) const { out << "Dump : krListPanel\n"; }
