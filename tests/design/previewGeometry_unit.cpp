#include "db/kcDatabase.h"
#include "design/previewGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace preview;

TEST(PreviewGeometry, WholeNumbersOnly)
{
    struct Case {
        const char* text;
        bool whole;
        double value;
    } cases[] = {{"7.9", true, 7.9},  {"0", true, 0},    {"-2", true, -2}, {"", false, 0},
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

namespace {

// The space between a page and the panel's edges, in pixels.
struct Gaps {
    int left, right, top, bottom;
};

Gaps GapsAround(const wxRect& inner, const wxRect& outer)
{
    return {inner.x - outer.x, outer.GetRight() - inner.GetRight(), inner.y - outer.y,
            outer.GetBottom() - inner.GetBottom()};
}

// Whole pixels cut each side short by less than one: a proportion of w by h pixels is that of
// wIn by hIn inches when the two differ by less than a pixel in either direction.
::testing::AssertionResult SameProportion(const wxRect& px, double wIn, double hIn)
{
    const double off = std::abs(px.width * hIn - px.height * wIn);
    if (off <= std::max(wIn, hIn))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << px.width << " x " << px.height << " px is not the shape of " << wIn << " x " << hIn
           << " in";
}

enum class Limit { Height, Width };

// A page's corner and its size are each cut to whole pixels, so the space on its far side may
// be up to two pixels off.
constexpr int kCutPx = 2;

}  // namespace

// The page sits inside the panel, centred, with its shape; the dimension that limits it keeps
// 10 pixels above and below the page, or 20 pixels left and right of it.
TEST(PreviewGeometry, ThePageFitsThePanelCentredInItsOwnShape)
{
    const struct Case {
        const char* what;
        wxSize panelPx;
        double widthIn, heightIn;
        Limit limit;
    } cases[] = {
        {"a new report in the panel's first size", {170, 220}, 7.9, 10.45, Limit::Height},
        {"letter across", {170, 220}, 11, 8.5, Limit::Width},
        {"letter upright, the panel's own shape", {170, 220}, 8.5, 11, Limit::Height},
        {"A4 in a wide panel", {400, 200}, 8.27, 11.69, Limit::Height},
        {"a strip in a wide panel", {400, 200}, 30, 2, Limit::Width},
        {"a little wider than a wide panel", {400, 150}, 8, 2.9, Limit::Width},
        {"a square in a square", {300, 300}, 5, 5, Limit::Height},
        {"a tall strip", {300, 300}, 1, 20, Limit::Height},
        {"a large page in a small panel", {50, 30}, 100, 100, Limit::Height},
        {"a small page in a large panel", {1200, 900}, 2, 1, Limit::Width},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PageGeometry g = FitPage(c.panelPx, c.widthIn, c.heightIn);
        const wxRect panel(wxPoint(0, 0), c.panelPx);
        ASSERT_FALSE(g.pagePx.IsEmpty());
        EXPECT_TRUE(panel.Contains(g.pagePx)) << "page " << g.pagePx.x << "," << g.pagePx.y << " "
                                              << g.pagePx.width << "x" << g.pagePx.height;
        EXPECT_TRUE(SameProportion(g.pagePx, c.widthIn, c.heightIn));
        // An inch of the page is pixelsPerInch pixels: the query boxes and pictures use it.
        EXPECT_NEAR(g.pagePx.width, c.widthIn * g.pixelsPerInch, 1);
        EXPECT_NEAR(g.pagePx.height, c.heightIn * g.pixelsPerInch, 1);

        const Gaps gap = GapsAround(g.pagePx, panel);
        EXPECT_NEAR(gap.left, gap.right, kCutPx) << "centred across";
        EXPECT_NEAR(gap.top, gap.bottom, kCutPx) << "centred down";
        if (c.limit == Limit::Height) {
            EXPECT_NEAR(gap.top, 10, kCutPx);
            EXPECT_NEAR(gap.bottom, 10, kCutPx);
        } else {
            EXPECT_NEAR(gap.left, 20, kCutPx);
            EXPECT_NEAR(gap.right, 20, kCutPx);
        }
    }
}

TEST(PreviewGeometry, NoPageWithoutASizeOrRoomForIt)
{
    const struct Case {
        const char* what;
        wxSize panelPx;
        double widthIn, heightIn;
    } cases[] = {
        {"no width", {170, 220}, 0, 10.45},
        {"no height", {170, 220}, 7.9, 0},
        {"a negative width", {170, 220}, -7.9, 10.45},
        {"a panel of no size", {0, 0}, 7.9, 10.45},
        {"a panel lower than the space above and below", {170, 15}, 7.9, 10.45},
        {"a panel narrower than the space beside", {30, 220}, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preview draws no outline, margin box or query box of an empty page.
        const PageGeometry g = FitPage(c.panelPx, c.widthIn, c.heightIn);
        EXPECT_TRUE(g.pagePx.IsEmpty());
        EXPECT_TRUE(QueryBox(g, Margins{}, 0, 0, 1, 1).IsEmpty());
    }
}

// The margin box is the page less the margins, each side as far in as its margin says; query
// boxes are measured from its top-left corner.
TEST(PreviewGeometry, MarginsAndQueriesLandWhereTheInchesSay)
{
    const struct Page {
        wxSize panelPx;
        double widthIn, heightIn;
    } pages[] = {{{170, 220}, 7.9, 10.45}, {{170, 220}, 11, 8.5}, {{800, 600}, 8.27, 11.69}};
    const Margins marginSets[] = {{0, 0, 0, 0}, {1, 1, 0.5, 0.5}, {0.25, 2, 3, 0.1}};
    for (const Page& p : pages) {
        const PageGeometry g = FitPage(p.panelPx, p.widthIn, p.heightIn);
        const double s = g.pixelsPerInch;
        for (const Margins& m : marginSets) {
            SCOPED_TRACE(testing::Message()
                         << p.widthIn << " x " << p.heightIn << " in, margins " << m.leftIn << " "
                         << m.rightIn << " " << m.topIn << " " << m.bottomIn);
            const wxRect box = MarginBox(g, p.widthIn, p.heightIn, m);
            EXPECT_TRUE(g.pagePx.Contains(box));
            const Gaps in = GapsAround(box, g.pagePx);
            EXPECT_NEAR(in.left, m.leftIn * s, kCutPx);
            EXPECT_NEAR(in.right, m.rightIn * s, kCutPx);
            EXPECT_NEAR(in.top, m.topIn * s, kCutPx);
            EXPECT_NEAR(in.bottom, m.bottomIn * s, kCutPx);

            // A query at the margin corner starts there; one the size of the margin box
            // covers it.
            const double boxWidthIn = p.widthIn - m.leftIn - m.rightIn;
            const double boxHeightIn = p.heightIn - m.topIn - m.bottomIn;
            const wxRect whole = QueryBox(g, m, 0, 0, boxWidthIn, boxHeightIn);
            EXPECT_EQ(whole.GetTopLeft(), box.GetTopLeft());
            EXPECT_NEAR(whole.width, box.width, 1);
            EXPECT_NEAR(whole.height, box.height, 1);
            // One further in by (1, 2) inches, 3 by 1.5 inches in size.
            const wxRect q = QueryBox(g, m, 1, 2, 3, 1.5);
            EXPECT_NEAR(q.x - box.x, 1 * s, 1);
            EXPECT_NEAR(q.y - box.y, 2 * s, 1);
            EXPECT_TRUE(SameProportion(q, 3, 1.5));
            EXPECT_NEAR(q.width, 3 * s, 1);
        }
    }
}

TEST(PreviewGeometry, MarginsThatMeetOrCrossLeaveNoBox)
{
    const PageGeometry g = FitPage(wxSize(170, 220), 7.9, 10.45);
    const struct Case {
        const char* what;
        Margins margins;
    } cases[] = {
        {"left and right cross", {5, 5, 0, 0}},
        {"top and bottom cross", {0, 0, 6, 6}},
        {"left and right meet", {4, 3.9, 1, 1}},
        {"one margin wider than the page", {8, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(MarginBox(g, 7.9, 10.45, c.margins).IsEmpty());
    }
    // A query without height has no box to draw.
    EXPECT_TRUE(QueryBox(g, Margins{1, 1, 0.5, 0.5}, 1, 2, 3, 0).IsEmpty());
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
    } cases[] = {{1.5, true, "1.5"},          {2, true, "2"},       {SnapIn(1.15), true, "1.15"},
                 {-0.25, true, "-0.25"},      {-0.0001, true, "0"}, {0.30000000004, true, "0.3"},
                 {1.2631578, false, "1.263"}, {1.0004, false, "1"}, {12.1, true, "12.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatInches(c.value, c.snapped), c.text);
    }
}
