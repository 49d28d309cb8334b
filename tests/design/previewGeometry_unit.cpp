#include "db/kcDatabase.h"
#include "design/previewGeometry.h"

#include <gtest/gtest.h>

using namespace preview;

TEST(PreviewGeometry, WholeNumbersOnly)
{
    struct Case {
        const char* text;
        bool whole;
        double value;
    } cases[] = {{"7.9", true, 7.9}, {"0", true, 0},     {"-2", true, -2},  {"", false, 0},
                 {"12abc", false, 0}, {"abc", false, 0}, {"1,5", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -99;
        EXPECT_EQ(ParseWholeNumber(c.text, &v), c.whole);
        if (c.whole) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
    // Leading number of a text as the server would read it.
    EXPECT_DOUBLE_EQ(kcDatabase::TextToDouble("2.5in"), 2.5);
    EXPECT_DOUBLE_EQ(kcDatabase::TextToDouble(""), 0);
}

TEST(PreviewGeometry, PageFitsTheTighterDimension)
{
    const PageGeometry tall = FitPage(wxSize(170, 220), 7.9, 10.45);
    EXPECT_DOUBLE_EQ(tall.pixelsPerInch, 200 / 10.45);
    EXPECT_EQ(tall.pagePx.height, 200);
    EXPECT_EQ(tall.pagePx.y, 10);
    const PageGeometry wide = FitPage(wxSize(170, 220), 11, 8.5);
    EXPECT_DOUBLE_EQ(wide.pixelsPerInch, 130 / 11.0);
    EXPECT_EQ(wide.pagePx.x, 20);

    const Margins m{1, 1, 0.5, 0.5};
    const wxRect box = MarginBox(tall, 7.9, 10.45, m);
    EXPECT_EQ(box.x, static_cast<int>(1 * tall.pixelsPerInch + tall.pagePx.x));
    EXPECT_EQ(box.width, static_cast<int>(5.9 * tall.pixelsPerInch));
    const Margins tooWide{5, 5, 0, 0};
    EXPECT_LE(MarginBox(tall, 7.9, 10.45, tooWide).width, 0);
    const wxRect q = QueryBox(tall, m, 1, 2, 3, 0);
    EXPECT_EQ(q.x, static_cast<int>(2 * tall.pixelsPerInch + tall.pagePx.x));
    EXPECT_EQ(q.height, 0);
}
