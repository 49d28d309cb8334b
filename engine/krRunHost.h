#pragma once
// Whatever a report run needs of a person goes through its host: values for parameters, the
// page on the screen, a printer, a look at a report before it is sent, a question when the
// line or the server is not there, an error, a progress. The runner never makes a window and
// never asks how it runs: the program installs the windowed host, a batch run one that
// refuses to ask, a test one that answers from a script.

#include "db/kcProgress.h"

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/translation.h>

#include <functional>
#include <memory>

class kcDatabase;
class wxBitmap;
class wxDateTime;
class wxPrintData;
class wxPrintout;
class wxWindow;

// One parameter the run needs a value for.
struct krParameterQuestion {
    wxString name;
    wxString prompt;
    wxString quickPickClass;  // a QuickPick parameter's class of quick picks
};

// Where a page on the screen stands in its report.
struct krPageView {
    int page = 1;      // its number, from 1
    int lastPage = 0;  // the number of the report's last page once it is known, else 0
    wxSize naturalPx;  // the page at the screen's resolution (100 %)
    // The same page composed again at another size (a zoom), drawn sharp at that size; an
    // invalid bitmap when a picture of that size cannot be made. Empty: it cannot be.
    std::function<wxBitmap(const wxSize& sizePx)> compose;
};

// Where the person goes from a page on the screen.
enum class krPageStep {
    kNext,      // on to the next page (from the last one: the end of the report)
    kPrevious,  // back to the page before
    kClose,     // the report is done with: no further page is shown
};

enum class krAnswer {
    kGiven,      // the value was given
    kCancelled,  // the person declined (or could not be asked): the output does not happen
    kNone,       // nothing to give, and the run goes on without it
};

class krRunHost {
public:
    virtual ~krRunHost() = default;

    // Parameters; `parent` is the window the run belongs to (may be null).
    virtual bool AskDate(wxWindow* parent, const krParameterQuestion& question,
                         wxDateTime& date) = 0;
    // A Money or Number value: a whole number from 0 to 999999.
    virtual bool AskNumber(wxWindow* parent, const krParameterQuestion& question,
                           long& value) = 0;
    virtual krAnswer ChooseQuickPick(wxWindow* parent, kcDatabase& db,
                                     const krParameterQuestion& question, unsigned& rowId) = 0;
    // A parameter whose type has no value cannot be asked for, and the output stops. In the
    // windows it stops without a word, as it always has; a host nobody watches says why.
    virtual void ParameterWithoutType(const krParameterQuestion&) {}

    // Whether pages can be shown on a screen / printed here; false: the host has said why
    // for the report, and the output is skipped.
    virtual bool OffersScreen(kcDatabase& db, unsigned reportId) = 0;
    virtual bool OffersPrinter(kcDatabase& db, unsigned reportId) = 0;
    // The size a page of `naturalPx` (the page at the screen's resolution) is composed at
    // for the screen: a host that zooms gives its own.
    virtual wxSize ScreenPageSize(wxWindow* /*parent*/, const wxSize& naturalPx)
    {
        return naturalPx;
    }
    // Shows one composed page (an invalid bitmap: a page of no size) until it is closed.
    virtual void ShowPage(wxWindow* parent, const wxBitmap& page) = 0;
    // Shows one page of a report until the person leaves it; hosts without a way back show
    // it with ShowPage and go on.
    virtual krPageStep ShowReportPage(wxWindow* parent, const wxBitmap& page, const krPageView&)
    {
        ShowPage(parent, page);
        return krPageStep::kNext;
    }
    // Prints one report page; telling of a printer that fails is the host's.
    virtual void PrintPage(wxWindow* parent, wxPrintout& printout, const wxPrintData& data) = 0;
    // A page setup for a trigger whose stored printer cannot be used; false when none was
    // chosen. `data` holds the stored settings on entry.
    virtual bool ChoosePageSetup(wxWindow* parent, wxPrintData& data) = 0;

