/*
 * Runs a modal dialog that hands one chosen file to an external database tool, either to write a
 * dump or to load one. Each Show call sets the mode flags, builds the controls and enters the
 * modal loop; Browse and Start read the flags when clicked. Start makes sure a file is named,
 * locates the tool, runs it with the current profile's login and reports the outcome. The chosen
 * path is held only in the file field, so the later steps read it from there. The database pointer
 * may be null and is tested before use.
 */
#include "tools/KAVOBackup.h"

#include "db/kcDatabase.h"
#include "db/programPath.h"
#include "db/settings.h"
#include "tools/backupCommand.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ostream>

// Done has no entry because its id is wxID_OK, which wxDialog handles itself by closing the
// dialog.
wxBEGIN_EVENT_TABLE(KAVOBackup, wxDialog)
    EVT_BUTTON(KAVOBackup::ID_BROWSE, KAVOBackup::OnBrowse)
    EVT_BUTTON(KAVOBackup::ID_START, KAVOBackup::OnStart)
wxEND_EVENT_TABLE()

KAVOBackup::KAVOBackup(kcDatabase* db, wxWindow* parent, wxConfigBase& store)
    : wxDialog(parent, wxID_ANY, _("Backup Manager"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_db(db), m_store(store)
{
    if (parent)
        SetFont(parent->GetFont());
}

void KAVOBackup::ShowBackup()
{
    // Both flags must be set before ShowModal, which returns only after the dialog closes; the
    // handlers read them while it runs.
    m_reportTables = false;
    m_restore = false;
    Build(_("Backup To :"), _("&Start Backup"));
    ShowModal();
}

void KAVOBackup::ShowBackupReports()
{
    m_reportTables = true;
    m_restore = false;
    Build(_("Backup Reports To :"), _("&Start Backup"));
    ShowModal();
}

void KAVOBackup::ShowRestore()
{
    // m_reportTables is left alone: ChooseFile and OnStart test m_restore first, and the restore
    // path never reads the other flag.
    m_restore = true;
    Build(_("Restore From :"), _("&Restore"));
    ShowModal();
}

void KAVOBackup::Build(const wxString& label, const wxString& action)
{
    // m_file doubles as the mark of a built dialog; without this test a second Show call would add
    // a second set of controls.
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
    fileRow->Add(new wxButton(this, ID_BROWSE, _("&Browse...")), 0, wxALL, 5);
    top->Add(fileRow, 0, wxEXPAND | wxALL, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(new wxButton(this, ID_START, action), 0, wxALL, 5);
    buttonRow->Add(new wxButton(this, wxID_OK, _("&Done")), 0, wxALL, 5);
    top->Add(buttonRow, 0, wxALIGN_CENTER | wxALL, 5);

    // Escape and the title bar's close box act as a click on Done, since there is no Cancel button
    // to map them to.
    SetEscapeId(wxID_OK);
    SetSizerAndFit(top);
    // The fitted size becomes the minimum, so dragging the border can't shrink the dialog until
    // controls are cut off.
    SetMinSize(GetSize());
    CentreOnParent();
}

void KAVOBackup::OnBrowse(wxCommandEvent&) { ChooseFile(); }

bool KAVOBackup::ChooseFile()
{
    wxString path;
    if (m_restore) {
        // Restoring needs a file that exists, so the selector enforces it; the name is then used
        // exactly as picked, with no extension added.
        path = wxFileSelector(_("Choose the file you would like to restore from"), StartFolder(),
                              "backup", backup::kBackupExtension,
                              wxGetTranslation(backup::kRestoreWildcard),
                              wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    } else {
        path = wxFileSelector(m_reportTables
                                  ? _("Choose the file you would like to save your reports to")
                                  : _("Choose the file you would like to backup to"),
                              StartFolder(), m_reportTables ? "reports" : "backup",
                              backup::kBackupExtension, backup::kBackupWildcard,
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
        // The selector asked about the name as typed; the name with the extension is
        // another file, which may exist too.
        const wxString named = backup::WithBackupExtension(path);
        // When adding the extension changed nothing, the selector's own prompt has covered the
        // name. Otherwise a second question is needed, but only if the extended name exists. Any
        // answer but Yes leaves the file field as it was, and an OnStart that was waiting for a
        // file stops too.
        if (named != path && wxFileName::FileExists(named) &&
            wxMessageBox(wxString::Format(_("%s already exists.\nDo you want to replace it?"),
                                          named),
                         _("Backup Manager"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                         this) != wxYES)
            return false;
        path = named;
    }
    // An empty path means the selector was cancelled; returning before SetValue keeps the earlier
    // choice.
    if (path.empty())
        return false;
    settings::RememberFolder(path);
    m_file->SetValue(path);
    return true;
}

wxString KAVOBackup::StartFolder() const
{
    // The folder of the file already named, else the last one used.
    const wxString named = wxFileName(m_file->GetValue()).GetPath();
    // An empty field yields an empty folder, and a folder may have been removed since it was
    // chosen; both cases fall through to the remembered one.
    if (!named.empty() && wxFileName::DirExists(named))
        return named;
    return settings::StartFolder();
}

void KAVOBackup::ShowStatus(const wxString& text, const wxString& title)
{
    wxMessageBox(text, title, wxOK, this);
    // The box took the focus with it; without a focused control Escape reaches nothing.
    if (wxWindow* done = FindWindow(wxID_OK))
        done->SetFocus();
}

wxString KAVOBackup::LocateTool(const backup::ToolInfo& tool)
{
    return programPath::Locate(
        m_store, tool.settingsKey,
        [](const wxString& path) { return !path.empty() && wxFileName::FileExists(path); },
        [this, &tool](wxString& path) {
            // The callback returns false only when the user cancels this message. If the file
            // selector is cancelled instead, it returns true with an empty path, which the check
            // above rejects.
            if (wxMessageBox(wxGetTranslation(tool.locateMessage), _("Not Found"),
                             wxOK | wxCANCEL, this) != wxOK)
                return false;
            // Programs carry no extension here: every file name is allowed.
            path = wxFileSelector(wxGetTranslation(tool.selectorPrompt),
                                  backup::ToolFolder(tool.fileName), tool.fileName, wxString(),
                                  _("Executable|*"), wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
            return true;
        });
}

void KAVOBackup::OnStart(wxCommandEvent&)
{
    // Without a file the tools would be run on an empty name and fail without saying why.
    if (m_file->GetValue().empty() && !ChooseFile())
        return;
    if (m_restore)
        StartRestore();
    else
        StartBackup();
}

void KAVOBackup::StartBackup()
{
    // Has to come before the tool runs: mysqldump reads the database through a connection of its
    // own, not through m_db.
    if (m_db)
        m_db->FlushTables();
    const wxString tool = LocateTool(backup::kMysqldump);
    if (tool.empty())
        return;
    const backup::Outcome outcome = backup::Backup(tool, CurrentProfileLogin(),
                                                   m_file->GetValue(), m_reportTables);
    if (outcome.ok)
        ShowStatus(_("Backup Complete"), _("Backup Status"));
    else
        ShowStatus(wxString::Format(_("Backup Failed : %s"), outcome.commandText),
                   _("Backup Status"));
}

void KAVOBackup::StartRestore()
{
    // Asked before anything is flushed or located, so declining changes nothing. The database name
    // comes from the same profile login that the restore below uses, so the question names the
    // real target.
    const wxString question = wxString::Format(
        _("Restore the database \"%s\" from %s?\nEvery table in the file replaces the table of "
          "that name in the database: changes made since the backup are lost."),
        CurrentProfileLogin().database, m_file->GetValue());
    if (wxMessageBox(question, _("Restore"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) !=
        wxYES)
        return;
    if (m_db)
        m_db->FlushTables();
    const wxString tool = LocateTool(backup::kMysql);
    if (tool.empty())
        return;
    const backup::Outcome outcome = backup::Restore(tool, CurrentProfileLogin(),
                                                    m_file->GetValue());
    if (outcome.ok) {
        // The tool replaced tables from outside this connection, so they are flushed once more
        // before the user carries on.
        if (m_db)
            m_db->FlushTables();
        ShowStatus(_("Restore Complete"), _("Restore Status"));
    } else {
        ShowStatus(wxString::Format(_("Restore Failed : %s"), outcome.commandText),
                   _("Restore Status"));
    }
}

void KAVOBackup::Dump(std::ostream& out) const { out << "Dump : KAVOBackup\n"; }
