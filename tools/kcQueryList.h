#pragma once
// A tree that fills itself from SQL on demand: each top-level entry carries a statement;
// opening it runs the statement and lists one child per row, closing it drops the children.

#include <wx/treectrl.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

class kcDatabase;
class kcResult;
class wxIdleEvent;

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

// The toolkit's tree measures the label of every child it is given, which for 100,000 rows
// takes seconds. So an opening lists its first kChunk rows at once (a score of pages); the rows
// fetched behind them wait ("rows to come") and are listed in short steps while the program
// is idle, a chunk ahead where Down or Page Down nears the last listed row, and all at once
// for End and for typing to find a row, which walk every row.
class kcQueryList : public wxTreeCtrl {
public:
    static constexpr std::size_t kChunk = 1000;

    kcQueryList(kcDatabase* db, wxWindow* parent, wxWindowID id, const wxString& rootLabel);

    // A top-level entry that shows an expand button before anything is fetched.
    wxTreeItemId AddQuery(const wxString& title, const wxString& query);
    // The row id of the selected entry; 0 when nothing (or a top-level entry) is selected.
    unsigned GetSelectedId() const;

    // Runs the entry's statement and lists its rows (the step before an entry opens).
    void OpenEntry(const wxTreeItemId& item);
    // Drops the children of a closed entry, so that the next opening asks again.
    void CloseEntry(const wxTreeItemId& item);

    // Lists every row still to come, of one entry or of all.
    void FillEntry(const wxTreeItemId& item);
    void FillAll();
    // Rows fetched but not yet listed, of one entry or of all.
    std::size_t RowsToCome(const wxTreeItemId& item) const;
    std::size_t RowsToCome() const;

    // Counts take the rows to come as children already.
    size_t GetChildrenCount(const wxTreeItemId& item, bool recursively = true) const override;
    unsigned int GetCount() const override;

    void Delete(const wxTreeItemId& item) override;
    void DeleteChildren(const wxTreeItemId& item) override;
    void DeleteAllItems() override;

    void Dump(std::ostream& out) const;

private:
    // The rows of an open entry that are not listed yet: their ids, and the bytes of their
    // label columns as the server sent them, made into text only when a row is listed.
    struct Waiting {
        wxTreeItemId entry;
        unsigned columns = 0;  // label columns: the row's columns after the id
        std::vector<unsigned> ids;
        std::vector<std::size_t> lengths;  // `columns` a row
        std::string bytes;
        std::size_t next = 0;      // the next row to list
        std::size_t nextByte = 0;  // where its bytes start

        std::size_t ToCome() const { return ids.size() - next; }
        // The next row's label: its label columns, each as text, joined (empty ones add
        // nothing).
        wxString TakeLabel();
    };

    kcQueryListItem* Record(const wxTreeItemId& item) const;
    // True when `item` is `ancestor` or lies below it.
    bool IsWithin(const wxTreeItemId& item, const wxTreeItemId& ancestor) const;
    // Lists up to `count` rows to come (and hands back what it listed).
    void List(Waiting& waiting, std::size_t count, std::vector<wxTreeItemId>* listed = nullptr);
    // Lists rows for about `budgetMs`, their labels measured.
    void ListFor(Waiting& waiting, long budgetMs);
    void ForgetWaiting(const wxTreeItemId& entry);
    void FillAhead();
    // Places (and measures) the rows the tree has not laid out yet.
    void LayOut();
    void OnIdle(wxIdleEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnExpanding(wxTreeEvent& event);
    void KeepFocus();
    void OnCollapsed(wxTreeEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    kcDatabase* m_db;
    wxString m_rootLabel;
    std::vector<Waiting> m_waiting;
    bool m_opening = false;
};
