#pragma once
// A text field bound to one column of one row. It reads the column when it is built and
// writes every change at once; before each write it reads the column again, so that a change
// another workstation made wins, and after it reads the value back and shows in red a value
// the server did not keep.
//
// Owner protocol: route the field's text-changed event (by the control id given here) to a
// handler that calls Save() of the event's source.

#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <iosfwd>

class kcDatabase;

class kcItem : public wxTextCtrl {
public:
    kcItem(wxWindow* parent, wxWindowID id, const wxString& table, const wxString& column,
           kcDatabase* db, unsigned rowId, const wxValidator& validator = wxDefaultValidator,
           long style = 0);

    virtual void Save();
    virtual void OnFocus(wxFocusEvent& event);
    virtual void Load();
    virtual void Write(const wxString& expression);
    // Shows the column's stored value again (after another part of the program wrote it).
    void ShowStored();

    // True while the field shows a value the database refused (drawn in red).
    bool IsRefused() const { return m_refused; }
    const wxString& GetTable() const { return m_table; }
    const wxString& GetColumn() const { return m_column; }

    void Dump(std::ostream& out) const;

private:
    void OnChar(wxKeyEvent& event);
    void MoveFocus(bool forward);
    void ShowState(bool refused);

    bool m_ready = false;
    bool m_refused = false;
    long m_style;
    wxString m_table;
    wxString m_column;
    wxString m_lastValue;
    wxString m_dbValue;
    kcDatabase* m_db;
    unsigned m_id;
};

// The control that Tab (forward) or Shift+Tab reaches from `from` inside its window, in
// the order the controls were made; the toolkit's own traversal is native and cannot be
// asked for. Null when there is none.
wxWindow* NextFocusTarget(wxWindow* from, bool forward);

// The shared owner handler: the sending field saves itself.
void SaveSendingItem(wxCommandEvent& event);
