#pragma once
// The one main window: notebook of pages, top bar, menus and the command dispatcher.

#include "db/kcShell.h"

#include <wx/cmndata.h>
#include <wx/frame.h>

#include <iosfwd>
#include <memory>
#include <vector>

class kcDatabase;
class krDialUpManager;
class wxNotebook;
class wxBookCtrlEvent;
class wxStaticText;
class wxButton;
class wxMenu;
class wxMenuEvent;
class KAVOPage;
class KAVOModalGuard;
class wxCloseEvent;

// Commands of Dispatch.
enum : int {
    kCmdOpenReport = 6002,
    kCmdLogout = 6003,
    kCmdDone = 6004,
};

class KAVOFrame : public wxFrame, public kcShell {
public:
    // Control and menu ids.
    enum {
        ID_BUTTONS_FIRST = 5999,  // buttons 5999 .. 6003 dispatch their own id
        ID_BUTTONS_LAST = 6003,
        ID_LOGOUT_BUTTON = 6003,
        ID_DONE_BUTTON = 6004,
        ID_QUIT = 6005,
        ID_DONE = 6006,
        ID_LOGOUT = 6007,
        ID_ABOUT = 6008,
        ID_NOTEBOOK = 6010,
        ID_GO_FIRST = 6012,  // Go item of page i is ID_GO_FIRST + i
        ID_GO_LAST = ID_GO_FIRST + 255,
        ID_CALCULATOR = 6367,
        ID_MAIL_SETTINGS = 6368,
    };

    KAVOFrame() = default;
    // Runs the whole start-up dialogue (database choice, connection, first page) before it
    // returns.
    KAVOFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~KAVOFrame() override;

    void Dispatch(int command, int argument);
    // Closes the frame for good; sets the closing flag first.
    bool Close(bool force = false);

    kcDatabase* GetDatabase() const { return m_db.get(); }
    wxNotebook* GetNotebook() const { return m_notebook; }
    wxPageSetupDialogData& GetPageSetupData() { return m_pageSetupData; }
    wxPrintData& GetPrintData() { return m_printData; }
    wxPrintDialogData& GetPrintDialogData() { return m_printDialogData; }
    krDialUpManager& GetDialUpManager();
    wxString GetCaption() const;
    const std::vector<wxString>& GetPageKeys() const { return m_pageKeys; }
    wxMenu* GetGoMenu() const { return m_goMenu; }
    // The page's name changed: its tab and Go item follow.
    void PageRenamed(KAVOPage* page);
    // True while a menu is open, or was closed a moment ago (by the Escape now being seen).
    bool IsMenuActive() const;
    // True while the database choice of the connection cycle is running.
    bool InConnectionCycle() const { return m_inCycle; }

    // kcShell: what the lower layers ask of the frame.
    bool IsClosing() const override { return m_closing; }
    void OpenReport(int reportId) override { Dispatch(kCmdOpenReport, reportId); }
    wxWindow* MainWindow() override { return this; }
    wxRect PagesScreenRect() const override;
    wxFont PageFont() const override { return GetFont(); }
    wxPrintData PageSetupPrintData() const override { return m_pageSetupData.GetPrintData(); }
    void ShowStatus(const wxString& text) override;
    unsigned ChooseFromClass(wxWindow* parent, kcDatabase* db, const wxString& quickPickClass,
                             bool offerNew) override;

    // What the frame says when the connection is lost and the server does not answer.
    static wxString ConnectionLostText(const wxString& reason);

    // The key of the page that Dispatch(command, argument) opens.
    static wxString PageKey(int command, int argument);

    void Dump(std::ostream& out) const;

private:
    void BuildMenus();
    void BuildLayout();

    // The connection cycle (app/connectionCycle.cpp): false when the frame was closed meanwhile.
    bool EnsureUser();
    void OfferReportTables();

    void OpenReportPage(int argument);
    void Logout();
    void ClosePages();
    // Empties every field of the status bar.
    void ClearStatus();
    void CloseCurrentPage();
    void UpdateDoneItem();
    void LaunchCalculator();
    // True (and the bell rung) while a dialog runs modally: its page, or the connection it
    // uses, must not go from under it.
    bool RefusedUnderDialog();

    void OnButton(wxCommandEvent& event);
    void OnDoneButton(wxCommandEvent& event);
    void OnDoneMenu(wxCommandEvent& event);
    void OnLogoutMenu(wxCommandEvent& event);
    void OnQuitMenu(wxCommandEvent& event);
    void OnGo(wxCommandEvent& event);
    void OnEditMenu(wxCommandEvent& event);
    void OnCalculator(wxCommandEvent& event);
    void OnMailSettings(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    void OnIdle(wxIdleEvent& event);

    // True when nothing is running and no dialog is open: a question may be asked, and a
    // logout may close the pages.
    bool IsAtRest() const;
    void TellConnectionLost();
    // Builds every page again from what the database holds.
    void ReadPagesAgain();
    void OnCloseWindow(wxCloseEvent& event);

    std::unique_ptr<KAVOModalGuard> m_modalGuard;
    std::unique_ptr<kcDatabase> m_db;
    // Installed as the one the outputs use while the frame lives.
    std::unique_ptr<krDialUpManager> m_dialUp;
    wxNotebook* m_notebook = nullptr;
    std::vector<wxString> m_pageKeys;
    wxMenu* m_fileMenu = nullptr;
    wxMenu* m_goMenu = nullptr;
    wxButton* m_doneButton = nullptr;
    wxStaticText* m_caption = nullptr;
    bool m_closing = false;
    bool m_forwarding = false;
    bool m_inCycle = false;
    // The connection was found lost with the server not answering; told at the next rest.
    bool m_connectionLostUntold = false;
    // Told, and answered with "go on": told no more for this loss, each key or click lets the
    // connection try the server once more, and once it works again the pages are read
    // again, since what they showed meanwhile came from failed reads.
    bool m_lossTold = false;
    unsigned m_reconnectsWhenTold = 0;
    class InputWatch;
    std::unique_ptr<InputWatch> m_inputWatch;
    int m_menusOpen = 0;
    wxLongLong m_menuClosedAt = 0;
    wxPrintData m_printData;
    wxPageSetupDialogData m_pageSetupData;
    wxPrintDialogData m_printDialogData;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(KAVOFrame);
    wxDECLARE_EVENT_TABLE();
};

// The main frame, or null before it is built (and in tests that build none).
KAVOFrame* MainFrame();
