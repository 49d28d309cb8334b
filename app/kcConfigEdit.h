#pragma once
// "Database Settings": edits one saved database profile. Runs modally inside its constructor;
// the effect is in the settings store.

#include <wx/dialog.h>

#include <iosfwd>

class wxConfigBase;
class wxTextCtrl;

class kcConfigEdit : public wxDialog {
public:
    enum { ID_SAVE = 7101, ID_CANCEL };

    kcConfigEdit(unsigned profileNumber, wxWindow* parent, wxConfigBase* store);

    void Dump(std::ostream& out) const;

private:
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    unsigned m_number;
    wxConfigBase* m_store;
    wxTextCtrl* m_title;
    wxTextCtrl* m_host;
    wxTextCtrl* m_port;
    wxTextCtrl* m_database;
    wxTextCtrl* m_user;
    wxTextCtrl* m_pass;
    wxTextCtrl* m_timeout;

    wxDECLARE_EVENT_TABLE();
};
