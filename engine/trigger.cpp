// Running triggers: every stored output route of a name, each for its own report, with the
// parameter values a stored report hands over.

#include "engine/krRunner.h"

#include "db/kcShell.h"
#include "db/kcDatabase.h"
#include "delivery/krFtpDestination.h"
#include "report/tables.h"
#include "engine/mailReport.h"
#include "report/krTriggerRules.h"
#include "report/storedCodes.h"
#include "engine/krRunHost.h"
#include "engine/parameterValue.h"

#include <wx/cmndata.h>
#include <wx/log.h>
#include <wx/window.h>

namespace {
long LongOf(const wxString& text, long fallback)
{
    long value = fallback;
    if (text.empty() || !text.ToLong(&value))
        return fallback;
    return value;
}

// The print data of one page of a printer trigger, asked of the host (a page setup) when the
// stored printer cannot be used; false when the user cancelled that dialog.
bool PrinterTriggerData(kcDatabase& db, krRunHost& host, wxWindow* parent, unsigned triggerId,
                        wxPrintData& data)
{
    const wxPrintData base = kcShell::Get() ? kcShell::Get()->PageSetupPrintData()
                                            : wxPrintData();
    data = triggerRules::TriggerPrintData(db, triggerId, base);
    if (triggerRules::PrintDataUsable(data))
        return true;
    return host.ChoosePageSetup(parent, data);
}

// Outputs one page by the trigger's style; false when the page was not output.
bool OutputTriggerPage(krRunner& runner, kcDatabase& db, unsigned triggerId, unsigned reportId,
                       storedCodes::OutputStyle style, int page)
{
    using storedCodes::OutputStyle;
    const char* const t = tables::kReportTriggers;
    auto text = [&](const char* column) { return db.GetString(t, column, triggerId); };
    switch (style) {
    case OutputStyle::kScreen:
        return runner.View(reportId, page);
    case OutputStyle::kPrinter: {
        wxPrintData data;
        // The stored printer is missing and the user declined to choose another: printing
        // to whatever the default queue is would not be what the trigger asks for.
        if (!PrinterTriggerData(db, runner.Host(), runner.GetParent(), triggerId, data))
            return false;
        return runner.Print(reportId, data, page);
    }
    case OutputStyle::kSaveFile:
        return runner.Save(reportId, text("path"), !text("textOnly").empty(), page);
    case OutputStyle::kSendFtp: {
        krFtpDestination to;
        to.remotePath = text("path");
        to.host = text("server");
        to.user = text("username");
        to.password = text("password");
        to.textOnly = !text("textOnly").empty();
        to.passive = !text("passive").empty();
        return runner.Send(reportId, to, page);
    }
    case OutputStyle::kEmail:
        // The recipients in `path`, the attachment's file name in `device`.
        return MailReport(runner, reportId, text("path"), text("device"),
                          !text("textOnly").empty(), page);
    case OutputStyle::kUnknown:
        break;
    }
    return false;
}
}  // namespace

bool krRunner::RunTrigger(unsigned number, const wxString& triggerName,
                          const wxArrayString* values)
{
    // The window behind the run is not frozen: GTK does not draw a frozen window at all, and
    // what its dialogs uncover showed the grey of the page beneath, not the window's lines.
    const char* const t = tables::kReportTriggers;
    bool allOutput = true;
    kcResult triggers = m_db->RunQuery(
        wxString::Format("select id from %s where name=%s", t, m_db->Quote(triggerName)));
    if (!triggers && m_db->HasError() && CheckConnection())
        EndRun(wxString::Format("Cannot read the triggers named \"%s\": %s", triggerName,
                                m_db->GetError()));
    while (triggers && !m_cancelled && CheckConnection() && triggers.Next()) {
        const unsigned id = triggers.Id(0);
        if (id == 0)
            continue;
        const wxString reportText = m_db->GetString(t, "reportId", id);
        unsigned long reportId = 0;
        if (reportText.empty() || !reportText.ToULong(&reportId))
            continue;
        const unsigned r = static_cast<unsigned>(reportId);

        ClearParameters();
        // A report whose parameters cannot be read gets no values; what it asks for then
        // is asked of the host.
        std::vector<krReportParameter> parameters;
        ReadReportParameters(*m_db, r, parameters);
        size_t k = 0;
        bool valuesOk = true;
        for (const krReportParameter& parameter : parameters) {
            if (m_cancelled)
                break;
            const wxString& name = parameter.name;
            if (name.empty())
                continue;
            wxString given, value, why;
            // A stored value is stored data, not SQL: it passes the same check as a value
            // from the command line. "%PAGE%" itself becomes the page number.
            if (triggerRules::ParameterValue(k, number, values, given)) {
                if (given == "%PAGE%")
                    SetParameter(name, given);
                else if (CheckParameterValue(parameter.type, given, &value, &why))
                    SetParameter(name, value);
                else {
                    wxLogError(
                        "The trigger \"%s\" of report %u was not run: the value \"%s\" "
                        "of the parameter \"%s\" %s",
                        triggerName, r, given, name, why);
                    valuesOk = false;
                }
            }
            ++k;
        }
        if (!valuesOk) {
            allOutput = false;
            continue;
        }

        const wxString styleText = m_db->GetString(t, "outputStyle", id);
        const storedCodes::OutputStyle style = storedCodes::OutputStyleOf(styleText);
        if (style == storedCodes::OutputStyle::kUnknown) {
            // Nothing would be output, and nobody would know.
            wxLogError(
                "The trigger \"%s\" of report %u has the unknown output style %s: "
                "nothing was output",
                triggerName, r, styleText);
            allOutput = false;
            continue;
        }
        const long copies = LongOf(m_db->GetString(t, "runAmount", id), 1);
        for (long copy = 1; copy <= copies && !m_cancelled && !m_failed; ++copy) {
            // A page whose output failed or was declined has been told of; the next page
            // is still due. Each output sets what follows from the page it composed, so a
            // page that was not composed at all (a printer setup nobody gave) ends the loop
            // instead of asking again for pages nobody knows exist.
            if (!ForEachPage([&](int page) {
                    return OutputTriggerPage(*this, *m_db, id, r, style, page);
                }))
                allOutput = false;
        }
    }
    return allOutput && !m_cancelled && !m_failed;
}
