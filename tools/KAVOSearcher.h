#pragma once
// The searcher: finds the rows of one table whose columns contain a typed text, lists them
// and returns the id of the row the user opens (0: none).

#include <wx/dialog.h>

#include <iosfwd>
#include <vector>

class kcDatabase;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

class KAVOSearcher : public wxDialog {
public:
    enum {
        ID_OPEN = wxID_OK,
        ID_CANCEL = wxID_CANCEL,
        ID_TEXT = wxID_HIGHEST + 1,
        ID_START,
        ID_CASE,
        ID_WHOLE,
        ID_LIST,
    };

    // Shows the dialog at once; Search then runs it modally.
    KAVOSearcher(kcDatabase* db, wxWindow* parent, wxWindowID id = wxID_ANY,
                 long style = wxCAPTION | wxSYSTEM_MENU | wxTAB_TRAVERSAL);

    // `columns` are searched and listed after the id; a non-empty `text` is searched at once.
    unsigned Search(const wxString& table, const std::vector<wxString>& columns,
                    const wxString& text);

    // The statement for the text and options now in the dialog.
    wxString BuildStatement();
    void RunSearch();

    const wxString& GetSortKey() const { return m_sortKey; }
    wxListCtrl* GetList() const;

    void Dump(std::ostream& out) const;

private:
    void EndWith(unsigned id);
    void OnText(wxCommandEvent& event);
    void OnOption(wxCommandEvent& event);
    void OnStart(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnActivated(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    kcDatabase* m_db;
    wxString m_table;
    std::vector<wxString> m_columns;
    wxString m_sortKey = "id DESC";
    bool m_stop = false;
    unsigned m_chosen = 0;

    wxTextCtrl* m_text = nullptr;
    wxButton* m_start = nullptr;
    wxCheckBox* m_caseSensitive = nullptr;
    wxCheckBox* m_wholeWord = nullptr;
    wxButton* m_open = nullptr;
    class Results;
    Results* m_list = nullptr;

    wxDECLARE_EVENT_TABLE();
};
