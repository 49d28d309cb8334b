#pragma once
// The one rule a parameter's value passes before it goes into a query text, wherever it comes
// from: a dialog, the batch command line, a stored report's parameter query, the outer record
// of a sub-report. Values are placed into SQL as plain text (a Number placeholder stands
// unquoted), so escaping alone does not keep a value from being SQL: each is held to the form
// its parameter's dialog gives.

#include "report/storedCodes.h"

#include <wx/string.h>

#include <vector>

class kcDatabase;
class wxDateTime;

// A parameter of a report as its row gives it.
struct krReportParameter {
    wxString name;  // empty for a row without one
    storedCodes::ParameterType type = storedCodes::ParameterType::kNone;
};
// The parameters of a report in runOrder; false when the statement failed (the connection
// holds the server's error).
bool ReadReportParameters(kcDatabase& db, unsigned reportId,
                          std::vector<krReportParameter>& parameters);

// A date parameter's value, however it was given: year, month and day without leading zeros
// ("%d-%d-%d"), and the time of day only when the date has one (a DATETIME column's
// " HH:MM:SS", with its milliseconds when there are any).
wxString DateParameterValue(const wxDateTime& date);

// The value as the parameter's dialog writes it ("%d-%d-%d" for a date, with the time of day a
// DATETIME column adds kept as it is; the number; the row id), or false with why it is refused
// ("is not a whole number from 0 to 999999"). A parameter of an unknown type (or none) has no
// dialog and takes no value.
bool CheckParameterValue(storedCodes::ParameterType type, const wxString& given, wxString* value,
                         wxString* why);
