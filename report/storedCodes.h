#pragma once
// The codes the report tables store as small integers, as named values, each with the one
// rule that reads it from a cell's text (empty for NULL).

#include <wx/string.h>

namespace storedCodes {

// reportQueryLayouts.type: how a query's records are drawn.
enum class LayoutType { kText = 0, kString = 1, kImage = 2, kReport = 3, kNone };
// The whole text is one of the four codes; anything else (no value included) draws nothing.
LayoutType LayoutTypeOf(const wxString& cell);

// reportQueryLayouts.DisplayPage: the pages a query is drawn on.
enum class ShowOn { kAllPages = 0, kFirstPage = 1, kAllButFirst = 2 };
// The text's leading integer; no value, none or another one counts as all pages.
ShowOn ShowOnOf(const wxString& cell);
bool ShowsOnPage(ShowOn showOn, int page);

// reportParameters.paramType: how a parameter's value is asked for.
enum class ParameterType { kDate = 0, kMoney = 1, kNumber = 2, kQuickPick = 3, kUnknown, kNone };
// kNone for no value (the run stops), kUnknown for any text that is not one of the codes.
ParameterType ParameterTypeOf(const wxString& cell);
ParameterType ParameterTypeFromCode(long code);

// reportTriggers.outputStyle: the route a trigger outputs by.
enum class OutputStyle {
    kScreen = 0,
    kPrinter = 1,
    kSaveFile = 2,
    kSendFtp = 3,
    kEmail = 4,
    kUnknown
};
// No value is the screen; a text that is not one of the codes is kUnknown.
OutputStyle OutputStyleOf(const wxString& cell);

// The index a choice control stores for a code.
template <typename Code>
constexpr int ChoiceIndex(Code code)
{
    return static_cast<int>(code);
}

}  // namespace storedCodes
