#pragma once
// What a text field bound to one column of one row does with its text, whatever control
// shows it: read the column when it is built, store every change at once, let a change
// another workstation made win, and tell a value the server did not keep (refused) or a
// store that could not reach the database (not stored). The control is the binding's Face:
// it shows texts and states and keeps its own undo.

#include <wx/string.h>

class kcDatabase;

class kcBinding {
public:
    enum class State { kStored, kRefused, kNotStored };

    class Face {
    public:
        virtual ~Face() = default;
        virtual wxString FaceText() const = 0;
        // Shows a value from the database; it is not stored back.
        virtual void ShowFaceText(const wxString& text) = 0;
        // Draws `state` (black or red); `notStoredText` says why when it is kNotStored.
        virtual void ShowFaceState(State state, const wxString& notStoredText) = 0;
        // A value another workstation stored is shown: nothing from before it is put back.
        virtual void ForgetUndo() = 0;
        // A store reached the database over `before`.
        virtual void Replaced(const wxString& before) = 0;
    };

    kcBinding(Face& face, const wxString& table, const wxString& column, kcDatabase* db,
              unsigned rowId);

    // Reads the column and shows it (the field is being built).
    void ShowFirst();
    // Called for every change of the text.
    void Save();
    // Called when the field gains or loses the focus (the caller passes the event on).
    void Focus();
    // Shows the column's stored value again (after another part of the program wrote it).
    void ShowStored();
    // False when the column could not be read for a lost connection (the value read last
    // is kept).
    bool Load();
    // False when the value did not reach the database for a lost connection.
    bool Write(const wxString& expression);

    State GetState() const { return m_state; }
    bool IsInert() const { return m_table.empty() || !m_db; }
    // How many times Save ran (a caller tells by it whether a change was stored).
    unsigned Saves() const { return m_saves; }
    const wxString& GetTable() const { return m_table; }
    const wxString& GetColumn() const { return m_column; }
    unsigned GetRowId() const { return m_id; }
    kcDatabase* GetDatabase() const { return m_db; }
    // What the field says of the text it could not store, from the connection's error.
    static wxString NotStoredText(const wxString& error);

private:
    void ShowState(State state);
    void ShowNotStored();

    Face& m_face;
    wxString m_table;
    wxString m_column;
    kcDatabase* m_db;
    unsigned m_id;
    State m_state = State::kStored;
    wxString m_lastValue;
    wxString m_dbValue;
    unsigned m_saves = 0;
};

// What the program asks of any bound text field, whatever control it is.
class kcBoundControl {
public:
    virtual ~kcBoundControl() = default;
    // Stores the field's text (the owner calls it for each text-changed event).
    virtual void Save() = 0;
    // True while the field shows typed text that could not be stored.
    virtual bool IsNotStored() const = 0;
};
