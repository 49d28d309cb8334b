/*
 * Keeps two kinds of drop-down list in step with a database column. Reload turns the stored value
 * into a selection and OnChoice turns a selection into a stored value, by index in the base class
 * and by item text in the derived one. StoreSendingChoice finds the list behind an event, and the
 * virtual call picks the right form.
 */
#include "design/kcChoice.h"

#include "db/kcDatabase.h"

#include <cstdlib>
#include <ostream>

kcChoice::kcChoice(wxWindow* parent, wxWindowID id, int count, const wxString items[],
                   const wxString& table, const wxString& column, kcDatabase* db, unsigned rowId,
                   long style)
    : wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, count, items, style), m_db(db),
      m_table(table), m_column(column), m_id(rowId)
{
    // Not the virtual Reload: a derived choice's items are appended after construction.
    kcChoice::Reload();
}

void kcChoice::Reload()
{
    if (!m_db)
        return;
    const wxString value = m_db->GetString(m_table, m_column, m_id);
    // An empty value leaves the selection as it is instead of clearing it.
    if (value.empty())
        return;
    // Text that is no number counts as 0 and selects the first entry; with three entries "2"
    // selects the last and "3" selects none.
    const int index = std::atoi(value.utf8_str());
    if (index >= 0 && static_cast<unsigned>(index) < GetCount())
        SetSelection(index);
    else
        SetSelection(wxNOT_FOUND);
}

void kcChoice::OnChoice(wxCommandEvent& event)
{
    const int index = GetSelection();
    if (index >= 0 && m_db)
        m_db->SetField(m_table, m_column, m_id, wxString::Format("%d", index));
    event.Skip();
}

void kcChoice::Dump(std::ostream& out) const { out << "Dump : kcChoice\n"; }

void kcStringChoice::Reload()
{
    if (!m_db)
        return;
    const wxString value = m_db->GetString(m_table, m_column, m_id);
    if (value.empty())
        return;
    const int index = FindString(value, true);
    SetSelection(index);
}

void kcStringChoice::OnChoice(wxCommandEvent& event)
{
    const int index = GetSelection();
    if (index >= 0 && m_db) {
        const wxString text = GetString(index);
        // Quote makes the text an SQL literal; an entry without text writes nothing.
        if (!text.empty())
            m_db->SetField(m_table, m_column, m_id, m_db->Quote(text));
    }
    event.Skip();
}

void StoreSendingChoice(wxCommandEvent& event)
{
    if (auto* choice = dynamic_cast<kcChoice*>(event.GetEventObject()))
        choice->OnChoice(event);
}
