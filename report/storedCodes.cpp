/*
 * Reads the small integer codes of report table cells into enums. Each cast follows a range check,
 * because the enums also have members beyond the stored codes.
 */
#include "report/storedCodes.h"

namespace storedCodes {

LayoutType LayoutTypeOf(const wxString& cell)
{
    long code = -1;
    if (cell.empty() || !cell.ToLong(&code) || code < 0 || code > 3)
        return LayoutType::kNone;
    return static_cast<LayoutType>(code);
}

ShowOn ShowOnOf(const wxString& cell)
{
    // A partly numeric text counts by its leading number, as it always has.
    long code = 0;
    // The result is not needed: "2 pages" fails to convert yet leaves 2 in code, and "abc" leaves
    // the 0.
    cell.ToLong(&code);
    if (code == 1)
        return ShowOn::kFirstPage;
    if (code == 2)
        return ShowOn::kAllButFirst;
    return ShowOn::kAllPages;
}

bool ShowsOnPage(ShowOn showOn, int page)
{
    switch (showOn) {
    case ShowOn::kFirstPage:
        return page == 1;
    case ShowOn::kAllButFirst:
        return page != 1;
    case ShowOn::kAllPages:
        break;
    }
    return true;
}

ParameterType ParameterTypeFromCode(long code)
{
    // Unchecked, a stored 5 would be cast to kNone, which stands for a cell without a value.
    if (code < 0 || code > 3)
        return ParameterType::kUnknown;
    return static_cast<ParameterType>(code);
}

ParameterType ParameterTypeOf(const wxString& cell)
{
    if (cell.empty())
        return ParameterType::kNone;
    long code = -1;
    if (!cell.ToLong(&code))
        return ParameterType::kUnknown;
    return ParameterTypeFromCode(code);
}

OutputStyle OutputStyleOf(const wxString& cell)
{
    if (cell.empty())
        return OutputStyle::kScreen;
    long code = -1;
    if (!cell.ToLong(&code) || code < 0 || code > static_cast<long>(OutputStyle::kEmail))
        return OutputStyle::kUnknown;
    return static_cast<OutputStyle>(code);
}

}  // namespace storedCodes
