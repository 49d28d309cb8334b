#include "app/kcConfigEdit.h"

#include "db/kcDatabase.h"
#include "db/kcProfile.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ostream>

wxBEGIN_EVENT_TABLE(kcConfigEdit, wxDialog)
    EVT_BUTTON(kcConfigEdit::ID_SAVE, kcConfigEdit::OnSave)
    EVT_BUTTON(kcConfigEdit::ID_CANCEL, kcConfigEdit::OnCancel)
wxEND_EVENT_TABLE()

kcConfigEdit::kcConfigEdit(unsigned profileNumber, wxWindow* parent, wxConfigBase* store)
    : wxDialog(parent, wxID_ANY, _("Database Settings")), m_number(profileNumber), m_store(store)
{
    const kcProfile p = profiles::Read(*m_store, m_number);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    // Each field is named after its key, so that tests and diagnostics can find it.
    auto addField = [&](const wxString& label, const char* key, const wxString& value,
                        long style) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxSize(220, -1),
                                     style, wxDefaultValidator, key);
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    m_title = addField(_("Title"), "Title", p.title, 0);
    m_host = addField(_("Server"), "Host", p.host, 0);
    m_port = addField(_("Port"), "Port", p.port, 0);
    m_database = addField(_("Database"), "Database", p.database, 0);
    m_user = addField(_("Username"), "User", p.user, 0);
    m_pass = addField(_("Password"), "Pass", p.pass, wxTE_PASSWORD);
    m_timeout = addField(_("Timeout"), "Timeout", p.timeout, 0);
    m_timeout->SetToolTip(wxString::Format(
        _("Seconds a statement may wait for the server before it fails; 0 for no limit, "
          "empty for %u"),
        kcDatabase::kDefaultTimeoutSeconds));
    auto* save = new wxButton(this, ID_SAVE, _("&Save"));
    grid->Add(save, 0, wxALIGN_LEFT);
    grid->Add(new wxButton(this, ID_CANCEL, _("&Cancel")), 0, wxALIGN_RIGHT);
    // Enter in any field saves, as in every settings dialog of the desktop.
    save->SetDefault();
    SetAffirmativeId(ID_SAVE);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 1, wxEXPAND | wxALL, 10);
    SetSizerAndFit(box);
    SetEscapeId(ID_CANCEL);
    CentreOnParent();
    m_title->SetFocus();
    ShowModal();
}

void kcConfigEdit::OnSave(wxCommandEvent&)
{
    // Refused here, not stored to be ignored at the next connection.
    if (!profiles::IsTimeoutText(m_timeout->GetValue())) {
        wxMessageBox(wxString::Format(_("The timeout must be a number of seconds (0 for no "
                                        "limit), or empty for %u."),
                                      kcDatabase::kDefaultTimeoutSeconds),
                     _("Database Settings"), wxOK | wxICON_ERROR, this);
        m_timeout->SetFocus();
        m_timeout->SelectAll();
        return;
    }
    kcProfile p;
    p.title = m_title->GetValue();
    p.host = m_host->GetValue();
    p.port = m_port->GetValue();
    p.database = m_database->GetValue();
    p.user = m_user->GetValue();
    p.pass = m_pass->GetValue();
    p.timeout = m_timeout->GetValue();
    profiles::Write(*m_store, m_number, p);
    EndDialog(wxID_OK);
}

void kcConfigEdit::OnCancel(wxCommandEvent&) { EndDialog(wxID_CANCEL); }

void kcConfigEdit::Dump(std::ostream& out) const { out << "Dump : kcConfigEdit\n"; }
