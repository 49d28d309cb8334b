#pragma once
// The triggers panel of a report's page: the report's stored output routes (screen,
// printer, a file here, another computer over FTP), each with its copies.

#include "design/krListPanel.h"

class krTrigger : public krListPanel {
public:
    enum {
        kNewId = 13120,
        kEditId = 13121,
        kDeleteId = 13122,
        kListId = 13123,
    };

    krTrigger(wxWindow* parent, kcDatabase* db, unsigned reportId);

    void OnNew() override;
    void OnEdit() override;

    // The row made by New: "New Trigger" of the report.
    static unsigned CreateTrigger(kcDatabase* db, unsigned reportId);

    void Dump(std::ostream& out) const override;

protected:
    wxString ListStatement() const override;
    std::vector<wxString> DeleteStatements(unsigned id) override;
};
