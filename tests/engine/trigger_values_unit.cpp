#include "report/krTriggerRules.h"

#include <gtest/gtest.h>

TEST(TriggerParameterValues, ValuesListFirstThenTheNumber)
{
    // A parameter query row "7, text" for a report of three parameters.
    wxArrayString row;
    row.Add("7");
    row.Add("text");
    const wxString expected[] = {"7", "text", "7"};
    for (size_t k = 0; k < 3; ++k) {
        wxString value;
        ASSERT_TRUE(triggerRules::ParameterValue(k, 7, &row, value)) << k;
        EXPECT_EQ(value, expected[k]) << k;
    }

    // A row holding 0 for a report of one parameter: the list covers it, nothing is asked.
    wxArrayString zero;
    zero.Add("0");
    wxString value;
    ASSERT_TRUE(triggerRules::ParameterValue(0, 0, &zero, value));
    EXPECT_EQ(value, "0");
    // ... but a second parameter would be asked for.
    EXPECT_FALSE(triggerRules::ParameterValue(1, 0, &zero, value));

    // No list: the number, or nothing when it is 0.
    ASSERT_TRUE(triggerRules::ParameterValue(0, 42, nullptr, value));
    EXPECT_EQ(value, "42");
    EXPECT_FALSE(triggerRules::ParameterValue(0, 0, nullptr, value));
}
