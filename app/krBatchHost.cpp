/*
 * Answers a report's parameter questions from values given beforehand instead of from dialogs.
 * CheckValues can test all of them before the run; during it each question goes through Answer,
 * which finds the value by name and has CheckParameterValue put it in its standard form. The three
 * overrides then turn that text into a date, a number or a row id. A question without a usable
 * value is logged and fails, leaving the caller's variable as it was.
 */
#include "app/krBatchHost.h"

#include "engine/parameterValue.h"

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

namespace {
// The conversion's success is not tested: the callers pass text that CheckParameterValue has
// already accepted.
long NumberOf(const wxString& text)
{
    long n = 0;
    text.ToLong(&n);
    return n;
}

// A date value as CheckParameterValue writes it ("2024-3-31", or "2024-3-31 23:59:59.5")
// as the date the calendar would have given, with its time of day.
wxDateTime DateOf(const wxString& value)
{
    const wxArrayString date = wxStringTokenize(value.BeforeFirst(' '), "-");
    // wxDateTime counts months from 0, so the 3 of "2024-3-31" becomes 2, which is March.
    wxDateTime answer(static_cast<wxDateTime::wxDateTime_t>(NumberOf(date[2])),
                      static_cast<wxDateTime::Month>(NumberOf(date[1]) - 1),
                      static_cast<int>(NumberOf(date[0])));
    if (!value.Contains(" "))
        return answer;
    const wxArrayString time = wxStringTokenize(value.AfterFirst(' '), ":");
    // Without a point this is the whole text, and the fraction below becomes "000".
    const wxString seconds = time[2].BeforeFirst('.');
    // The fraction's first three digits are its milliseconds: ".5" is 500 of them.
    const wxString fraction = (time[2].AfterFirst('.') + "000").Left(3);
    answer.SetHour(static_cast<wxDateTime::wxDateTime_t>(NumberOf(time[0])));
    answer.SetMinute(static_cast<wxDateTime::wxDateTime_t>(NumberOf(time[1])));
    answer.SetSecond(static_cast<wxDateTime::wxDateTime_t>(NumberOf(seconds)));
    answer.SetMillisecond(static_cast<wxDateTime::wxDateTime_t>(NumberOf(fraction)));
    return answer;
}
}  // namespace

krBatchHost::krBatchHost(const std::vector<std::pair<wxString, wxString>>& values)
    : m_given(values)
{
    // Assignment lets a later value replace an earlier one, while m_given keeps both, so
    // CheckValues tests the replaced one too.
    for (const auto& [name, value] : values)
        m_values[name] = value;
}

bool krBatchHost::CheckValues(kcDatabase& db, unsigned reportId, const wxString& reportName) const
{
    // Parameters that cannot be read are none here; the run then says why.
    std::vector<krReportParameter> parameters;
    ReadReportParameters(db, reportId, parameters);
    std::map<wxString, storedCodes::ParameterType> typeOf;
    for (const krReportParameter& parameter : parameters)
        if (!parameter.name.empty())
            typeOf.emplace(parameter.name, parameter.type);
    // The loop goes on after a fault, so that one run reports every wrong value.
    bool ok = true;
    for (const auto& [name, given] : m_given) {
        const auto found = typeOf.find(name);
        if (found == typeOf.end()) {
            wxLogError("The report \"%s\" has no parameter \"%s\"", reportName, name);
            ok = false;
            continue;
        }
        wxString value, why;
        // Only the verdict counts here; the converted text is dropped, and Answer converts again
        // when the question comes.
        if (!CheckParameterValue(found->second, given, &value, &why)) {
            wxLogError("--param %s: \"%s\" %s", name, given, why);
            ok = false;
        }
    }
    return ok;
}

bool krBatchHost::Answer(const krParameterQuestion& question, storedCodes::ParameterType type,
                         wxString& value) const
{
    const auto given = m_values.find(question.name);
    if (given == m_values.end()) {
        CannotAsk(wxString::Format("a value for the parameter \"%s\"", question.name));
        return false;
    }
    wxString why;
    // The type is that of the question being asked, so a value is tested here even if CheckValues
    // was not called.
    if (!CheckParameterValue(type, given->second, &value, &why)) {
        wxLogError("--param %s: \"%s\" %s", question.name, given->second, why);
        return false;
    }
    return true;
}

bool krBatchHost::AskDate(wxWindow*, const krParameterQuestion& question, wxDateTime& date)
{
    wxString value;
    if (!Answer(question, storedCodes::ParameterType::kDate, value))
        return false;
    date = DateOf(value);
    return true;
}

bool krBatchHost::AskNumber(wxWindow*, const krParameterQuestion& question, long& number)
{
    wxString value;
    if (!Answer(question, storedCodes::ParameterType::kNumber, value))
        return false;
    number = NumberOf(value);
    return true;
}

krAnswer krBatchHost::ChooseQuickPick(wxWindow*, kcDatabase&, const krParameterQuestion& question,
                                      unsigned& rowId)
{
    wxString value;
    // A missing or malformed value counts as a cancelled choice, as when the windowed host's
    // chooser returns row 0.
    if (!Answer(question, storedCodes::ParameterType::kQuickPick, value))
        return krAnswer::kCancelled;
    unsigned long id = 0;
    value.ToULong(&id);
    rowId = static_cast<unsigned>(id);
    return krAnswer::kGiven;
}
