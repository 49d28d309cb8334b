/*
 * Pins down how code cells read as text become enum values, and how those values turn back into
 * choice indexes. Each test walks a table of cells with their expected results, using checks that
 * let the remaining rows run after a failure. The rules differ by type: a ShowOn cell counts by
 * its leading number, while in the other three a trailing letter spoils the code. An empty cell
 * and an unknown code are told apart only for parameter types and output styles.
 */
#include "report/storedCodes.h"

#include <gtest/gtest.h>

using namespace storedCodes;

TEST(StoredCodes, LayoutTypeIsOneOfFourCodesOrNothingIsDrawn)
{
    const struct {
        const char* cell;
        LayoutType type;
    } cases[] = {
        {"0", LayoutType::kText},   {"1", LayoutType::kString}, {"2", LayoutType::kImage},
        {"3", LayoutType::kReport}, {"", LayoutType::kNone},    {"4", LayoutType::kNone},
        {"-1", LayoutType::kNone},  {"1x", LayoutType::kNone},  {"abc", LayoutType::kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayoutTypeOf(c.cell), c.type) << '"' << c.cell << '"';
}

TEST(StoredCodes, ShowOnCountsByTheLeadingNumberAndElseAllPages)
{
    // "1x" reads as 1 and so shows on the first page only; "abc" has no leading number and "3" is
    // no known code, so both fall back to all pages.
    const struct {
        const char* cell;
        ShowOn showOn;
        bool onFirst, onSecond;
    } cases[] = {
        {"0", ShowOn::kAllPages, true, true},     {"1", ShowOn::kFirstPage, true, false},
        {"2", ShowOn::kAllButFirst, false, true}, {"", ShowOn::kAllPages, true, true},
        {"3", ShowOn::kAllPages, true, true},     {"1x", ShowOn::kFirstPage, true, false},
        {"abc", ShowOn::kAllPages, true, true},
    };
    for (const auto& c : cases) {
        // Names the cell in a failure of any of the three checks below, which otherwise show only
        // the values compared.
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(ShowOnOf(c.cell), c.showOn);
        EXPECT_EQ(ShowsOnPage(c.showOn, 1), c.onFirst);
        EXPECT_EQ(ShowsOnPage(c.showOn, 2), c.onSecond);
    }
}

TEST(StoredCodes, ParameterTypeTellsNoTypeFromAnUnknownOne)
{
    const struct {
        const char* cell;
        ParameterType type;
    } cases[] = {
        {"0", ParameterType::kDate},     {"1", ParameterType::kMoney},
        {"2", ParameterType::kNumber},   {"3", ParameterType::kQuickPick},
        {"", ParameterType::kNone},      {"4", ParameterType::kUnknown},
        {"-1", ParameterType::kUnknown}, {"2x", ParameterType::kUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParameterTypeOf(c.cell), c.type) << '"' << c.cell << '"';
    EXPECT_EQ(ParameterTypeFromCode(3), ParameterType::kQuickPick);
    EXPECT_EQ(ParameterTypeFromCode(4), ParameterType::kUnknown);
    EXPECT_EQ(ParameterTypeFromCode(-1), ParameterType::kUnknown);
}

TEST(StoredCodes, OutputStyleWithNoValueIsTheScreen)
{
    // Only the empty cell shares kScreen with "0"; a malformed or out-of-range cell gives kUnknown
    // and does not fall back to the screen.
    const struct {
        const char* cell;
        OutputStyle style;
    } cases[] = {
        {"0", OutputStyle::kScreen},   {"1", OutputStyle::kPrinter},
        {"2", OutputStyle::kSaveFile}, {"3", OutputStyle::kSendFtp},
        {"", OutputStyle::kScreen},    {"4", OutputStyle::kEmail},
        {"5", OutputStyle::kUnknown},  {"-1", OutputStyle::kUnknown},
        {"1x", OutputStyle::kUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputStyleOf(c.cell), c.style) << '"' << c.cell << '"';
    // The choices store the codes as their indexes.
    EXPECT_EQ(ChoiceIndex(OutputStyle::kSendFtp), 3);
    // The cell "2" reads as kImage, and kImage gives index 2 again, so a choice's position must
    // stay equal to its code.
    EXPECT_EQ(ChoiceIndex(LayoutType::kImage), 2);
}
