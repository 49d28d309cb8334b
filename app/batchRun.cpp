#include "app/batchRun.h"

#include "app/batchOptions.h"
#include "app/batchOutput.h"
#include "app/batchProfile.h"
#include "app/krBatchHost.h"
#include "app/myConfig.h"
#include "db/kcDatabase.h"
#include "output/headless.h"
#include "output/krOutputFile.h"
#include "engine/krRunHost.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <vector>

namespace {

const char* const kProgram = "vexa-reports";

// The console application object: created before the toolkit starts, so that it does not
// create the windowed one (whose start needs a display).
class BatchApp : public wxAppConsole {};

// Everything the run would show in a message box or the log goes to stderr, one line per
// message. Errors, and the messages database failures are logged with, make the run fail;
// warnings (a skipped screen output) do not.
class BatchLog : public wxLog {
public:
    BatchLog() { m_previous = wxLog::SetActiveTarget(this); }
    ~BatchLog() override { wxLog::SetActiveTarget(m_previous); }
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        const char* kind = "";
        switch (level) {
        case wxLOG_FatalError:
        case wxLOG_Error:
            kind = "error: ";
            m_failed = true;
            break;
        case wxLOG_Message:
            m_failed = true;
            break;
        case wxLOG_Warning:
            kind = "warning: ";
            break;
        default:
            if (level > wxLOG_Info)
                return;
        }
        wxString line = msg;
        line.Replace("\r", "");
        line.Replace("\n", " ");
        std::fprintf(stderr, "%s: %s%s\n", kProgram, kind,
                     static_cast<const char*>(line.utf8_str()));
        std::fflush(stderr);
    }

private:
    wxLog* m_previous = nullptr;
    bool m_failed = false;
};


void ReportAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    wxLogError("internal error at %s:%d (%s): %s %s", file, line, func, cond, msg);
}

wxString ArgumentText(const char* arg)
{
    wxString text = wxString::FromUTF8(arg);
    if (text.empty() && *arg)
        text = wxString(arg, wxConvLibc);
    return text;
}

}  // namespace

int RunBatch(const BatchOptions& options)
{
    BatchLog log;
    // Nobody to ask: the --param values answer for the parameters; anything else a run
    // would ask is an error line, and that output is not made.
    krBatchHost host(options.params);
    host.SetSendWithoutReview(options.sendWithoutReview);
    krRunHostScope hosted(host);
    wxSetAssertHandler(ReportAssert);
    // A run stopped by SIGTERM or Ctrl-C leaves no temporary copy of a report behind.
    krTempFiles::RemoveOnSignals();
    StartHeadless();
    wxInitAllImageHandlers();

    bool ok = false;
    {
        myConfig* store = myConfig::Get();
        kcProfile profile;
        if (!FindProfileByTitle(*store, options.profile, &profile)) {
            wxLogError("There is no database profile titled \"%s\"", options.profile);
        } else {
            // As after a connection through "Choose Database": the values of this profile
            // are the current ones, for whatever reads them.
            profiles::SetCurrent(profile);
            kcDatabase db(profile.host, profile.database, profile.user, profile.pass,
                          profiles::ParsePort(profile.port),
                          options.haveTimeout ? options.timeoutSeconds
                                              : profiles::ParseTimeout(profile.timeout));
            if (!db.IsConnected()) {
                wxLogError("Cannot connect with the profile \"%s\": %s", profile.title,
                           db.GetError());
            } else if (options.action == BatchOptions::Action::Save) {
                ok = SaveReportInBatch(db, options, host);
            } else {
                ok = RunStoredReportInBatch(db, options);
            }
        }
    }
    delete wxConfigBase::Set(nullptr);
    return ok && !log.Failed() ? kBatchOk : kBatchFailed;
}

bool ReadCommandLine(int argc, char** argv, BatchOptions* options)
{
    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(ArgumentText(argv[i]));
    wxString error;
    if (ParseBatchOptions(args, options, &error))
        return true;
    std::fprintf(stderr, "%s: %s\n%sTry '%s --help'.\n", kProgram,
                 static_cast<const char*>(error.utf8_str()),
                 static_cast<const char*>(BatchSynopsis().utf8_str()), kProgram);
    return false;
}

int RunConsole(const BatchOptions& options, char* program)
{
    if (options.action == BatchOptions::Action::Help) {
        std::fputs(BatchUsage().utf8_str(), stdout);
        return kBatchOk;
    }
    wxApp::SetInstance(new BatchApp);
    int toolkitArgc = 1;
    char* toolkitArgv[] = {program, nullptr};
    wxInitializer toolkit(toolkitArgc, toolkitArgv);
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "%s: error: the toolkit could not be started\n", kProgram);
        return kBatchFailed;
    }
    return RunBatch(options);
}
