#pragma once
// A tree that fills itself from SQL on demand: each top-level entry carries a statement;
// opening it runs the statement and lists one child per row, closing it drops the children.

#include <wx/treectrl.h>

#include <iosfwd>
#include <vector>

class kcDatabase;
class kcResult;

// The record every entry of a kcQueryList carries.
class kcQueryListItem : public wxTreeItemData {
public:
    kcQueryListItem(unsigned rowId, const wxString& query) : m_rowId(rowId), m_query(query) {}
    // 0 for a top-level entry; for a child, the id in the first column of its row.
    unsigned RowId() const { return m_rowId; }
    // The statement of a top-level entry; empty for a child.
    const wxString& Query() const { return m_query; }
    void Dump(std::ostream& out) const;

private:
    unsigned m_rowId;
    wxString m_query;
};

class kcQueryList : public wxTreeCtrl {
public:
    kcQueryList(kcDatabase* db, wxWindow* parent, wxWindowID id, const wxString& rootLabel);

    // A top-level entry that shows an expand button before anything is fetched.
    wxTreeItemId AddQuery(const wxString& title, const wxString& query);
    // The row id of the selected entry; 0 when nothing (or a top-level entry) is selected.
    unsigned GetSelectedId() const;

    // Runs the entry's statement and lists its rows (the step before an entry opens).
    void OpenEntry(const wxTreeItemId& item);
    // Drops the children of a closed entry, so that the next opening asks again.
    void CloseEntry(const wxTreeItemId& item);

    // The label of a result row: columns 1 to the last, joined, empty ones left out.
    static wxString RowLabel(const kcResult& row);

    void Dump(std::ostream& out) const;

private:
    kcQueryListItem* Record(const wxTreeItemId& item) const;
    void MeasureLabels(std::vector<wxTreeItemId>& items);
    void OnExpanding(wxTreeEvent& event);
    void KeepFocus();
    void OnCollapsed(wxTreeEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    kcDatabase* m_db;
    wxString m_rootLabel;
};
