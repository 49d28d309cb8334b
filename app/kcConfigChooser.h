#pragma once
// "Choose Database": the list of saved database profiles; "&Setup >>" turns it into
// "Database Setup", where profiles are created, edited and deleted.

#include <wx/dialog.h>

#include <iosfwd>
#include <memory>

class kcDatabase;
class wxButton;
class wxConfigBase;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

class kcConfigChooser : public wxDialog {
public:
    enum { ID_LIST = 7001, ID_OK, ID_SETUP, ID_EDIT, ID_QUIT };

    // The profiles are read from and written to `store`.
    kcConfigChooser(wxWindow* parent, wxConfigBase& store);
    ~kcConfigChooser() override;

    // Shows the dialog modally and connects with the chosen profile, whose values become the
    // current profile values. The connection is returned whether it works or not; null when
    // the user quit (no connection is tried then) or the dialog named no profile.
    std::unique_ptr<kcDatabase> Connect();
    // Title of the current profile values. (GetTitle is the dialog's own window title.)
    static wxString GetProfileTitle();

    bool IsSetupMode() const { return m_setup; }
    // True when the dialog ended with "&Quit" (or its close box): the program is to end.
    bool QuitChosen() const { return m_quit; }
    wxListCtrl* GetList() const { return m_list; }

    void Dump(std::ostream& out) const;

private:
    void FillList();
    long Selection() const;
    void SetSetupMode(bool setup);
    void Quit();

    void OnOk(wxCommandEvent& event);
    void OnSetup(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnActivated(wxListEvent& event);
    void OnClose(wxCloseEvent& event);

    wxConfigBase* m_store;
    wxListCtrl* m_list;
    wxStaticText* m_hint;
    wxButton* m_ok;
    wxButton* m_setupButton;
    wxButton* m_edit;
    wxButton* m_quitButton;
    bool m_setup = false;
    bool m_quit = false;

    wxDECLARE_EVENT_TABLE();
};
