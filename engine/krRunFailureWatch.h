#pragma once
// Whether a run failed while this watch was in place: a failing statement, a refused
// sub-report and the like are logged as errors or messages (the batch run fails on the same
// levels). An output that saw one keeps the user's older file instead of replacing it.
// The runner's HasFailed() does not cover all of them yet: the paged statement that defeats
// its LIMIT, a Report layout that reaches its own report again, a refused text sub-report
// and an unknown parameter type are only logged, so both checks stay.

#include <wx/log.h>

class krRunFailureWatch : public wxLogChain {
public:
    // Passes every record on to the target that was active before.
    krRunFailureWatch() : wxLogChain(nullptr) {}
    bool Failed() const { return m_failed; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level == wxLOG_FatalError || level == wxLOG_Error || level == wxLOG_Message)
            m_failed = true;
        wxLogChain::DoLogRecord(level, msg, info);
    }

private:
    bool m_failed = false;
};
