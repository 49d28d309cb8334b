#pragma once
// "Mail Server Settings": the SMTP server that E-mail outputs go through (group "Mail" of the
// settings store) and the private certificate authority file for servers with certificates of
// their own (TlsCaFile). Runs modally inside its constructor; the effect is in the settings
// store, which is readable by its owner only, like the profile passwords in it.

#include <wx/dialog.h>

#include <iosfwd>

class wxChoice;
class wxConfigBase;
class wxTextCtrl;

class KAVOMailSettings : public wxDialog {
public:
    enum { ID_SAVE = 7201, ID_CANCEL, ID_BROWSE_CA, ID_SECURITY };

    KAVOMailSettings(wxWindow* parent, wxConfigBase* store);

    void Dump(std::ostream& out) const;

private:
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnBrowseCa(wxCommandEvent& event);
    void OnSecurity(wxCommandEvent& event);

    wxConfigBase* m_store;
    wxTextCtrl* m_host;
    wxTextCtrl* m_port;
    wxTextCtrl* m_user;
    wxTextCtrl* m_password;
    wxChoice* m_security;
    wxTextCtrl* m_sender;
    wxTextCtrl* m_caFile;

    wxDECLARE_EVENT_TABLE();
};
