#pragma once
// The "Backup Manager": saves the connected database, or only its report tables, to a file
// with mysqldump, and loads such a file back with mysql.

#include <wx/dialog.h>

#include <iosfwd>

class kcDatabase;
class wxConfigBase;
class wxTextCtrl;
namespace backup {
struct ToolInfo;
}

class KAVOBackup : public wxDialog {
public:
    enum { ID_BROWSE = 7501, ID_START, ID_FILE };

    // Borrows `db`; nothing is shown until one of the Show calls.
    // Tool paths are remembered in `store`.
    KAVOBackup(kcDatabase* db, wxWindow* parent, wxConfigBase& store);

    // Each builds the dialog in its mode and runs it modally until the user closes it.
    void ShowBackup();
    void ShowBackupReports();
    void ShowRestore();

    void Dump(std::ostream& out) const;

private:
    void Build(const wxString& label, const wxString& action);
    void OnBrowse(wxCommandEvent& event);
    // Asks for the file and shows it in the file field; false when none was chosen.
    bool ChooseFile();
    wxString StartFolder() const;
    // A status box; the focus goes back to Done afterwards.
    void ShowStatus(const wxString& text, const wxString& title);
    void OnStart(wxCommandEvent& event);
    void StartBackup();
    void StartRestore();
    // The stored path of the tool, asking the user while it names no file; empty when the
    // user gave up.
    wxString LocateTool(const backup::ToolInfo& tool);

    kcDatabase* m_db;
    wxConfigBase& m_store;
    bool m_reportTables = false;
    bool m_restore = false;
    wxTextCtrl* m_file = nullptr;

    wxDECLARE_EVENT_TABLE();
};
