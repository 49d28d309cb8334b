#pragma once
// A stand-in for the main window where a test builds designer windows in a plain frame: the
// chooser opens as in the program, opened reports are recorded.

#include "db/kcShell.h"
#include "tools/KAVOChooser.h"

#include <wx/frame.h>

#include <vector>

namespace testing_support {

class TestShell : public kcShell {
public:
    explicit TestShell(wxFrame* frame) : m_frame(frame) { kcShell::Install(this); }
    ~TestShell() override
    {
        if (kcShell::Get() == this)
            kcShell::Install(nullptr);
    }
    TestShell(const TestShell&) = delete;
    TestShell& operator=(const TestShell&) = delete;

    bool IsClosing() const override { return false; }
    void OpenReport(int reportId) override { openedReports.push_back(reportId); }
    wxWindow* MainWindow() override { return m_frame; }
    wxRect PagesScreenRect() const override { return m_frame->GetScreenRect(); }
    wxFont PageFont() const override { return m_frame->GetFont(); }
    wxPrintData PageSetupPrintData() const override { return wxPrintData(); }
    unsigned ChooseFromClass(wxWindow* parent, kcDatabase* db, const wxString& quickPickClass,
                             bool offerNew) override
    {
        return ChooseFromQuickPicks(parent, db, quickPickClass, offerNew);
    }

    std::vector<int> openedReports;

private:
    wxFrame* m_frame;
};

}  // namespace testing_support
