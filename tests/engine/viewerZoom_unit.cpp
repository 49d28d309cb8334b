#include "engine/viewerZoom.h"

#include <gtest/gtest.h>

using namespace viewer;

TEST(ViewerZoom, StepsGoFromHalfToFourTimesAndStopThere)
{
    struct Case {
        double from;
        bool in;
        double to;
    } cases[] = {{1.0, true, 1.1},  {1.0, false, 0.9},   {0.5, false, 0.5}, {4.0, true, 4.0},
                 {0.83, true, 0.9}, {0.83, false, 0.75}, {0.3, true, 0.5},  {0.998, true, 1.1},
                 {2.0, true, 2.5},  {9.0, false, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.in ? " in" : " out"));
        EXPECT_DOUBLE_EQ(NextZoom(c.from, c.in), c.to);
    }
    EXPECT_EQ(ZoomStepsPercent().front(), 50);
    EXPECT_EQ(ZoomStepsPercent().back(), 400);
}

TEST(ViewerZoom, FittingThePageAndItsWidth)
{
    const wxSize letter(816, 1056);  // 8.5 x 11 inches at 96 pixels an inch
    // The whole page in a wide window is limited by the height.
    EXPECT_DOUBLE_EQ(FitPageZoom(letter, wxSize(1200, 528)), 0.5);
    EXPECT_DOUBLE_EQ(FitPageZoom(letter, wxSize(408, 2000)), 0.5);
    // The width filled: a page then taller than the window leaves room for the scroll bar.
    EXPECT_DOUBLE_EQ(FitWidthZoom(letter, wxSize(832, 600), 16), 1.0);
    EXPECT_DOUBLE_EQ(FitWidthZoom(wxSize(800, 100), wxSize(400, 600), 16), 0.5);

    struct Case {
        Zoom zoom;
        wxSize view;
        double factor;
    } cases[] = {
        {Zoom{ZoomMode::kFixed, 2.0}, wxSize(100, 100), 2.0},
        {Zoom{ZoomMode::kFitPage, 1}, wxSize(1200, 528), 0.5},
        {Zoom{ZoomMode::kFitWidth, 1}, wxSize(832, 600), 1.0},
        // A window too small for a sensible page, and one so large that 400 % is the most.
        {Zoom{ZoomMode::kFitPage, 1}, wxSize(20, 20), 0.1},
        {Zoom{ZoomMode::kFitWidth, 1}, wxSize(20000, 600), 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZoomText(c.zoom));
        EXPECT_DOUBLE_EQ(ZoomFactor(c.zoom, letter, c.view, 16), c.factor);
    }
    // A page that would be more pixels than a picture may have is shown smaller.
    const wxSize huge(9000, 9000);
    const double f = ZoomFactor(Zoom{ZoomMode::kFixed, 4.0}, huge, wxSize(800, 600), 16);
    const wxSize made = ZoomedSize(huge, f);
    EXPECT_LT(f, 4.0);
    EXPECT_TRUE(PageFitsBitmap(made.x, made.y));
    EXPECT_EQ(ZoomedSize(letter, 1.5), wxSize(1224, 1584));
}

TEST(ViewerZoom, KeptInTheSettingsAsText)
{
    struct Case {
        const char* text;
        Zoom zoom;
        const char* written;
    } cases[] = {{"fit-page", Zoom{ZoomMode::kFitPage, 1}, "fit-page"},
                 {"fit-width", Zoom{ZoomMode::kFitWidth, 1}, "fit-width"},
                 {"150", Zoom{ZoomMode::kFixed, 1.5}, "150"},
                 {"400", Zoom{ZoomMode::kFixed, 4}, "400"},
                 {"", Zoom{}, "100"},
                 {"900", Zoom{}, "100"},
                 {"10", Zoom{}, "100"},
                 {"big", Zoom{}, "100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Zoom zoom = ParseZoom(c.text);
        EXPECT_TRUE(zoom == c.zoom);
        EXPECT_EQ(ZoomText(zoom), c.written);
    }
}

TEST(ViewerZoom, ThePointUnderTheMouseStaysWhereItIs)
{
    // At 100 % the view starts 200 pixels down and the mouse is 100 below that: page pixel 300.
    // At 200 % that pixel is at 600, so the view starts at 500.
    EXPECT_EQ(ScrollAfterZoom(wxPoint(0, 200), wxPoint(50, 100), 1.0, 2.0), wxPoint(50, 500));
    // Back to 100 %, and never before the page's start.
    EXPECT_EQ(ScrollAfterZoom(wxPoint(50, 500), wxPoint(50, 100), 2.0, 1.0), wxPoint(0, 200));
    EXPECT_EQ(ScrollAfterZoom(wxPoint(0, 0), wxPoint(300, 300), 2.0, 0.5), wxPoint(0, 0));
}
