#pragma once
// The parameters panel of a report's page: the values a report asks for before it runs, in
// the order a sub-report receives them from its parent's columns.

#include "design/krListPanel.h"

class krParam : public krListPanel {
public:
    enum {
        kNewId = 8450,
        kEditId = 8451,
        kDeleteId = 8452,
        kUpId = 8453,
        kDownId = 8454,
        kListId = 8455,
    };

    krParam(wxWindow* parent, kcDatabase* db, unsigned reportId);

    void OnNew() override;
    void OnEdit() override;

    // The row made by New: "New Parameter", appended to the order.
    static unsigned CreateParameter(kcDatabase* db, unsigned reportId);

    void Dump(std::ostream& out) const override;

protected:
    wxString ListStatement() const override;
    std::vector<wxString> DeleteStatements(unsigned id) override;
};
