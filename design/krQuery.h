#pragma once
// The queries panel of a report's page: the report's queries in run order, with New, Edit,
// Delete, Up and Down; selecting a line highlights the query's box in the preview.

#include "design/kcSqlNames.h"
#include "design/krListPanel.h"

class krPreview;

class krQuery : public krListPanel {
public:
    enum {
        kNewId = 13020,
        kEditId = 13021,
        kDeleteId = 13022,
        kUpId = 13023,
        kDownId = 13024,
        kListId = 13025,
    };

    krQuery(wxWindow* parent, kcDatabase* db, unsigned reportId, krPreview* preview);

    void OnNew() override;
    void OnEdit() override;
    void OnSelect() override;

    // The row made by New: a query and its layout, named "New Query", appended to the order.
    static unsigned CreateQuery(kcDatabase* db, unsigned reportId);

    void Dump(std::ostream& out) const override;

protected:
    wxString ListStatement() const override;
    std::vector<wxString> DeleteStatements(unsigned id) override;
    void AfterDelete() override;

private:
    void RedrawPreview();

    krPreview* m_preview;
    // The names the query editors complete, read once for the page.
    kcSqlNames m_sqlNames;
};
