/*
 * A modal form over the text fields of one profile. The constructor loads the profile, builds the
 * fields and then blocks in ShowModal, so the handlers run before it has returned. Save checks the
 * timeout and writes the whole profile under the given number; Cancel leaves the store as it was.
 */
#include "app/kcConfigEdit.h"

#include "app/settingsForm.h"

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
    // For a new profile the chooser passes the number after the last one, so there may be no
    // stored profile to read yet.
    const kcProfile p = profiles::Read(*m_store, m_number);

    SettingsForm form(this, 220);
    m_title = form.AddField(_("Title"), "Title", p.title);
    m_host = form.AddField(_("Server"), "Host", p.host);
    m_port = form.AddField(_("Port"), "Port", p.port);
    m_database = form.AddField(_("Database"), "Database", p.database);
    m_user = form.AddField(_("Username"), "User", p.user);
    m_pass = form.AddField(_("Password"), "Pass", p.pass, wxTE_PASSWORD);
    m_timeout = form.AddField(_("Timeout"), "Timeout", p.timeout);
    m_timeout->SetToolTip(wxString::Format(
        _("Seconds a statement may wait for the server before it fails; 0 for no limit, "
          "empty for %u"),
        kcDatabase::kDefaultTimeoutSeconds));
    form.Finish(ID_SAVE, ID_CANCEL);
    m_title->SetFocus();
    // This has to stay the last step: OnSave reads every field pointer while this call is running.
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
        // The dialog stays open with everything typed still in place, and the refused text is
        // selected so that typing replaces it.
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
    // Ends ShowModal and with it the constructor, which returns control to the chooser.
    EndDialog(wxID_OK);
}

void kcConfigEdit::OnCancel(wxCommandEvent&) { EndDialog(wxID_CANCEL); }

void kcConfigEdit::Dump(std::ostream& out) const { out << "Dump : kcConfigEdit\n"; }
