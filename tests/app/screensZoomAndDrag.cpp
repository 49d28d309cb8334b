// vexa_screens, continued: the viewer at half and double size and the designer while a box is
// dragged, for a person to look at (scripts/screens).

#include "tests/app/viewerZoomFixture.h"
#include "tests/design/previewMouseFixture.h"

#include <cstdlib>
#include <string>

namespace {

// Pictures the report viewer at two stored zooms and the designer in mid-drag, each with the frame
// first stretched to the display's size. Both tests get their folder from one helper, whose null
// for an unset or empty variable ends the test before any picture is taken.
const char* PicturesFolder()
{
    const char* dir = std::getenv("VEXA_SCREENSHOT_DIR");
    return dir && *dir ? dir : nullptr;
}

}  // namespace

TEST_F(ViewerZoomTest, ScreenshotsAtHalfAndDoubleSize)
{
    const char* dir = PicturesFolder();
    ASSERT_NE(dir, nullptr) << "VEXA_SCREENSHOT_DIR names no folder: run scripts/screens";
    const wxSize screen = wxGetDisplaySize();
    frame->SetSize(0, 0, screen.x, screen.y);
    PumpEvents(100);
    // The screen size is part of the name, so runs on different screens keep separate pictures:
    // 900x600 at zoom 50 gives viewer-900x600-50.png.
    const std::string base = std::string(dir) + "/viewer-" + std::to_string(screen.x) + "x" +
                             std::to_string(screen.y);
    for (const char* zoom : {"50", "200"}) {
        myConfig::Get();
        // Stored before the run because neither the runner nor View is handed a zoom.
        ASSERT_TRUE(settings::RememberViewerZoom(zoom));
        // Set up ahead of View, whose modal dialog is ended by this callback once pictured.
        EachViewer viewers([&](wxDialog& d, int) {
            PumpEvents(300);
            EXPECT_TRUE(testing_support::TakeScreenshot(base + "-" + zoom + ".png"));
            d.EndModal(wxID_OK);
        });
        krRunner runner(frame, &db(), report);
        runner.View(report, 1);
        viewers.Stop();
    }
}

TEST_F(PreviewMouseTest, ScreenshotWhileDragging)
{
    const char* dir = PicturesFolder();
    ASSERT_NE(dir, nullptr) << "VEXA_SCREENSHOT_DIR names no folder: run scripts/screens";
    const wxSize screen = wxGetDisplaySize();
    frame->SetSize(0, 0, screen.x, screen.y);
    PumpEvents(200);
    preview->Redraw();
    const wxPoint from = Middle(alpha);
    Press(from);
    PullBy(from, wxPoint(Px(1.5), Px(2.5)));
    // Taken between Press and Release, while the button is still held.
    EXPECT_TRUE(testing_support::TakeScreenshot(std::string(dir) + "/designer-dragging-" +
                                                std::to_string(screen.x) + "x" +
                                                std::to_string(screen.y) + ".png"));
    Release();
}
