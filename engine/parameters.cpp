// Parameter values of a run: asking the host for them and substituting them into query texts.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/storedCodes.h"
#include "report/tables.h"
#include "engine/krRunHost.h"
#include "engine/parameterValue.h"

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

namespace {

// The number dialog's range.
constexpr unsigned long kLargestNumber = 999999;

// ToULong by itself would also take a sign or leading blanks, so the callers test the characters
// here first. The length limit keeps a run of digits from growing past what the range checks after
// it expect. An empty text is no number.
bool AllDigits(const wxString& text, size_t maxLength)
{
    if (text.empty() || text.length() > maxLength)
        return false;
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// " HH:MM:SS" with an optional fraction, as a DATETIME column follows its date.
bool IsTimeOfDay(const wxString& text)
{
    // Empty parts are kept, so that "12::30" still has three parts and its empty middle one is
    // refused by AllDigits instead of being skipped.
    const wxArrayString parts = wxStringTokenize(text, ":", wxTOKEN_RET_EMPTY_ALL);
    if (parts.size() != 3)
        return false;
    unsigned long h = 0, m = 0, s = 0;
    const wxString seconds = parts[2].BeforeFirst('.');
    // A missing fraction counts as "0", but a point with nothing after it leaves an empty fraction
    // and is refused: "7:05:09" and "7:05:09.25" pass, "7:05:09." does not.
    const wxString fraction = parts[2].Contains(".") ? parts[2].AfterFirst('.') : wxString("0");
    return AllDigits(parts[0], 2) && AllDigits(parts[1], 2) && AllDigits(seconds, 2) &&
           AllDigits(fraction, 6) && parts[0].ToULong(&h) && parts[1].ToULong(&m) &&
           seconds.ToULong(&s) && h < 24 && m < 60 && s < 60;
}

}  // namespace

// Exactly one of the two outputs is written, *value on true and *why on false, and neither pointer
// is tested for null. Dates, numbers and ids are formatted again from the parsed number, so "007"
// comes out as "7".
bool CheckParameterValue(storedCodes::ParameterType type, const wxString& given, wxString* value,
                         wxString* why)
{
    using storedCodes::ParameterType;
    switch (type) {
    case ParameterType::kDate: {
        const wxString date = given.BeforeFirst(' ');
        const wxString time = given.Contains(" ") ? given.AfterFirst(' ') : wxString();
        const wxArrayString parts = wxStringTokenize(date, "-", wxTOKEN_RET_EMPTY_ALL);
        unsigned long y = 0, m = 0, d = 0;
        // The month's range is tested before GetNumberOfDays, which needs a valid month:
        // "2023-02-29" fails there because 29 > 28. The blank is looked for in the given text and
        // not in time, so a date with a trailing blank and no time after it is refused too.
        if (parts.size() != 3 || !AllDigits(parts[0], 4) || !AllDigits(parts[1], 2) ||
            !AllDigits(parts[2], 2) || !parts[0].ToULong(&y) || !parts[1].ToULong(&m) ||
            !parts[2].ToULong(&d) || y < 1 || m < 1 || m > 12 || d < 1 ||
            d > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(m - 1),
                                            static_cast<int>(y)) ||
            (given.Contains(" ") && !IsTimeOfDay(time))) {
            *why = "is not a date (YEAR-MONTH-DAY, such as 2024-03-31)";
            return false;
        }
        *value = DateParameterValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d),
                                               static_cast<wxDateTime::Month>(m - 1),
                                               static_cast<int>(y)));
        // The time has passed IsTimeOfDay and is added as it was typed, leading zeros included:
        // "2024-03-31 07:05:09" becomes "2024-3-31 07:05:09".
        if (!time.empty())
            *value += " " + time;
        return true;
    }
    case ParameterType::kMoney:
    case ParameterType::kNumber: {
        unsigned long n = 0;
        // Money follows the same rule as a number: digits only, so "12.50" and "-3" are refused,
        // while "000042" is accepted and becomes "42".
        if (!AllDigits(given, 6) || !given.ToULong(&n) || n > kLargestNumber) {
            *why = "is not a whole number from 0 to 999999";
            return false;
        }
        *value = wxString::Format("%lu", n);
        return true;
    }
    case ParameterType::kQuickPick: {
        unsigned long id = 0;
        // Ten digits can exceed 32 bits, hence the upper bound: 4294967295 is the last id
        // accepted. Zero is no row.
        if (!AllDigits(given, 10) || !given.ToULong(&id) || id == 0 || id > 0xFFFFFFFFul) {
            *why = "is not a row id (a whole number above 0)";
            return false;
        }
        *value = wxString::Format("%lu", id);
        return true;
    }
    default:
        // No dialog asks for it, so it has no value: a text from elsewhere would go into the
        // statement as it stands.
        *why =
            "is refused: the parameter's type is not one of date, money, number and quick "
            "pick, so it takes no value";
        return false;
    }
}

