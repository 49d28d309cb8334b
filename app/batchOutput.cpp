#include "app/batchOutput.h"

#include "app/batchOptions.h"
#include "engine/parameterValue.h"
#include "app/batchRun.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "delivery/krFtpDestination.h"
#include "engine/krRunner.h"
#include "engine/storedReport.h"

#include <wx/log.h>

#include <map>

namespace {

struct ReportParameter {
    storedCodes::ParameterType type = storedCodes::ParameterType::kNone;
};

// The report's named parameters, by name.
std::map<wxString, ReportParameter> ParametersOf(kcDatabase& db, unsigned reportId)
{
    std::map<wxString, ReportParameter> parameters;
    kcResult rows = db.RunQuery(wxString::Format(
        "select name, paramType from %s where reportId=%u order by runOrder",
        tables::kReportParameters, reportId));
    while (rows.Next()) {
        if (rows.IsNull(0) || rows.Field(0).empty())
            continue;
        ReportParameter p;
        p.type = storedCodes::ParameterTypeOf(rows.Field(1));
        parameters.emplace(rows.Field(0), p);
    }
    return parameters;
}

// The --param values as the report's parameter dialogs would have given them.
bool GiveParameters(kcDatabase& db, unsigned reportId, const BatchOptions& options,
                    krRunner& runner)
{
    const std::map<wxString, ReportParameter> parameters = ParametersOf(db, reportId);
    bool ok = true;
    for (const auto& [name, given] : options.params) {
        const auto found = parameters.find(name);
        if (found == parameters.end()) {
            wxLogError("The report \"%s\" has no parameter \"%s\"", options.report, name);
            ok = false;
            continue;
        }
        wxString value, why;
        if (!CheckParameterValue(found->second.type, given, &value, &why)) {
            wxLogError("--param %s: \"%s\" %s", name, given, why);
            ok = false;
            continue;
        }
        runner.SetParameter(name, value);
    }
    return ok;
}

}  // namespace

bool SaveReportInBatch(kcDatabase& db, const BatchOptions& options)
{
    wxString error;
    const unsigned reportId = FindNamedRow(db, tables::kReports, options.report, "report", &error);
    if (!reportId) {
        wxLogError("%s", error);
        return false;
    }
    krRunner runner(nullptr, &db, reportId);
    runner.SetCsvByteOrderMark(options.csvByteOrderMark);
    runner.SetCsvSeparator(options.csvSeparator);
    runner.SetCsvHeader(!options.csvNoHeader);
    if (!GiveParameters(db, reportId, options, runner))
        return false;
    // The reports page's Save button: text exactly for "txt" after the last "."; the runner
    // picks PDF or JPEG by the path.
    const bool textOnly = IsTextOutputPath(options.output);
    // A failing Save has said why: a missing parameter, a file it cannot write.
    return runner.ForEachPage(
        [&](int page) { return runner.Save(reportId, options.output, textOnly, page); },
        krRunner::PageFailure::kStop);
}

bool RunStoredReportInBatch(kcDatabase& db, const BatchOptions& options)
{
    wxString error;
    const unsigned storedId =
        FindNamedRow(db, tables::kStoredReports, options.stored, "stored report", &error);
    if (!storedId) {
        wxLogError("%s", error);
        return false;
    }
    // The stored reports list's Run, with no window to own its dialogs; a failure has been
    // logged where it happened.
    return RunStoredReport(nullptr, &db, storedId);
}
