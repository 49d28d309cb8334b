/*
 * Connects a plain text control to its binding and gives it undo and keyboard movement. A typed
 * change travels from the owner's text event through Save to the binding, which answers through
 * the Face methods here with the text, the colour and the value to remember for undo. Focus
 * changes run the binding too, so that the field catches up with the database. The search for the
 * next control to focus stands outside the class because other fields use it as well.
 */
#include "design/kcItem.h"

#include "db/kcShell.h"
#include "db/kcDatabase.h"

#include <wx/toplevel.h>

#include <algorithm>
#include <ostream>
#include <vector>

// The binding gets *this before the object is complete, which works because its constructor only
// keeps the reference. A multi-line field loses wxTE_PROCESS_ENTER on the control, while m_style
// keeps the style as it was passed.
kcItem::kcItem(wxWindow* parent, wxWindowID id, const wxString& table, const wxString& column,
               kcDatabase* db, unsigned rowId, const wxValidator& validator, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 (style & wxTE_MULTILINE) ? (style & ~wxTE_PROCESS_ENTER) : style, validator),
      m_style(style), m_binding(*this, table, column, db, rowId)
{
    SetName(wxString::Format("%u", rowId));
    // Runs while m_ready is still false, so the first text does not move the caret.
    m_binding.ShowFirst();
    Bind(wxEVT_SET_FOCUS, &kcItem::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &kcItem::OnFocus, this);
    Bind(wxEVT_CHAR, &kcItem::OnChar, this);
    m_ready = true;
}

bool kcItem::Load() { return m_binding.Load(); }

void kcItem::ShowStored() { m_binding.ShowStored(); }

bool kcItem::Write(const wxString& expression) { return m_binding.Write(expression); }

void kcItem::ShowFaceText(const wxString& text)
{
    // ChangeValue raises no text-changed event, unlike SetValue, so a value that came from the
    // database is not sent back to it.
    ChangeValue(text);
    if (m_ready)
        SetInsertionPointEnd();  // so that typing on continues the shown text
}

void kcFieldNotice::Show(wxWindow* field, kcBinding::State state, const wxString& notStoredText)
{
    if (state != kcBinding::State::kNotStored) {
        if (m_telling)
            field->SetToolTip(m_ownToolTip);
        m_telling = false;
        return;
    }
    // Only the first of several failures in a row saves the owner's tooltip; a later one would
    // save our own message in its place.
    if (!m_telling)
        m_ownToolTip = field->GetToolTipText();
    m_telling = true;
    field->SetToolTip(notStoredText);
    if (kcShell* shell = kcShell::Get())
        shell->ShowStatus(notStoredText);
}

void kcItem::ShowFaceState(kcBinding::State state, const wxString& notStoredText)
{
    SetForegroundColour(wxColour(state == kcBinding::State::kStored ? "BLACK" : "RED"));
    Refresh();
    if (state == kcBinding::State::kStored)
        DiscardEdits();
    m_notice.Show(this, state, notStoredText);
}

void kcItem::Save()
{
    if (m_ready)
        m_binding.Save();
}

void kcItem::Replaced(const wxString& before)
{
    // The value an undo replaces is not recorded; otherwise the next undo would bring it back and
    // the two would alternate.
    if (m_undoing)
        return;
    if (m_undo.size() >= kUndoDepth)
        m_undo.erase(m_undo.begin());
    m_undo.push_back(before);
}

bool kcItem::CanUndo() const { return !m_binding.GetTable().empty() && !m_undo.empty(); }

void kcItem::Undo()
{
    if (!CanUndo() || m_undoing)
        return;
    // A copy, because storing it can make the binding call ForgetUndo, which empties m_undo. The
    // check before pop_back below is there for the same case.
    const wxString previous = m_undo.back();
    const unsigned saves = m_binding.Saves();
    m_undoing = true;
    // SetValue raises the text-changed event, so the owner stores it (and redraws what
    // follows the field) as for a key; an owner that routes nothing gets it stored here.
    SetValue(previous);
    if (m_binding.Saves() == saves)
        Save();
    m_undoing = false;
    SetInsertionPointEnd();
    // A value that did not reach the database stays to be undone again.
    if (!IsNotStored() && !m_undo.empty())
        m_undo.pop_back();
}

void kcItem::OnFocus(wxFocusEvent& event)
{
    const kcShell* shell = kcShell::Get();
    // While the parent is hidden or the program is closing, a focus change must not start a read
    // or a store.
    if ((GetParent() && !GetParent()->IsShown()) || (shell && shell->IsClosing()))
        return;
    m_binding.Focus();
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
        // Return moves on only when the field was made with no style, or with wxTE_PROCESS_ENTER
        // alone. Another bit, such as wxTE_MULTILINE, leaves the key to the control.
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
// Goes depth first and takes only windows without children, so a panel adds its controls in its
// own place and not itself. A hidden or disabled window drops out with everything in it.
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
    // Adding n - 1 steps back without a negative remainder: with n = 3 and i = 0, (0 + 2) % 3 is
    // 2, the last control.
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
    // A cast across to the interface, so the same handler serves a kcItem and a kcSqlItem.
    if (auto* item = dynamic_cast<kcBoundControl*>(event.GetEventObject()))
        item->Save();
}
