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

bool kcItem::Load()
{
    if (!m_db) {
        m_dbValue.clear();
        return true;
    }
    // A read the lost connection could not make is no value: taking it for one would blank
    // the field.
    const wxString value = m_db->GetString(m_table, m_column, m_id);
    if (m_db->IsLost())
        return false;
    m_dbValue = value;
    return true;
}

void kcItem::ShowStored()
{
    if (m_table.empty() || !Load())
        return;
    m_lastValue = m_dbValue;
    m_undo.clear();
    if (GetValue() != m_dbValue)
        ChangeValue(m_dbValue);
    ShowState(State::kStored);
}

bool kcItem::Write(const wxString& expression)
{
    // A value the server refuses did reach it: reading it back tells the refusal.
    m_db->SetField(m_table, m_column, m_id, expression);
    if (m_db->IsLost())
        return false;
    m_db->SetField(m_table, "updated", m_id, "now()");
    return true;
}

wxString kcItem::NotStoredText(const wxString& error)
{
    return wxString::Format(_("Not stored: %s"), error);
}

void kcItem::ShowState(State state)
{
    if (m_state == State::kNotStored && state != State::kNotStored)
        SetToolTip(m_ownToolTip);
    m_state = state;
    SetForegroundColour(wxColour(state == State::kStored ? "BLACK" : "RED"));
    Refresh();
    if (state == State::kStored)
        DiscardEdits();
}

void kcItem::ShowNotStored()
{
    const wxString text = NotStoredText(m_db->GetError());
    if (m_state != State::kNotStored)
        m_ownToolTip = GetToolTipText();
    ShowState(State::kNotStored);
    SetToolTip(text);
    if (kcShell* shell = kcShell::Get())
        shell->ShowStatus(text);
}

void kcItem::Save()
{
    if (m_table.empty() || !m_ready || !m_db)
        return;
    ++m_saves;
    // Whatever cannot reach the database leaves the typed text as it is.
    if (!Load()) {
        ShowNotStored();
        return;
    }
    if (m_dbValue != m_lastValue) {
        if (m_state == State::kNotStored) {
            // A store that failed may or may not have landed; the text in the field is
            // what the user typed since, and it is what goes in now.
            m_lastValue = m_dbValue;
        } else {
            // Another workstation changed the column since we read it: its value wins, and
            // our older values are not to be put back over it.
            m_lastValue = m_dbValue;
            m_undo.clear();
            ChangeValue(m_dbValue);
            SetInsertionPointEnd();  // so that typing on continues the shown text
            return;
        }
    }
    wxString text = GetValue();
    text.Trim(true);
    if (text == m_lastValue) {
        ShowState(State::kStored);
        return;
    }
    const wxString before = m_lastValue;
    wxString expression;
    if (text.empty()) {
        expression = "NULL";
        m_lastValue.clear();
    } else {
        m_lastValue = text;
        expression = m_db->Quote(text);
    }
    if (!Write(expression) || !Load()) {
        m_lastValue = before;
        ShowNotStored();
        return;
    }
    // The write reached the database, kept or not: what it replaced can be put back.
    RememberForUndo(before);
    if (m_dbValue == m_lastValue) {
        ShowState(State::kStored);
    } else {
        // The server refused, converted or cut the value; the typed text stays in red.
        ShowState(State::kRefused);
        m_lastValue = m_dbValue;
    }
}

void kcItem::RememberForUndo(const wxString& replaced)
{
    if (m_undoing)
        return;
    if (m_undo.size() >= kUndoDepth)
        m_undo.erase(m_undo.begin());
    m_undo.push_back(replaced);
}

bool kcItem::CanUndo() const { return !m_table.empty() && !m_undo.empty(); }

void kcItem::Undo()
{
    if (!CanUndo() || m_undoing)
        return;
    const wxString previous = m_undo.back();
    const unsigned saves = m_saves;
    m_undoing = true;
    // SetValue raises the text-changed event, so the owner stores it (and redraws what
    // follows the field) as for a key; an owner that routes nothing gets it stored here.
    SetValue(previous);
    if (m_saves == saves)
        Save();
    m_undoing = false;
    SetInsertionPointEnd();
    // A value that did not reach the database stays to be undone again.
    if (m_state != State::kNotStored && !m_undo.empty())
        m_undo.pop_back();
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
    if (m_state == State::kNotStored) {
        // The typed text is not thrown away for the database's older value: storing it is
        // tried again, and it stays in red if that fails too.
        Save();
        event.Skip();
        return;
    }
    if (Load()) {
        if (GetValue() != m_dbValue)
            ChangeValue(m_dbValue);
        ShowState(State::kStored);
    }
    event.Skip();
}

void kcItem::OnChar(wxKeyEvent& event)
{
    // Ctrl+Z is ours: inside a dialog no Edit menu sees it, and GTK's control does nothing.
    if (event.GetKeyCode() == WXK_CONTROL_Z && event.GetModifiers() == wxMOD_CONTROL) {
        Undo();
        return;
    }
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
