/*
 * Runs a fixed SQL statement, joins the first field of its rows into one text and shows it, once
 * on construction and again at each call of Run.
 */
#include "design/kcQuery.h"

#include "db/kcDatabase.h"
#include "db/loggedQuery.h"

#include <ostream>

kcQuery::kcQuery(wxWindow* parent, wxWindowID id, const wxString& initialText,
                 const wxString& statement, kcDatabase* db, long style)
    : wxTextCtrl(parent, id, initialText, wxDefaultPosition, wxDefaultSize, style), m_db(db),
      m_query(statement)
{
    if (parent) {
        SetBackgroundColour(parent->GetBackgroundColour());
        SetFont(parent->GetFont());
    }
    Run();
}

void kcQuery::Run()
{
    if (!m_db)
        return;
    m_result.clear();
    kcResult result = RunLoggedQuery(*m_db, m_query);
    // Rows up to the first empty one, run together.
    while (result.Next()) {
        // Rows "a", "b", "" and "c" give "ab": the empty row ends the reading.
        const wxString value = result.Field(0);
        if (value.empty())
            break;
        m_result += value;
    }
    ChangeValue(m_result);
    // The parent is laid out again because the new text may need other room.
    if (GetParent())
        GetParent()->Layout();
}

void kcQuery::Dump(std::ostream& out) const { out << "Dump : kcQuery\n"; }
