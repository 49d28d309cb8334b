#include "tools/KAVOBackup.h"

#include "db/programPath.h"
#include "db/kcDatabase.h"
#include "tools/backupCommand.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ostream>

wxBEGIN_EVENT_TABLE(KAVOBackup, wxDialog)
    EVT_BUTTON(KAVOBackup::ID_BROWSE, KAVOBackup::OnBrowse)
    EVT_BUTTON(KAVOBackup::ID_START, KAVOBackup::OnStart)
wxEND_EVENT_TABLE()

KAVOBackup::KAVOBackup(kcDatabase* db, wxWindow* parent, wxConfigBase& store)
    : wxDialog(parent, wxID_ANY, "Backup Manager", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_db(db),
      m_store(store)
{
    if (parent)
        SetFont(parent->GetFont());
}

void KAVOBackup::ShowBackup()
{
    m_reportTables = false;
    m_restore = false;
    Build("Backup To :", "&Start Backup");
    ShowModal();
}

void KAVOBackup::ShowBackupReports()
{
    m_reportTables = true;
    m_restore = false;
    Build("Backup Reports To :", "&Start Backup");
    ShowModal();
}

void KAVOBackup::ShowRestore()
{
    m_restore = true;
    Build("Restore From :", "&Restore");
    ShowModal();
}

void KAVOBackup::Build(const wxString& label, const wxString& action)
{
    if (m_file)
        return;  // the mode is fixed once the dialog is built
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_RIGHT),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_file = new wxTextCtrl(this, ID_FILE, wxString(), wxDefaultPosition,
                            wxSize(FromDIP(320), -1));
    // Only Browse chooses the file.
    m_file->Disable();
    fileRow->Add(m_file, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    fileRow->Add(new wxButton(this, ID_BROWSE, "&Browse..."), 0, wxALL, 5);
    top->Add(fileRow, 0, wxEXPAND | wxALL, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(new wxButton(this, ID_START, action), 0, wxALL, 5);
    buttonRow->Add(new wxButton(this, wxID_OK, "&Done"), 0, wxALL, 5);
    top->Add(buttonRow, 0, wxALIGN_CENTER | wxALL, 5);

    SetEscapeId(wxID_OK);
    SetSizerAndFit(top);
    SetMinSize(GetSize());
    CentreOnParent();
}

void KAVOBackup::OnBrowse(wxCommandEvent&)
{
    wxString path;
    if (m_restore)
        path = wxFileSelector("Choose the file you would like to restore from", wxString(),
                              "backup", "bck", "*.bck", wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    else if (m_reportTables)
        path = wxFileSelector("Choose the file you would like to save your reports to",
                              wxString(), "reports", "bck", "*.bck",
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    else
        path = wxFileSelector("Choose the file you would like to backup to", wxString(),
                              "backup", "bck", "*.bck", wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                              this);
    if (!path.empty())
        m_file->SetValue(path);
}

wxString KAVOBackup::LocateTool(const backup::ToolInfo& tool)
{
    return programPath::Locate(
        m_store, tool.settingsKey,
        [](const wxString& path) { return !path.empty() && wxFileName::FileExists(path); },
        [this, &tool](wxString& path) {
            if (wxMessageBox(tool.locateMessage, "Not Found", wxOK | wxCANCEL, this) != wxOK)
                return false;
            // Programs carry no extension here: every file name is allowed.
            path = wxFileSelector(tool.selectorPrompt, backup::ToolFolder(tool.fileName),
                                  tool.fileName, wxString(), "Executable|*",
                                  wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
            return true;
        });
}

void KAVOBackup::OnStart(wxCommandEvent&)
{
    if (m_restore)
        StartRestore();
    else
        StartBackup();
}

void KAVOBackup::StartBackup()
{
    if (m_db)
        m_db->FlushTables();
    const wxString tool = LocateTool(backup::kMysqldump);
    if (tool.empty())
        return;
    const backup::Outcome outcome =
        backup::Backup(tool, CurrentProfileLogin(), m_file->GetValue(), m_reportTables);
    if (outcome.ok)
        wxMessageBox("Backup Complete", "Backup Status", wxOK, this);
    else
        wxMessageBox(wxString::Format("Backup Failed : %s", outcome.commandText),
                     "Backup Status", wxOK, this);
}

void KAVOBackup::StartRestore()
{
    if (m_db)
        m_db->FlushTables();
    const wxString tool = LocateTool(backup::kMysql);
    if (tool.empty())
        return;
    const backup::Outcome outcome =
        backup::Restore(tool, CurrentProfileLogin(), m_file->GetValue());
    if (outcome.ok) {
        if (m_db)
            m_db->FlushTables();
        wxMessageBox("Restore Complete", "Restore Status", wxOK, this);
    } else {
        wxMessageBox(wxString::Format("Restore Failed : %s", outcome.commandText),
                     "Restore Status", wxOK, this);
    }
}

void KAVOBackup::Dump(std::ostream& out) const { out << "Dump : KAVOBackup\n"; }
