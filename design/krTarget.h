#pragma once
// The stored reports list of the "Stored Reports" page: named jobs that run a trigger,
// with Run, New, Edit and Delete.

#include "design/kcSqlNames.h"
#include "design/krListPanel.h"

#include <functional>

class krTarget : public krListPanel {
public:
    enum {
        kNewId = 13050,
        kEditId = 13051,
        kDeleteId = 13052,
        kListId = 13053,
        kRunId = 13054,
    };

    // Runs the stored report of that id; the runner lives above the designer.
    using RunFunction = std::function<void(wxWindow* parent, kcDatabase* db, unsigned id)>;

    // `reportId` is unused (0): stored reports belong to no report. "&Run" calls `run`.
    krTarget(wxWindow* parent, kcDatabase* db, unsigned reportId, RunFunction run);

    void OnNew() override;
    void OnEdit() override;
    void OnLead() override;

    // Called with the label of a stored report once Delete has removed it.
    void SetOnDeleted(std::function<void(const wxString& label)> deleted)
    {
        m_deleted = std::move(deleted);
    }

    // The row made by New: "New Stored Report".
    static unsigned CreateStoredReport(kcDatabase* db);

    void Dump(std::ostream& out) const override;

protected:
    wxString ListStatement() const override;
    std::vector<wxString> DeleteStatements(unsigned id) override;
    void AfterDelete() override;

private:
    RunFunction m_run;
    // The names the stored report editors complete, read once for the page.
    kcSqlNames m_sqlNames;
    std::function<void(const wxString& label)> m_deleted;
    wxString m_deletingLabel;
};
