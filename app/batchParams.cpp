/*
 * Checks a parameter value from the command line against the parameter's type and rewrites it in
 * one fixed form. Accepted text is parsed into numbers and formatted again, so *value receives
 * digits and, for a date, hyphens, not the text as given. On false *why holds the reason and
 * *value is untouched.
 */
#include "app/batchParams.h"

#include "db/storedCodes.h"

#include <wx/datetime.h>
#include <wx/tokenzr.h>

namespace {

// The number dialog's range.
constexpr unsigned long kLargestNumber = 999999;

// Accepts ASCII digits only, which rules out empty text, signs and blanks before ToULong sees
// them.
bool AllDigits(const wxString& text, size_t maxLength)
{
    if (text.empty() || text.length() > maxLength)
        return false;
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

bool BatchParameterValue(storedCodes::ParameterType type, const wxString& given, wxString* value,
                         wxString* why)
{
    using storedCodes::ParameterType;
    switch (type) {
    case ParameterType::kDate: {
        // Empty parts are kept, so "2024--31" gives three parts and fails on the empty month.
        const wxArrayString parts = wxStringTokenize(given, "-", wxTOKEN_RET_EMPTY_ALL);
        unsigned long y = 0, m = 0, d = 0;
        // The month is checked before it is cast for GetNumberOfDays. 2024-02-30 fails because 30
        // > 29; 2024-03-01 passes and becomes 2024-3-1.
        if (parts.size() != 3 || !AllDigits(parts[0], 4) || !AllDigits(parts[1], 2) ||
            !AllDigits(parts[2], 2) || !parts[0].ToULong(&y) || !parts[1].ToULong(&m) ||
            !parts[2].ToULong(&d) || y < 1 || m < 1 || m > 12 || d < 1 ||
            d > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(m - 1), static_cast<int>(y))) {
            *why = "is not a date (YEAR-MONTH-DAY, such as 2024-03-31)";
            return false;
        }
        *value = wxString::Format("%lu-%lu-%lu", y, m, d);
        return true;
    }
    case ParameterType::kMoney:
    case ParameterType::kNumber: {
        unsigned long n = 0;
        // The length limit counts leading zeros: "007" becomes 7, "0000007" is refused.
        if (!AllDigits(given, 6) || !given.ToULong(&n) || n > kLargestNumber) {
            *why = "is not a whole number from 0 to 999999";
            return false;
        }
        *value = wxString::Format("%lu", n);
        return true;
    }
    case ParameterType::kQuickPick: {
        unsigned long id = 0;
        // Ten digits can exceed 32 bits, hence the upper bound: 4294967295 passes, 4294967296 does
        // not.
        if (!AllDigits(given, 10) || !given.ToULong(&id) || id == 0 || id > 0xFFFFFFFFul) {
            *why = "is not a row id (a whole number above 0)";
            return false;
        }
        *value = wxString::Format("%lu", id);
        return true;
    }
    default:
        // No dialog asks for it, so it has no value: a text from the command line would go
        // into the statement as it stands.
        *why = "is refused: the parameter's type is not one of date, money, number and quick "
               "pick, so it takes no value";
        return false;
    }
}
