#include "design/kcItem.h"

#include "db/kcShell.h"
#include "db/kcDatabase.h"

#include <wx/toplevel.h>

#include <algorithm>
#include <ostream>
#include <vector>

kcItem::kcItem(wxWindow* parent, wxWindowID id, const wxString& table, const wxString& column,
               kcDatabase* db, unsigned rowId, const wxValidator& validator, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 (style & wxTE_MULTILINE) ? (style & ~wxTE_PROCESS_ENTER) : style, validator),
      m_style(style), m_table(table), m_column(column), m_db(db), m_id(rowId)
{
    SetName(wxString::Format("%u", rowId));
    if (!m_table.empty()) {
        Load();
        m_lastValue = m_dbValue;
        ChangeValue(m_dbValue);
    }
    Bind(wxEVT_SET_FOCUS, &kcItem::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &kcItem::OnFocus, this);
    Bind(wxEVT_CHAR, &kcItem::OnChar, this);
    m_ready = true;
}

void kcItem::Load()
{
    m_dbValue = m_db ? m_db->GetString(m_table, m_column, m_id) : wxString();
}

void kcItem::ShowStored()
{
    if (m_table.empty())
        return;
    Load();
    m_lastValue = m_dbValue;
    if (GetValue() != m_dbValue)
        ChangeValue(m_dbValue);
    ShowState(false);
}

void kcItem::Write(const wxString& expression)
{
    m_db->SetField(m_table, m_column, m_id, expression);
    m_db->SetField(m_table, "updated", m_id, "now()");
}

void kcItem::ShowState(bool refused)
{
    m_refused = refused;
    SetForegroundColour(wxColour(refused ? "RED" : "BLACK"));
    Refresh();
    if (!refused)
        DiscardEdits();
}

void kcItem::Save()
{
    if (m_table.empty() || !m_ready || !m_db)
        return;
    Load();
    if (m_dbValue != m_lastValue) {
        // Another workstation changed the column since we read it: its value wins.
        m_lastValue = m_dbValue;
        ChangeValue(m_dbValue);
        SetInsertionPointEnd();  // so that typing on continues the shown text
        return;
    }
    wxString text = GetValue();
    text.Trim(true);
    if (text == m_lastValue) {
        ShowState(false);
        return;
    }
    wxString expression;
    if (text.empty()) {
        expression = "NULL";
        m_lastValue.clear();
    } else {
        m_lastValue = text;
        expression = m_db->Quote(text);
    }
    Write(expression);
    Load();
    if (m_dbValue == m_lastValue) {
        ShowState(false);
    } else {
        // The server refused, converted or cut the value; the typed text stays in red.
        ShowState(true);
        m_lastValue = m_dbValue;
    }
}

void kcItem::OnFocus(wxFocusEvent& event)
{
    const kcShell* shell = kcShell::Get();
    if ((GetParent() && !GetParent()->IsShown()) || (shell && shell->IsClosing()))
        return;
    if (m_table.empty()) {
        event.Skip();
        return;
    }
    Load();
    if (GetValue() != m_dbValue)
        ChangeValue(m_dbValue);
    ShowState(false);
    event.Skip();
}

void kcItem::OnChar(wxKeyEvent& event)
{
    if (event.AltDown() || event.ControlDown()) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (m_style & ~static_cast<long>(wxTE_PROCESS_ENTER)) {
            event.Skip();
            return;
        }
        MoveFocus(true);
        return;
    case WXK_DOWN:
        MoveFocus(true);
        return;
    case WXK_UP:
        MoveFocus(false);
        return;
    default:
        event.Skip();
    }
}

namespace {
void CollectFocusable(wxWindow* window, std::vector<wxWindow*>& out)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled())
            continue;
        if (child->GetChildren().empty()) {
            if (child->AcceptsFocusFromKeyboard())
                out.push_back(child);
        } else {
            CollectFocusable(child, out);
        }
    }
}
}  // namespace

wxWindow* NextFocusTarget(wxWindow* from, bool forward)
{
    wxWindow* top = wxGetTopLevelParent(from);
    if (!top)
        return nullptr;
    std::vector<wxWindow*> order;
    CollectFocusable(top, order);
    const auto at = std::find(order.begin(), order.end(), from);
    if (at == order.end() || order.size() < 2)
        return nullptr;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t i = at - order.begin();
    return order[static_cast<size_t>((i + (forward ? 1 : n - 1)) % n)];
}

void kcItem::MoveFocus(bool forward)
{
    if (wxWindow* target = NextFocusTarget(this, forward))
        target->SetFocus();
}

void kcItem::Dump(std::ostream& out) const { out << "Dump : kcItem\n"; }

void SaveSendingItem(wxCommandEvent& event)
{
    if (auto* item = dynamic_cast<kcItem*>(event.GetEventObject()))
        item->Save();
}
