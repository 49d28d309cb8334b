/*
 * Lets the user edit the mail server record and the path of a private CA file, both kept in the
 * configuration store. The constructor fills the controls from the store and then runs the dialog
 * itself, so the handlers work while construction is still going on. Save checks the port, writes
 * both parts and ends the dialog; Cancel ends it without writing. A refused port or a failed write
 * leaves the dialog open with the entries as typed.
 */
#include "app/KAVOMailSettings.h"

#include "app/settingsForm.h"

#include "db/settings.h"
#include "delivery/krCurl.h"
#include "delivery/krMail.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ostream>

wxBEGIN_EVENT_TABLE(KAVOMailSettings, wxDialog)
    EVT_BUTTON(KAVOMailSettings::ID_SAVE, KAVOMailSettings::OnSave)
    EVT_BUTTON(KAVOMailSettings::ID_CANCEL, KAVOMailSettings::OnCancel)
    EVT_BUTTON(KAVOMailSettings::ID_BROWSE_CA, KAVOMailSettings::OnBrowseCa)
    EVT_CHOICE(KAVOMailSettings::ID_SECURITY, KAVOMailSettings::OnSecurity)
wxEND_EVENT_TABLE()

namespace {
// The entries of the Security choice and their usual ports, in the order of
// krMailServer::Security.
const char* const kSecurity[] = {"STARTTLS", "TLS"};
// Text, not numbers, because OnSecurity compares them with the port field and puts them into it.
// OnSave has the same two numbers for an empty field, so a change has to be made in both places.
const char* const kUsualPort[] = {"587", "465"};
}  // namespace

// The store pointer is dereferenced here and again on Save, so it must not be null and has to stay
// valid until the dialog has ended.
KAVOMailSettings::KAVOMailSettings(wxWindow* parent, wxConfigBase* store)
    : wxDialog(parent, wxID_ANY, _("Mail Server Settings")), m_store(store)
{
    const krMailServer s = ReadMailServer(*m_store);

    SettingsForm form(this, 260);
    m_host = form.AddField(_("Server"), "Host", s.host);
    m_port = form.AddField(_("Port"), "Port", wxString::Format("%u", s.port));
    m_user = form.AddField(_("Username"), "User", s.user);
    m_password = form.AddField(_("Password"), "Password", s.password, wxTE_PASSWORD);

    form.AddLabel(_("Security"));
    m_security = new wxChoice(this, ID_SECURITY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                              wxDefaultValidator, "Security");
    // Appending in array order makes the selection index the index into kSecurity and kUsualPort,
    // which OnSave and OnSecurity count on.
    for (const char* entry : kSecurity)
        m_security->Append(entry);
    m_security->SetSelection(s.security == krMailServer::Security::kTls ? 1 : 0);
    m_security->SetToolTip(
        _("STARTTLS: a plain connection that turns encrypted (port 587); "
          "TLS: encrypted from the start (port 465)"));
    form.Grid()->Add(m_security, 0, wxEXPAND);

    m_sender = form.AddField(_("Sender address"), "Sender", s.sender);

    form.AddLabel(_("Private CA file"));
    auto* caRow = new wxBoxSizer(wxHORIZONTAL);
    m_caFile = new wxTextCtrl(this, wxID_ANY, settings::ReadRoot(*m_store, kTlsCaFileKey),
                              wxDefaultPosition, wxSize(200, -1), 0, wxDefaultValidator,
                              kTlsCaFileKey);
    m_caFile->SetToolTip(
        _("Certificates (PEM) trusted besides the system's, for servers with "
          "certificates of their own; empty for the system's only"));
    caRow->Add(m_caFile, 1, wxEXPAND);
    caRow->Add(new wxButton(this, ID_BROWSE_CA, _("&Browse...")), 0, wxLEFT, 5);
    form.Grid()->Add(caRow, 1, wxEXPAND);

    form.Finish(ID_SAVE, ID_CANCEL);
    m_host->SetFocus();
    // Has to come last: the handlers reach for the member controls, and those must exist before
    // the dialog's event loop starts.
    ShowModal();
}

void KAVOMailSettings::OnSave(wxCommandEvent&)
{
    krMailServer s;
    s.host = m_host->GetValue().Strip(wxString::both);
    // User name and password are taken exactly as typed, since a blank may belong to them; the
    // other text fields lose their surrounding blanks.
    s.user = m_user->GetValue();
    s.password = m_password->GetValue();
    s.security = m_security->GetSelection() == 1 ? krMailServer::Security::kTls
                                                 : krMailServer::Security::kStartTls;
    s.sender = m_sender->GetValue().Strip(wxString::both);
    const wxString portText = m_port->GetValue().Strip(wxString::both);
    unsigned long port = 0;
    // An empty port means the usual one for the chosen security. Otherwise text such as "abc", 0
    // and 65536 are refused, which also makes the narrowing to unsigned short below lossless.
    if (portText.empty()) {
        port = s.security == krMailServer::Security::kTls ? 465 : 587;
    } else if (!portText.ToULong(&port) || port < 1 || port > 65535) {
        wxMessageBox(_("The port must be a number from 1 to 65535."), _("Mail Server Settings"),
                     wxOK | wxICON_ERROR, this);
        m_port->SetFocus();
        return;
    }
    s.port = static_cast<unsigned short>(port);
    // Write resolves a relative key against the store's current path, so the path goes to the root
    // first, where the constructor reads the CA file from.
    m_store->SetPath("/");
    // The result is only kept here, so WriteMailServer still runs after a failure; either failure
    // is then reported together.
    const bool caWritten = m_store->Write(kTlsCaFileKey,
                                          m_caFile->GetValue().Strip(wxString::both));
    // WriteMailServer flushes the store, the CA file with it.
    if (!WriteMailServer(*m_store, s) || !caWritten) {
        wxMessageBox(_("The settings could not be written."), _("Mail Server Settings"),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    EndDialog(wxID_OK);
}

void KAVOMailSettings::OnCancel(wxCommandEvent&) { EndDialog(wxID_CANCEL); }

void KAVOMailSettings::OnSecurity(wxCommandEvent&)
{
    // The usual port goes with the security; a port of the user's own stays.
    const int chosen = m_security->GetSelection() == 1 ? 1 : 0;
    // Going from STARTTLS to TLS makes chosen 1, so a field holding "587" matches kUsualPort[0]
    // and becomes "465", while "2525" is left alone.
    if (m_port->GetValue() == kUsualPort[1 - chosen])
        m_port->SetValue(kUsualPort[chosen]);
}

void KAVOMailSettings::OnBrowseCa(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Certificate authority file"), settings::StartFolder(),
                        wxString(), _("Certificates (*.pem;*.crt)|*.pem;*.crt|All files|*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // A picked path only fills the field and reaches the store on Save; leaving the file dialog
    // keeps the old text.
    if (dialog.ShowModal() == wxID_OK)
        m_caFile->SetValue(dialog.GetPath());
}

void KAVOMailSettings::Dump(std::ostream& out) const { out << "Dump : KAVOMailSettings\n"; }
