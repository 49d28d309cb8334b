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
        if (c.whole)
            EXPECT_DOUBLE_EQ(v, c.value);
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

TEST(PreviewGeometry, GripsAtCornersAndEdgesAndTheMiddleMoves)
{
    const wxRect box(10, 20, 40, 30);  // right edge at x 49, bottom at y 49
    struct Case {
        int x, y;
        Grip grip;
    } cases[] = {
        {30, 35, Grip::kMove},       {10, 20, Grip::kTopLeft},     {49, 20, Grip::kTopRight},
        {10, 49, Grip::kBottomLeft}, {49, 49, Grip::kBottomRight}, {13, 23, Grip::kTopLeft},
        {8, 35, Grip::kLeft},        {51, 35, Grip::kRight},       {30, 18, Grip::kTop},
        {30, 51, Grip::kBottom},     {14, 35, Grip::kLeft},        {15, 35, Grip::kMove},
        {7, 35, Grip::kNone},        {30, 52, Grip::kNone},        {100, 100, Grip::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(HitGrip(box, wxPoint(c.x, c.y)), c.grip);
    }
    // A box a few pixels wide still has a middle that moves it.
    EXPECT_EQ(HitGrip(wxRect(0, 0, 7, 7), wxPoint(3, 3)), Grip::kMove);
    EXPECT_EQ(HitGrip(wxRect(0, 0, 7, 7), wxPoint(6, 6)), Grip::kBottomRight);
    EXPECT_EQ(HitGrip(wxRect(0, 0, 0, 7), wxPoint(0, 3)), Grip::kNone);

    EXPECT_EQ(GripCursor(Grip::kMove), wxCURSOR_SIZING);
    EXPECT_EQ(GripCursor(Grip::kLeft), wxCURSOR_SIZEWE);
    EXPECT_EQ(GripCursor(Grip::kBottom), wxCURSOR_SIZENS);
    EXPECT_EQ(GripCursor(Grip::kTopLeft), wxCURSOR_SIZENWSE);
    EXPECT_EQ(GripCursor(Grip::kBottomLeft), wxCURSOR_SIZENESW);
    EXPECT_EQ(GripCursor(Grip::kNone), wxCURSOR_ARROW);
}

TEST(PreviewGeometry, PulledBoxesSnapAndStayOnThePage)
{
    // An 8.5 x 11 page with a half inch margin left and top: x runs from -0.5 to 8.
    const PageIn page{8.5, 11, Margins{0.5, 0.5, 0.5, 0.5}};
    const BoxIn start{1, 2, 3, 1};
    struct Case {
        const char* what;
        Grip grip;
        double dx, dy;
        bool snap;
        BoxIn want;
    } cases[] = {
        {"move snaps", Grip::kMove, 0.33, 0.52, true, {1.35, 2.5, 3, 1}},
        {"move without snap", Grip::kMove, 0.33, 0.52, false, {1.33, 2.52, 3, 1}},
        {"move stops at the left edge", Grip::kMove, -5, 0, true, {-0.5, 2, 3, 1}},
        {"move stops at the right edge", Grip::kMove, 9, 0, true, {5, 2, 3, 1}},
        {"move stops at the bottom", Grip::kMove, 0, 20, true, {1, 9.5, 3, 1}},
        {"right edge", Grip::kRight, 0.52, 7, true, {1, 2, 3.5, 1}},
        {"right edge stops at the page", Grip::kRight, 20, 0, true, {1, 2, 7, 1}},
        {"left edge keeps the right one", Grip::kLeft, 0.5, 0, true, {1.5, 2, 2.5, 1}},
        {"left edge stops at the page", Grip::kLeft, -4, 0, true, {-0.5, 2, 4.5, 1}},
        {"never smaller than the grid", Grip::kBottom, 0, -3, true, {1, 2, 3, 0.05}},
        {"left edge never passes the right", Grip::kLeft, 5, 0, true, {3.95, 2, 0.05, 1}},
        {"corner", Grip::kTopLeft, -0.26, -0.24, true, {0.75, 1.75, 3.25, 1.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoxIn got = PullBox(start, c.grip, c.dx, c.dy, page, c.snap);
        EXPECT_NEAR(got.xIn, c.want.xIn, 1e-9);
        EXPECT_NEAR(got.yIn, c.want.yIn, 1e-9);
        EXPECT_NEAR(got.widthIn, c.want.widthIn, 1e-9);
        EXPECT_NEAR(got.heightIn, c.want.heightIn, 1e-9);
    }
    // A box wider than the page keeps to the page's left edge when moved.
    const BoxIn wide = PullBox(BoxIn{0, 0, 10, 1}, Grip::kMove, 1, 0, page, true);
    EXPECT_DOUBLE_EQ(wide.xIn, -0.5);
}

TEST(PreviewGeometry, InchesAreWrittenAsTheServerReadsThemBack)
{
    struct Case {
        double value;
        bool snapped;
        const char* text;
    } cases[] = {{1.5, true, "1.5"},         {2, true, "2"},           {SnapIn(1.15), true, "1.15"},
                 {-0.25, true, "-0.25"},     {-0.0001, true, "0"},     {0.30000000004, true, "0.3"},
                 {1.2631578, false, "1.263"}, {1.0004, false, "1"},     {12.1, true, "12.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatInches(c.value, c.snapped), c.text);
    }
}
