/*
 * Chooses who answers a run's questions and hears its errors: the installed host, or a built-in
 * one for runs without a person. The built-in host never waits: it logs what it could not ask and
 * gives the answer that declines. Sending is the exception, as it can be agreed to beforehand
 * through m_sendWithoutReview.
 */
#include "engine/krRunHost.h"

#include "db/kcDatabase.h"
#include "report/tables.h"

#include <wx/cmndata.h>
#include <wx/log.h>

namespace {
krRunHost* g_host = nullptr;

wxString ValueFor(const krParameterQuestion& question)
{
    return wxString::Format("a value for the parameter \"%s\"", question.name);
}
}  // namespace

krRunHost& krRunHost::Get()
{
    // Built on the first call and shared by later ones, so there is a host even before Install is
    // called.
    static krUnattendedHost unattended;
    return g_host ? *g_host : unattended;
}

krRunHost* krRunHost::Install(krRunHost* host)
{
    // Only the pointer is kept: the host must stay alive while installed. Passing the returned
    // pointer back restores the earlier host, and null brings back the unattended one.
    krRunHost* previous = g_host;
    g_host = host;
    return previous;
}

void krUnattendedHost::CannotAsk(const wxString& what)
{
    wxLogError("Cannot ask in a batch run: %s", what);
}

bool krUnattendedHost::AskDate(wxWindow*, const krParameterQuestion& question, wxDateTime&)
{
    // The date argument is left untouched, so after false it holds no answer.
    CannotAsk(ValueFor(question));
    return false;
}

bool krUnattendedHost::AskNumber(wxWindow*, const krParameterQuestion& question, long&)
{
    CannotAsk(ValueFor(question));
    return false;
}

krAnswer krUnattendedHost::ChooseQuickPick(wxWindow*, kcDatabase&,
                                           const krParameterQuestion& question, unsigned&)
{
    CannotAsk(ValueFor(question));
    return krAnswer::kCancelled;
}

void krUnattendedHost::ParameterWithoutType(const krParameterQuestion& question)
{
    // Without this line a batch run would fail with nothing said at all.
    wxLogError(
        "The parameter \"%s\" has no type: the report cannot run until it is given "
        "one",
        question.name);
}

bool krUnattendedHost::OffersScreen(kcDatabase& db, unsigned reportId)
{
    // A warning, not an error: krRunFailureWatch does not count warnings, so skipped screen output
    // alone does not mark the run as failed. The error in OffersPrinter does.
    wxLogWarning("Screen output of report \"%s\" skipped: a batch run has no screen",
                 db.GetString(tables::kReports, "name", reportId));
    return false;
}

bool krUnattendedHost::OffersPrinter(kcDatabase& db, unsigned reportId)
{
    // The toolkit prints through GTK, which needs a display.
    wxLogError("Report \"%s\" was not printed: a batch run cannot print",
               db.GetString(tables::kReports, "name", reportId));
    return false;
}

// Nothing to do here, since OffersPrinter has already answered false.
void krUnattendedHost::PrintPage(wxWindow*, wxPrintout&, const wxPrintData&) {}

bool krUnattendedHost::ChoosePageSetup(wxWindow*, wxPrintData& data)
{
    CannotAsk(wxString::Format("a printer setup: printer \"%s\" is not installed",
                               data.GetPrinterName()));
    return false;
}

bool krUnattendedHost::ConfirmSend(wxWindow*, const wxString&)
{
    if (m_sendWithoutReview)
        return true;
    CannotAsk(wxString::Format("the answer to \"%s\"", kReviewQuestion));
    return false;
}

bool krUnattendedHost::AbandonOffline(wxWindow*)
{
    CannotAsk(wxString::Format("the answer to \"%s\"", kOfflineQuestion));
    // True is the declining answer here, as the question is whether to give up.
    return true;
}

bool krUnattendedHost::RetryConnect(wxWindow*, const wxString& reason)
{
    // The reason is logged first because the line from CannotAsk names only the question.
    wxLogError("Connection Error: %s", reason);
    CannotAsk(wxString::Format("the answer to \"%s\"", kRetryQuestion));
    return false;
}

void krUnattendedHost::ShowSendError(wxWindow*, const wxString& message, const wxString& caption)
{
    wxLogError("%s: %s", caption, message);
}

void krUnattendedHost::ShowError(wxWindow*, const wxString& message, const wxString& caption,
                                 const wxString& path, const wxString& reason)
{
    // A batch run's one line is all the owner of a cron job sees: it says which file and why.
    wxString line = message;
    if (!path.empty())
        line += ": " + path;
    if (!reason.empty())
        line += ": " + reason;
    // Caption "Save", message "Cannot write", path "a.pdf" and reason "disk full" give "Save:
    // Cannot write: a.pdf: disk full"; an empty path or reason drops out with its colon.
    wxLogError("%s: %s", caption, line);
}

std::unique_ptr<kcProgress> krUnattendedHost::MakeProgress(wxWindow*, const wxString&,
                                                           const wxString&, int)
{
    // Nobody to show it to, and no display to show it on.
    return std::make_unique<kcSilentProgress>();
}
