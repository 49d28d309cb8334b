#include "design/kcQuery.h"

#include "db/kcDatabase.h"

#include <wx/log.h>

#include <ostream>

kcQuery::kcQuery(wxWindow* parent, wxWindowID id, const wxString& initialText,
                 const wxString& statement, kcDatabase* db, long style)
    : wxTextCtrl(parent, id, initialText, wxDefaultPosition, wxDefaultSize, style),
      m_db(db), m_query(statement)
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
    kcResult result = m_db->RunQuery(m_query);
    if (result) {
        // Rows up to the first empty one, run together.
        while (result.Next()) {
            const wxString value = result.Field(0);
            if (value.empty())
                break;
            m_result += value;
        }
    } else if (m_db->HasError()) {
        wxLogMessage("%s", m_db->GetError());
    }
    ChangeValue(m_result);
    if (GetParent())
        GetParent()->Layout();
}

void kcQuery::Dump(std::ostream& out) const { out << "Dump : kcQuery\n"; }
