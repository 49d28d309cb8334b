#pragma once
// The one main window: notebook of pages, top bar, menus and the command dispatcher.

#include <wx/cmndata.h>
#include <wx/frame.h>

#include <memory>

class kcDatabase;
class wxNotebook;
class wxStaticText;
class wxButton;
class wxMenu;
class wxImageList;
class KAVOPage;

// Commands of Dispatch.
enum : int {
    kCmdOpenReport = 6002,
    kCmdLogout = 6003,
    kCmdDone = 6004,
};

class KAVOFrame : public wxFrame {
public:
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
    bool IsClosing() const { return m_closing; }

    void Dump(std::ostream& out) const;

private:
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(KAVOFrame);
    wxDECLARE_EVENT_TABLE();

    std::unique_ptr<kcDatabase> m_db;
    wxNotebook* m_notebook = nullptr;
    bool m_closing = false;
    wxPrintData m_printData;
    wxPageSetupDialogData m_pageSetupData;
};

// The main frame, or null before it is built (and in tests that build none).
KAVOFrame* MainFrame();
