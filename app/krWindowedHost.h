#pragma once
// The host of report runs in the program's windows: the parameter dialogs, the "Report
// Viewer", the page setup and the printer, the review before a send, the questions and
// message boxes, and the "Gathering Data" style progress dialogs.

#include "engine/krRunHost.h"
#include "tools/kcProgressDialog.h"

#include <wx/dialog.h>

class krWindowedHost : public krRunHost {
public:
    bool AskDate(wxWindow* parent, const krParameterQuestion& question,
                 wxDateTime& date) override;
    bool AskNumber(wxWindow* parent, const krParameterQuestion& question, long& value) override;
    krAnswer ChooseQuickPick(wxWindow* parent, kcDatabase& db,
                             const krParameterQuestion& question, unsigned& rowId) override;
    bool OffersScreen(kcDatabase&, unsigned) override { return true; }
    bool OffersPrinter(kcDatabase&, unsigned) override { return true; }
    // The page at the zoom the viewer keeps in the settings (100 % when none was kept).
    wxSize ScreenPageSize(wxWindow* parent, const wxSize& naturalPx) override;
    void ShowPage(wxWindow* parent, const wxBitmap& page) override;
    // The modal "Report Viewer", with the page number (its line is named "pageNumber") and
    // the Previous / Next / Close buttons.
    krPageStep ShowReportPage(wxWindow* parent, const wxBitmap& page,
                              const krPageView& view) override;
    void PrintPage(wxWindow* parent, wxPrintout& printout, const wxPrintData& data) override;
    bool ChoosePageSetup(wxWindow* parent, wxPrintData& data) override;
    bool ConfirmSend(wxWindow* parent, const wxString& filePath) override;
    bool AbandonOffline(wxWindow* parent) override;
    bool RetryConnect(wxWindow* parent, const wxString& reason) override;
    void ShowSendError(wxWindow* parent, const wxString& message,
                       const wxString& caption) override;
    void ShowError(wxWindow* parent, const wxString& message, const wxString& caption,
                   const wxString& path, const wxString& reason) override;
    std::unique_ptr<kcProgress> MakeProgress(wxWindow* parent, const wxString& title,
                                             const wxString& message, int maximum) override;

private:
    // The room the last viewer gave its page, for fitting the next page before it shows.
    wxSize m_lastViewPx;
};

// The question for a Money or Number parameter: a whole number from kMinimum to kMaximum,
// 0 at first. Letters do not go in, and OK on a text that is no such number says so.
class krNumberQuestion : public wxDialog {
public:
    static constexpr long kMinimum = 0;
    static constexpr long kMaximum = 999999;
    krNumberQuestion(wxWindow* parent, const wxString& prompt);
    long GetValue() const { return m_value; }

private:
    long m_value = 0;
};

// What a program with windows installs for its runs and tools: the windowed host and the
// progress dialogs. The program, the window tests and the benchmarks install the same.
class krWindowedServices {
public:
    void Install()
    {
        krRunHost::Install(&m_runHost);
        kcProgressMaker::Install(&m_progressMaker);
    }
    void Uninstall()
    {
        krRunHost::Install(nullptr);
        kcProgressMaker::Install(nullptr);
    }

private:
    krWindowedHost m_runHost;
    kcProgressDialogMaker m_progressMaker;
};
