#pragma once
// The "Quick Pick Editor": lists, creates, edits, deletes and tries out quick picks (named
// statements filed under a class). It runs modally inside its constructor.

#include <wx/dialog.h>

#include <iosfwd>
#include <vector>

class kcDatabase;
class wxButton;
class wxListBox;
class wxTextCtrl;

class KAVOQuickPicks : public wxDialog {
public:
    enum {
        ID_DONE = wxID_CANCEL,
        ID_LIST = wxID_HIGHEST + 1,
        ID_NEW,
        ID_DELETE,
        ID_CLASS,
        ID_TITLE,
        ID_TEST,
        ID_SAVE,
        ID_QUERY,
    };

    KAVOQuickPicks(wxWindow* parent, kcDatabase* db);

    unsigned GetCurrent() const { return m_current; }
    const std::vector<unsigned>& GetIds() const { return m_ids; }

    void Dump(std::ostream& out) const;

private:
    void FillList();
    void LoadFields();
    void EnableEditing(bool enable);
    void OnSelect(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnTest(wxCommandEvent& event);

    kcDatabase* m_db;
    unsigned m_current = 0;
    std::vector<unsigned> m_ids;

    wxListBox* m_list = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_save = nullptr;
    wxTextCtrl* m_class = nullptr;
    wxTextCtrl* m_title = nullptr;
    wxTextCtrl* m_query = nullptr;

    wxDECLARE_EVENT_TABLE();
};