// What this writes for a year of up to four digits passes CheckParameterValue again unchanged.
// wxDateTime counts months from 0, so March, month 2, is written as 3.
wxString DateParameterValue(const wxDateTime& date)
{
    wxString value = wxString::Format("%d-%d-%d", date.GetYear(),
                                      static_cast<int>(date.GetMonth()) + 1, date.GetDay());
    // Compared with its own start of day, which is not always 00:00 where the clocks go
    // forward at midnight: a calendar's date has no time of day.
    if (date == date.GetDateOnly())
        return value;
    value += wxString::Format(" %02u:%02u:%02u", static_cast<unsigned>(date.GetHour()),
                              static_cast<unsigned>(date.GetMinute()),
                              static_cast<unsigned>(date.GetSecond()));
    // Three digits with leading zeros, since the text is a decimal fraction: 50 milliseconds are
    // ".050", not ".50".
    if (const unsigned milliseconds = date.GetMillisecond())
        value += wxString::Format(".%03u", milliseconds);
    return value;
}

bool ReadReportParameters(kcDatabase& db, unsigned reportId,
                          std::vector<krReportParameter>& parameters)
{
    parameters.clear();
    kcResult rows = db.RunQuery(
        wxString::Format("select name, paramType from %s where reportId=%u order by runOrder",
                         tables::kReportParameters, reportId));
    // A missing result counts as a failure only when the connection has an error. The list was
    // cleared before, so a failed read leaves it empty.
    if (!rows && db.HasError())
        return false;
    while (rows.Next()) {
        krReportParameter parameter;
        // A NULL name stays empty, and SubstituteParameters replaces nothing for it.
        if (!rows.IsNull(0))
            parameter.name = rows.Field(0);
        parameter.type = storedCodes::ParameterTypeOf(rows.Field(1));
        parameters.push_back(parameter);
    }
    return true;
}

// m_names and m_values run in parallel: the value at an index belongs to the name at the same
// index, so both must change together.
void krRunner::ClearParameters()
{
    m_names.Clear();
    m_values.Clear();
}

// Each name is held once: setting it again replaces its value in place. Names are compared with
// case, so "Id" and "ID" are two parameters.
void krRunner::SetParameter(const wxString& name, const wxString& value)
{
    const int at = m_names.Index(name, true);
    if (at != wxNOT_FOUND) {
        m_values[at] = value;
        return;
    }
    m_names.Add(name);
    m_values.Add(value);
}

// The pointer leads into m_values, so it is good only until the next SetParameter or
// ClearParameters.
const wxString* krRunner::FindParameter(const wxString& name) const
{
    const int at = m_names.Index(name, true);
    return at == wxNOT_FOUND ? nullptr : &m_values[at];
}

bool krRunner::AskParameters(unsigned reportId)
{
    kcResult params = m_db->RunQuery(
        wxString::Format("select id from %s where reportId=%u order by runOrder",
                         tables::kReportParameters, reportId));
    if (!params) {
        // Asking nothing would run the queries with their placeholders in them.
        if (m_db->HasError() && CheckConnection())
            EndRun(wxString::Format("Cannot read the parameters of report %u: %s", reportId,
                                    m_db->GetError()));
        // No result and no error lets the run go on without questions, unless it has already
        // failed.
        return !m_failed;
    }
    while (params.Next()) {
        const unsigned id = params.Id(0);
        if (id == 0)
            continue;
        if (!AskParameter(id))
            return false;
    }
    return CheckConnection();
}

