#pragma once
// The chooser: a modal dialog over a tree of quick picks that returns one row id (0: none).
// It can also make a fresh row in its table (New) or search that table (Find).

#include <wx/dialog.h>

#include <iosfwd>
#include <vector>

class kcDatabase;
class kcQueryList;
class wxButton;
class wxTreeEvent;

// The chooser as the designer opens it: the quick picks of `quickPickClass`, "New" when
// `offerNew`, no "Find"; the chosen row's id, 0 for none.
unsigned ChooseFromQuickPicks(wxWindow* parent, kcDatabase* db, const wxString& quickPickClass,
                              bool offerNew);

class KAVOChooser : public wxDialog {
public:
    enum {
        ID_CHOOSE = wxID_OK,
        ID_CANCEL = wxID_CANCEL,
        ID_FIND = wxID_HIGHEST + 1,
        ID_NEW,
        ID_TREE,
    };

    KAVOChooser(kcDatabase* db, wxWindow* parent, wxWindowID id = wxID_ANY,
                long style = wxDEFAULT_DIALOG_STYLE);

    // The table (and the columns the searcher lists) that New and Find work on.
    void SetTable(const wxString& table, const std::vector<wxString>& columns);
    // One top-level entry whose opening runs `query`.
    void AddQuery(const wxString& title, const wxString& query);
    // Adds every usable quick pick of `quickPickClass` as a top-level entry.
    void LoadClass(const wxString& quickPickClass);
    // Shows the dialog modally; the chosen row id, or 0. With `showNew`, `newTable` becomes
    // the table New inserts into.
    unsigned Choose(bool showNew, const wxString& newTable, bool showFind);

    kcQueryList* GetTree() const { return m_tree; }

    // "&New report" for the table "reports"; "&New" without a table.
    static wxString NewLabel(const wxString& table);

    void Dump(std::ostream& out) const;

private:
    void EndWith(unsigned id);
    void OnChoose(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnActivated(wxTreeEvent& event);

    kcDatabase* m_db;
    wxString m_table;
    std::vector<wxString> m_columns;
    unsigned m_chosen = 0;
    wxButton* m_find = nullptr;
    wxButton* m_new = nullptr;
    kcQueryList* m_tree = nullptr;

    wxDECLARE_EVENT_TABLE();
};
