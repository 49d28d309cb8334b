#pragma once
// The reports page: "Stored Reports" (report id -1) with the tool buttons, or one report's
// designer page with its panels, the preview and the output buttons. Every button of the
// page goes to one action handler.

#include "app/KAVOPage.h"

#include <wx/string.h>

#include <iosfwd>

class kcDatabase;
class krPreview;
class wxNotebook;

class kfReport : public KAVOPage {
public:
    static constexpr unsigned kStoredReportsId = 4294967295u;

    enum {
        kViewId = 26000,
        kPrintId = 26001,
        kSaveId = 26002,
        kSendId = 26003,
        kReportEditorId = 26004,
        kBackupDatabaseId = 26005,
        kBackupReportsId = 26006,
        kRestoreId = 26007,
        kQuickPicksId = 26008,
        kLogoutId = 6003,
        kDeleteReportId = 26009,
    };

    kfReport(wxNotebook* notebook, kcDatabase* db, unsigned reportId);

    unsigned GetReportId() const { return m_reportId; }
    krPreview* GetPreview() const { return m_preview; }
    // Gives the keyboard focus to where work on the page starts: the stored reports list
    // (not Logout, where an Enter just after connecting would log out again).
    void FocusStart();

    void Dump(std::ostream& out) const;

private:
    void BuildStoredReports();
    void BuildDesigner();
    void OnAction(wxCommandEvent& event);
    void OnNameChanged(wxCommandEvent& event);
    void OnDeleteReport(wxCommandEvent& event);
    void View();
    void Print();
    void Save();
    void Send();

    kcDatabase* m_db;
    unsigned m_reportId;
    krPreview* m_preview = nullptr;
    wxWindow* m_start = nullptr;
};
