#pragma once
// A text field bound to one column of one row. It reads the column when it is built and
// writes every change at once; before each write it reads the column again, so that a change
// another workstation made wins, and after it reads the value back and shows in red a value
// the server did not keep. A store that could not reach the database (the connection is
// lost) leaves the typed text in the field, in red, and says it was not stored; the next key,
// or leaving the field, stores it once the database answers again.
//
// Owner protocol: route the field's text-changed event (by the control id given here) to a
// handler that calls Save() of the event's source.
//
// GTK's text controls keep no undo of their own, so the field keeps one: the value each
// stored change replaced. Undo (Ctrl+Z in the field, or Edit > Undo) shows the newest of them
// and stores it the way typing does, so a change another workstation made meanwhile still
// wins.

#include "design/kcBinding.h"

#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <iosfwd>
#include <vector>

class kcDatabase;

// The tooltip and status line of a bound field: a text that could not be stored says why in
// the field's tooltip (the owner's own tooltip comes back once it is stored) and on the main
// frame's status line.
class kcFieldNotice {
public:
    void Show(wxWindow* field, kcBinding::State state, const wxString& notStoredText);

private:
    bool m_telling = false;
    wxString m_ownToolTip;
};

class kcItem : public wxTextCtrl, public kcBoundControl, private kcBinding::Face {
public:
    kcItem(wxWindow* parent, wxWindowID id, const wxString& table, const wxString& column,
           kcDatabase* db, unsigned rowId, const wxValidator& validator = wxDefaultValidator,
           long style = 0);

    void Save() override;
    virtual void OnFocus(wxFocusEvent& event);
    // False when the column could not be read for a lost connection (m_dbValue is then
    // left as it was).
    virtual bool Load();
    // False when the value did not reach the database for a lost connection.
    virtual bool Write(const wxString& expression);
    // Shows the column's stored value again (after another part of the program wrote it).
    // Forgets what Undo could put back: it would go over the value shown now.
    void ShowStored();

    void Undo() override;
    bool CanUndo() const override;
    // How many stored changes Undo can take back, newest first.
    static constexpr size_t kUndoDepth = 100;

    // True while the field shows a value the database refused (drawn in red).
    bool IsRefused() const { return m_binding.GetState() == kcBinding::State::kRefused; }
    // True while the field shows typed text that could not be stored (drawn in red).
    bool IsNotStored() const override
    {
        return m_binding.GetState() == kcBinding::State::kNotStored;
    }
    // What the field says of the text it could not store, from the connection's error.
    static wxString NotStoredText(const wxString& error)
    {
        return kcBinding::NotStoredText(error);
    }
    const wxString& GetTable() const { return m_binding.GetTable(); }
    const wxString& GetColumn() const { return m_binding.GetColumn(); }

    void Dump(std::ostream& out) const;

private:
    void OnChar(wxKeyEvent& event);
    void MoveFocus(bool forward);

    wxString FaceText() const override { return GetValue(); }
    void ShowFaceText(const wxString& text) override;
    void ShowFaceState(kcBinding::State state, const wxString& notStoredText) override;
    void ForgetUndo() override { m_undo.clear(); }
    void Replaced(const wxString& before) override;

    bool m_ready = false;
    long m_style;
    kcBinding m_binding;
    kcFieldNotice m_notice;
    // The values that stored changes replaced, oldest first.
    std::vector<wxString> m_undo;
    bool m_undoing = false;
};

// The control that Tab (forward) or Shift+Tab reaches from `from` inside its window, in
// the order the controls were made; the toolkit's own traversal is native and cannot be
// asked for. Null when there is none.
wxWindow* NextFocusTarget(wxWindow* from, bool forward);

// The shared owner handler: the sending field (any bound text field) saves itself.
void SaveSendingItem(wxCommandEvent& event);
