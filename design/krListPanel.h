#pragma once
// krListPanel: the shared design of the designer's list panels (parameters, queries,
// triggers, stored reports). A member derives from it and supplies its statements and its
// editor; the base builds the controls, keeps the ids behind the lines and runs the buttons.
//
// How to write a member:
//   1. Derive and pass krListPanel::Setup to the base constructor: the title, the control ids
//      (upId/downId = wxID_NONE for a panel without Up and Down; leadId/leadLabel add a
//      first button such as "&Run", handled by OnLead), the button labels, the table named in
//      the Up/Down statements (orderTable) and the Delete question.
//   2. Override ListStatement() (column 0 the row id, column 1 the line text), OnNew(),
//      OnEdit(); override DeleteStatements(id) and, when needed, OnSelect() (call the base,
//      it updates the buttons), AfterDelete(), OnLead().
//   3. Call FillList() at the end of the member's constructor (the base cannot: the
//      member's overrides do not exist yet while the base is built).
// Events are bound here by the ids given: buttons, the list's selection and double click.

#include <wx/dynarray.h>
#include <wx/panel.h>

#include <iosfwd>
#include <vector>

class kcDatabase;
class wxButton;
class wxListBox;

class krListPanel : public wxPanel {
public:
    struct Setup {
        wxString title;
        int newId, editId, deleteId;
        int upId = wxID_NONE, downId = wxID_NONE;
        int listId;
        wxString newLabel = _("New"), editLabel = _("Edit"), deleteLabel = _("Delete");
        int leadId = wxID_NONE;
        wxString leadLabel;
        // Table of the Up and Down statements; empty for members without them.
        wxString orderTable;
        wxString deleteQuestion;
        // Borders of the title, the list, each button and the button row.
        int titleBorder = 2, listBorder = 2, buttonBorder = 2, rowBorder = 0;
    };

    krListPanel(wxWindow* parent, kcDatabase* db, unsigned reportId, const Setup& setup);

    // Reloads the lines from the database, keeping the selected line where it can.
    void FillList();
    void UpdateButtons();

    virtual void OnNew() = 0;
    virtual void OnEdit() = 0;
    // Asks, runs DeleteStatements of the selected row, refills and calls AfterDelete.
    virtual void OnDelete();
    virtual void OnUp();
    virtual void OnDown();
    virtual void OnSelect() { UpdateButtons(); }
    virtual void OnLead() {}

    // The row id behind the selected line, 0 for none.
    unsigned GetSelectedId() const;
    int GetSelection() const;
    void Select(int line);
    // Selects the line of row `id` (when it is listed) and updates the buttons.
    void SelectId(unsigned id);
    wxListBox* GetList() const { return m_list; }
    const wxArrayInt& GetIds() const { return m_ids; }
    wxButton* GetButton(int id) const;

    virtual void Dump(std::ostream& out) const;

protected:
    virtual wxString ListStatement() const = 0;
    virtual std::vector<wxString> DeleteStatements(unsigned id) = 0;
    virtual void AfterDelete() {}
    // Tells the user why New made nothing (`what`: "No trigger was made.", one whole sentence
    // for the translations): the server's error, or that the database has no report tables
    // (they were declined at login).
    void TellNotMade(const wxString& what);

    wxArrayInt m_ids;
    kcDatabase* m_db;
    unsigned m_reportId;

private:
    // Up (-1) or Down (+1): moves the selected row and the neighbour that held its place.
    void Move(int step);
    void OnButton(wxCommandEvent& event);

    Setup m_setup;
    wxListBox* m_list = nullptr;
    std::vector<wxButton*> m_buttons;
};
