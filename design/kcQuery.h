#pragma once
// A read-only text showing the first column of the rows an SQL statement returns, run
// again whenever the owner calls Run after changing what the statement reads.

#include <wx/textctrl.h>

#include <iosfwd>

class kcDatabase;

class kcQuery : public wxTextCtrl {
public:
    kcQuery(wxWindow* parent, wxWindowID id, const wxString& initialText,
            const wxString& statement, kcDatabase* db, long style = 0);

    virtual void Run();
    const wxString& GetResult() const { return m_result; }

    void Dump(std::ostream& out) const;

private:
    kcDatabase* m_db;
    wxString m_query;
    wxString m_result;
};
