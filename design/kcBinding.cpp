#include "design/kcBinding.h"

#include "db/kcDatabase.h"

#include <wx/intl.h>

kcBinding::kcBinding(Face& face, const wxString& table, const wxString& column, kcDatabase* db,
                     unsigned rowId)
    : m_face(face), m_table(table), m_column(column), m_db(db), m_id(rowId)
{
}

void kcBinding::ShowFirst()
{
    if (m_table.empty())
        return;
    Load();
    m_lastValue = m_dbValue;
    m_face.ShowFaceText(m_dbValue);
}

bool kcBinding::Load()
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

void kcBinding::ShowStored()
{
    if (m_table.empty() || !Load())
        return;
    m_lastValue = m_dbValue;
    m_face.ForgetUndo();
    if (m_face.FaceText() != m_dbValue)
        m_face.ShowFaceText(m_dbValue);
    ShowState(State::kStored);
}

bool kcBinding::Write(const wxString& expression)
{
    // A value the server refuses did reach it: reading it back tells the refusal.
    m_db->SetField(m_table, m_column, m_id, expression);
    if (m_db->IsLost())
        return false;
    m_db->SetField(m_table, "updated", m_id, "now()");
    return true;
}

wxString kcBinding::NotStoredText(const wxString& error)
{
    return wxString::Format(_("Not stored: %s"), error);
}

void kcBinding::ShowState(State state)
{
    m_state = state;
    m_face.ShowFaceState(state, wxString());
}

void kcBinding::ShowNotStored()
{
    m_state = State::kNotStored;
    m_face.ShowFaceState(State::kNotStored, NotStoredText(m_db->GetError()));
}

void kcBinding::Save()
{
    if (IsInert())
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
            m_face.ForgetUndo();
            m_face.ShowFaceText(m_dbValue);
            return;
        }
    }
    wxString text = m_face.FaceText();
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
    m_face.Replaced(before);
    if (m_dbValue == m_lastValue) {
        ShowState(State::kStored);
    } else {
        // The server refused, converted or cut the value; the typed text stays in red.
        ShowState(State::kRefused);
        m_lastValue = m_dbValue;
    }
}

void kcBinding::Focus()
{
    if (m_table.empty())
        return;
    if (m_state == State::kNotStored) {
        // The typed text is not thrown away for the database's older value: storing it is
        // tried again, and it stays in red if that fails too.
        Save();
        return;
    }
    if (Load()) {
        if (m_face.FaceText() != m_dbValue)
            m_face.ShowFaceText(m_dbValue);
        ShowState(State::kStored);
    }
}
