// vexa_screens: pictures of the windows a new user meets, for a person to look at, one PNG
// each in the folder VEXA_SCREENSHOT_DIR names. Not a test: nothing here can tell a good
// picture from a bad one. scripts/screens builds it, starts its database server and runs it
// (VEXA_SCREEN=900x600 scripts/screens gives the small screen).

#include "resources/images.h"
#include "tests/app/windowWalk.h"

#include <wx/dcmemory.h>

#include <cstdlib>
#include <string>

using testing_support::PumpEvents;

namespace {

std::string g_dir;

// The folder the pictures go to; a run without one fails rather than write nothing.
bool PicturesFolder()
{
    const char* dir = std::getenv("VEXA_SCREENSHOT_DIR");
    if (!dir || !*dir) {
        ADD_FAILURE() << "VEXA_SCREENSHOT_DIR names no folder: run scripts/screens";
        return false;
    }
    g_dir = dir;
    return true;
}

void Shot(const std::string& name)
{
    PumpEvents(300);
    EXPECT_TRUE(testing_support::TakeScreenshot(g_dir + "/" + name + ".png")) << name;
}

}  // namespace

TEST(Screens, WindowsOfTheFirstHour)
{
    if (!PicturesFolder())
        return;
    app_test::WalkTheFirstHour({"Test database", "Closed period 2025", "Closed period 2026",
                                "Training"},
                               [](wxTopLevelWindow&, const std::string& name) { Shot(name); });
}

// Every built-in picture the windows ask for, side by side on one sheet.
TEST(Screens, BuiltinPictures)
{
    if (!PicturesFolder())
        return;
    const char* const pictures[] = {"buttonDatabase",   "buttonTools",
                                    "buttonReport",     "buttonLogout",
                                    "BUTTONQUICKPICKS", "BUTTONBACKUP",
                                    "BUTTONRESTORE",    "KAVO"};
    const int count = sizeof pictures / sizeof pictures[0];
    wxBitmap sheet(count * 72, 72);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(*wxLIGHT_GREY_BRUSH);
        dc.Clear();
        for (int i = 0; i < count; ++i)
            dc.DrawBitmap(GetBuiltinBitmap(pictures[i]), 4 + 72 * i, 4, true);
    }
    EXPECT_TRUE(sheet.SaveFile(wxString(g_dir) + "/pictures.png", wxBITMAP_TYPE_PNG));
}