    // The questions of a send, asked by a windowed host and named by one that cannot ask.
    static constexpr const char* kReviewQuestion = wxTRANSLATE(
        "Report Generated, ready to send.\n"
        "Would you like to review the data before sending ?");
    static constexpr const char* kOfflineQuestion = wxTRANSLATE(
        "Unable to connect to the internet.  Abort Report ?");
    static constexpr const char* kRetryQuestion = wxTRANSLATE("Would you like to try again?");

    // Before a send: the person may review the file and still decide against sending it.
    virtual bool ConfirmSend(wxWindow* parent, const wxString& filePath) = 0;
    // The computer could not get online: true to abandon the send, false to dial again.
    virtual bool AbandonOffline(wxWindow* parent) = 0;
    // The server could not be reached or refused the login, for `reason` (the server's reply,
    // or why there was none): true to try again.
    virtual bool RetryConnect(wxWindow* parent, const wxString& reason) = 0;
    // A send that did not go through, in the words of `caption`.
    virtual void ShowSendError(wxWindow* parent, const wxString& message,
                               const wxString& caption) = 0;

    // An output failed. `path` and `reason` (either may be empty) say more where no box can
    // be shown.
    virtual void ShowError(wxWindow* parent, const wxString& message, const wxString& caption,
                           const wxString& path = wxString(),
                           const wxString& reason = wxString()) = 0;

    // The progress of one step of the run; nested runs stack theirs.
    virtual std::unique_ptr<kcProgress> MakeProgress(wxWindow* parent, const wxString& title,
                                                     const wxString& message, int maximum) = 0;

    // The host of runs that are given none: the installed one, or else krUnattendedHost.
    static krRunHost& Get();
    // Null uninstalls; the caller keeps ownership. The previous one is returned.
    static krRunHost* Install(krRunHost* host);
};

// Installs a host while it lives and puts the previous one back.
class krRunHostScope {
public:
    explicit krRunHostScope(krRunHost& host) : m_previous(krRunHost::Install(&host)) {}
    ~krRunHostScope() { krRunHost::Install(m_previous); }
    krRunHostScope(const krRunHostScope&) = delete;
    krRunHostScope& operator=(const krRunHostScope&) = delete;

private:
    krRunHost* m_previous;
};

// The host of a run that nobody watches (a batch run, a program without a display): what
// it would have to ask is an error in the log, and the output that needs it is not made;
// errors go to the log as "caption: message: path: reason".
class krUnattendedHost : public krRunHost {
public:
    bool AskDate(wxWindow*, const krParameterQuestion& question, wxDateTime&) override;
    bool AskNumber(wxWindow*, const krParameterQuestion& question, long&) override;
    krAnswer ChooseQuickPick(wxWindow*, kcDatabase&, const krParameterQuestion& question,
                             unsigned&) override;
    void ParameterWithoutType(const krParameterQuestion& question) override;
    bool OffersScreen(kcDatabase& db, unsigned reportId) override;
    bool OffersPrinter(kcDatabase& db, unsigned reportId) override;
    void ShowPage(wxWindow*, const wxBitmap&) override {}
    void PrintPage(wxWindow*, wxPrintout&, const wxPrintData&) override;
    bool ChoosePageSetup(wxWindow*, wxPrintData& data) override;
    bool ConfirmSend(wxWindow*, const wxString&) override;
    bool AbandonOffline(wxWindow*) override;
    bool RetryConnect(wxWindow*, const wxString& reason) override;
    void ShowSendError(wxWindow*, const wxString& message, const wxString& caption) override;
    void ShowError(wxWindow*, const wxString& message, const wxString& caption,
                   const wxString& path, const wxString& reason) override;
    std::unique_ptr<kcProgress> MakeProgress(wxWindow*, const wxString&, const wxString&,
                                             int) override;

    // A send goes without its review question (--send-without-review) instead of failing
    // for want of an answer.
    void SetSendWithoutReview(bool send) { m_sendWithoutReview = send; }

    // The error of what cannot be asked; `what` names what was missing, e.g. "a value for
    // the parameter \"from\"".
    static void CannotAsk(const wxString& what);

private:
    bool m_sendWithoutReview = false;
};
