#include "app/KAVOModalGuard.h"

#include <wx/dialog.h>
#include <wx/progdlg.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <ostream>

bool ModalDialogIsOpen()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(w, wxDialog); dialog && dialog->IsModal())
            return true;
    return false;
}

KAVOModalGuard::KAVOModalGuard() { Register(); }

KAVOModalGuard::~KAVOModalGuard()
{
    Unregister();
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
        EnableAgain(*entry);
}

int KAVOModalGuard::Enter(wxDialog* dialog)
{
    Entry entry;
    entry.dialog = dialog;
    entry.focus = wxWindow::FindFocus();
    m_entries.push_back(std::move(entry));
    // Once the dialog's own loop runs. A hook registered before this one (a test's) may still
    // answer the dialog without showing it, and then no Exit follows; a dialog that is not
    // running by then never was.
    wxWeakRef<wxDialog> ref(dialog);
    CallAfter([this, ref] { DisableBehind(ref.get()); });
    return wxID_NONE;
}

void KAVOModalGuard::DisableBehind(wxDialog* dialog)
{
    auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                              [dialog](const Entry& e) { return e.dialog.get() == dialog; });
    if (!dialog || entry == m_entries.end() || entry->held)
        return;
    if (!dialog->IsModal()) {
        m_entries.erase(entry);
        return;
    }
    entry->held = true;
    for (wxWindow* w : wxTopLevelWindows) {
        // The dialog itself, dialogs it opened meanwhile, and a progress it shows stay usable.
        const bool above = std::any_of(entry, m_entries.end(),
                                       [w](const Entry& e) { return e.dialog.get() == w; });
        if (above || wxDynamicCast(w, wxGenericProgressDialog) || !w->IsShown() ||
            !w->IsEnabled())
            continue;
        w->Disable();
        entry->disabled.emplace_back(w);
    }
}

void KAVOModalGuard::Exit(wxDialog* dialog)
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (entry->dialog.get() == dialog) {
            EnableAgain(*entry);
            wxWindow* focus = entry->focus.get();
            m_entries.erase(std::next(entry).base());
            // The dialog may have taken the focus before it was shown; then the dialog it
            // came over takes it back, on the control it remembers.
            if (!focus || wxGetTopLevelParent(focus) == dialog)
                focus = wxDynamicCast(wxGetTopLevelParent(dialog->GetParent()), wxDialog);
            if (focus && !focus->IsBeingDeleted() && focus->IsShownOnScreen() &&
                focus->IsEnabled())
                focus->SetFocus();
            break;
        }
    }
    // Dialogs that have gone without an Exit of their own give back what they held.
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (entry->dialog) {
            ++entry;
            continue;
        }
        EnableAgain(*entry);
        entry = m_entries.erase(entry);
    }
}

void KAVOModalGuard::EnableAgain(Entry& entry)
{
    for (wxWeakRef<wxWindow>& w : entry.disabled)
        if (w)
            w->Enable();
    entry.disabled.clear();
}

void KAVOModalGuard::Dump(std::ostream& out) const { out << "Dump : KAVOModalGuard\n"; }