// True means that the asking may go on, not that a value was set; false ends it for the whole
// report.
bool krRunner::AskParameter(unsigned parameterId)
{
    const wxString name = m_db->GetString(tables::kReportParameters, "name", parameterId);
    // A value set beforehand is not asked for again, and a name shared by two rows is asked for
    // once.
    if (FindParameter(name))
        return true;
    using storedCodes::ParameterType;
    const ParameterType type = storedCodes::ParameterTypeOf(
        m_db->GetString(tables::kReportParameters, "paramType", parameterId));
    krParameterQuestion question;
    question.name = name;
    if (type == ParameterType::kNone) {
        Host().ParameterWithoutType(question);
        return false;
    }
    question.prompt = m_db->GetString(tables::kReportParameters, "prompt", parameterId);
    switch (type) {
    case ParameterType::kDate: {
        wxDateTime date;
        if (!Host().AskDate(m_parent, question, date))
            return false;
        SetParameter(name, DateParameterValue(date));
        return true;
    }
    case ParameterType::kMoney:
    case ParameterType::kNumber: {
        long value = -1;
        // value starts at -1, so an answer that leaves it untouched counts as none.
        if (!Host().AskNumber(m_parent, question, value) || value < 0)
            return false;
        SetParameter(name, wxString::Format("%d", static_cast<int>(value)));
        return true;
    }
    case ParameterType::kQuickPick: {
        question.quickPickClass = m_db->GetString(tables::kReportParameters, "paramClass",
                                                  parameterId);
        unsigned id = 0;
        switch (Host().ChooseQuickPick(m_parent, *m_db, question, id)) {
        case krAnswer::kGiven:
            // Row id 0 is no row, so such an answer is handled like a cancelled one.
            if (id == 0)
                return false;
            SetParameter(name, wxString::Format("%u", id));
            return true;
        // The run goes on with no value set, and the parameter's placeholder stays in the query
        // text.
        case krAnswer::kNone:
            return true;
        case krAnswer::kCancelled:
            return false;
        }
        return false;
    }
    default:
        wxLogMessage("UNKNOWN PARAMETER TYPE");
        return true;
    }
}

// text is left as the caller gave it when the query has no report id.
void krRunner::GetQueryText(unsigned queryId, wxString& text)
{
    const wxString reportText = m_db->GetString(tables::kReportQueries, "reportId", queryId);
    unsigned long reportId = 0;
    if (reportText.empty())
        return;
    reportText.ToULong(&reportId);
    text = m_db->GetString(tables::kReportQueries, "query", queryId);
    SubstituteParameters(text, ReadParameterNames(static_cast<unsigned>(reportId)));
}

wxArrayString krRunner::ReadParameterNames(unsigned reportId)
{
    wxArrayString names;
    kcResult params = m_db->RunQuery(
        wxString::Format("select name from %s where reportId=%u order by runOrder",
                         tables::kReportParameters, reportId));
    // On a failed read the run is ended through EndRun if the connection still stands, and the
    // caller gets an empty list.
    if (params)
        while (params.Next())
            names.Add(params.Field(0));
    else if (m_db->HasError() && CheckConnection())
        EndRun(wxString::Format("Cannot read the parameters of report %u: %s", reportId,
                                m_db->GetError()));
    return names;
}

// Changes text in place, at every occurrence: with "from" set to 2024-3-31, each %from% becomes
// 2024-3-31. A name without a value keeps its placeholder.
void krRunner::SubstituteParameters(wxString& text, const wxArrayString& names)
{
    // Values come from users and from stored data (an outer record, a parameter query), so
    // each is escaped as it goes in; the query text supplies the quotes around it. Values
    // from outside a report's own data (the command line, a stored report) have passed
    // CheckParameterValue before they were set.
    for (const wxString& name : names) {
        // "%%" is no placeholder: a parameter without a name replaces nothing.
        if (const wxString* value = name.empty() ? nullptr : FindParameter(name))
            text.Replace(wxString::Format("%%%s%%", name), m_db->Escape(*value));
    }
    // The page number is looked up by itself because the report's own parameter list need not name
    // it.
    if (const wxString* page = FindParameter("PAGE"))
        text.Replace("%PAGE%", m_db->Escape(*page));
}
