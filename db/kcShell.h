#pragma once
// What the lower layers need of the program's main window. The main frame installs itself
// while it lives (as it installs the dial-up layer), so that db/, design/ and tools/ never
// reach up into the application. Without one (batch runs, tests that build no frame) Get()
// is null and callers take the neutral answer.

#include <wx/cmndata.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

class kcDatabase;
class wxWindow;

class kcShell {
public:
    virtual ~kcShell() = default;

    // True once the program has started to close: windows stop loading values then.
    virtual bool IsClosing() const = 0;
    // Opens (or brings forward) the designer page of a report, as its id reads.
    virtual void OpenReport(int reportId) = 0;
    // The main window, for dialogs that keep it disabled while they are open.
    virtual wxWindow* MainWindow() = 0;
    // Where the pages are on the screen.
    virtual wxRect PagesScreenRect() const = 0;
    // The font pages are drawn in.
    virtual wxFont PageFont() const = 0;
    // The printer settings of the last page setup.
    virtual wxPrintData PageSetupPrintData() const = 0;
    // The chooser over the quick picks of `quickPickClass`, with "New" when `offerNew`; the
    // chosen row's id, 0 when the user chose none.
    virtual unsigned ChooseFromClass(wxWindow* parent, kcDatabase* db,
                                     const wxString& quickPickClass, bool offerNew) = 0;

    // A short note in the main window's status line.
    virtual void ShowStatus(const wxString& text) { (void)text; }

    static kcShell* Get();
    // Null uninstalls; the caller keeps ownership.
    static void Install(kcShell* shell);
};
