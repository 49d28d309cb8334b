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

#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <iosfwd>
#include <vector>

class kcDatabase;

class kcItem : public wxTextCtrl {
public:
    kcItem(wxWindow* parent, wxWindowID id, const wxString& table, const wxString& column,
           kcDatabase* db, unsigned rowId, const wxValidator& validator = wxDefaultValidator,
           long style = 0);

    virtual void Save();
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
    bool IsRefused() const { return m_state == State::kRefused; }
    // True while the field shows typed text that could not be stored (drawn in red).
    bool IsNotStored() const { return m_state == State::kNotStored; }
    // What the field says of the text it could not store, from the connection's error.
    static wxString NotStoredText(const wxString& error);
    const wxString& GetTable() const { return m_table; }
    const wxString& GetColumn() const { return m_column; }

    void Dump(std::ostream& out) const;

private:
    void OnChar(wxKeyEvent& event);
    void MoveFocus(bool forward);
    enum class State { kStored, kRefused, kNotStored };
    void ShowState(State state);
    void ShowNotStored();
    void RememberForUndo(const wxString& replaced);

    bool m_ready = false;
    State m_state = State::kStored;
    // The owner's tooltip, given back once the text is stored.
    wxString m_ownToolTip;
    long m_style;
    wxString m_table;
    wxString m_column;
    wxString m_lastValue;
    wxString m_dbValue;
    // The values that stored changes replaced, oldest first.
    std::vector<wxString> m_undo;
    bool m_undoing = false;
    unsigned m_saves = 0;
    kcDatabase* m_db;
    unsigned m_id;
};

// The control that Tab (forward) or Shift+Tab reaches from `from` inside its window, in
// the order the controls were made; the toolkit's own traversal is native and cannot be
// asked for. Null when there is none.
wxWindow* NextFocusTarget(wxWindow* from, bool forward);

// The shared owner handler: the sending field saves itself.
void SaveSendingItem(wxCommandEvent& event);
