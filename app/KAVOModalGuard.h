#pragma once
// While one of our dialogs runs modally, every other window of the program is disabled, so
// that only the dialog (and what it opens) takes input.
//
// The toolkit's GTK port keeps the other windows out with the dialog's input grab alone, and
// GTK drops that grab for good as soon as the dialog is disabled, even for a moment. A
// progress dialog disables every window while it is up and enables them when it goes: from
// then on the main window took clicks behind the dialog, and a Logout or a Done there pulled
// the connection or the page out from under it. Disabled here as well, the windows behind
// stay disabled whatever the dialog's own work enables again; the dialog's end enables what
// its start disabled, and nothing else, and gives the keyboard focus back to the control
// that had it (GTK drops the focus of a window that is disabled, and Escape went nowhere).

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <iosfwd>
#include <vector>

class wxDialog;

// True while a dialog runs modally (ShowModal has not returned).
bool ModalDialogIsOpen();

class KAVOModalGuard : public wxEvtHandler, public wxModalDialogHook {
public:
    // Registers the guard: from now on every modal dialog disables the windows behind it.
    KAVOModalGuard();
    // Enables what the guard still holds disabled.
    ~KAVOModalGuard() override;
    KAVOModalGuard(const KAVOModalGuard&) = delete;
    KAVOModalGuard& operator=(const KAVOModalGuard&) = delete;

    void Dump(std::ostream& out) const;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    struct Entry {
        wxWeakRef<wxDialog> dialog;
        // The control that had the focus before the dialog came up.
        wxWeakRef<wxWindow> focus;
        bool held = false;
        std::vector<wxWeakRef<wxWindow>> disabled;
    };
    void DisableBehind(wxDialog* dialog);
    static void EnableAgain(Entry& entry);

    // The dialogs entered and not yet left, outermost first.
    std::vector<Entry> m_entries;
};
