#pragma once
// The stored report editor: label, the trigger it runs, its parameter query and its pre- and
// post-run statements, each stored as it changes. It runs modally inside its constructor;
// the caller destroys it.

#include <wx/dialog.h>

#include <iosfwd>

class kcDatabase;
class kcSqlNames;
class kcStringChoice;

class krTargetEditor : public wxDialog {
public:
    enum {
        kRunsId = 18751,
        kLabelId = 18752,
        kInitQueryId = 18753,
        kParamQueryId = 18754,
        kCleanQueryId = 18755,
    };

    // `names`: the page's table and column names for completion (borrowed), or none.
    krTargetEditor(wxWindow* parent, kcDatabase* db, unsigned storedReportId,
                   kcSqlNames* names = nullptr);

    void Dump(std::ostream& out) const;

private:
    void OnText(wxCommandEvent& event);
    void OnRuns(wxCommandEvent& event);

    kcDatabase* m_db;
    unsigned m_id;
    kcStringChoice* m_runs = nullptr;

    wxDECLARE_EVENT_TABLE();
};
