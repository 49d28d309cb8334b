// The "Stored Reports" page while one of its stored reports runs: the progress dialog keeps
// the windows behind it from taking input, and the list of stored reports stays readable.

#include "app/KAVOFrame.h"
#include "app/kfReport.h"
#include "app/kcConfigChooser.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/krTarget.h"
#include "tests/app/appTest.h"
#include "tests/support/runHost.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using app_test::ExpectWith;
using app_test::ProfilesFile;
using app_test::TestProfile;
using testing_support::PumpEvents;
using testing_support::TestDatabase;

namespace {

void RealClick(wxWindow* window, const wxPoint& inside)
{
    wxUIActionSimulator mouse;
    const wxPoint at = window->ClientToScreen(inside);
    mouse.MouseMove(at);
    PumpEvents(50);
    mouse.MouseClick();
    PumpEvents(250);
}

double Luminance(unsigned char r, unsigned char g, unsigned char b)
{
    auto channel = [](unsigned char c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

// The contrast (1 to 21, as for readable text on screen) between the commonest colour of the
// screen's `band` (the row's background) and the pixel that stands out most from it (its
// text).
double RowContrast(const wxImage& screen, const wxRect& band)
{
    std::map<unsigned long, unsigned> counts;
    for (int y = band.y; y < band.GetBottom(); ++y)
        for (int x = band.x; x < band.GetRight(); ++x)
            ++counts[(static_cast<unsigned long>(screen.GetRed(x, y)) << 16) |
                     (screen.GetGreen(x, y) << 8) | screen.GetBlue(x, y)];
    const unsigned long common =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    const double background = Luminance(common >> 16, (common >> 8) & 0xff, common & 0xff);
    double best = 1;
    for (const auto& [colour, count] : counts) {
        const double l = Luminance(colour >> 16, (colour >> 8) & 0xff, colour & 0xff);
        best = std::max(best,
                        (std::max(l, background) + 0.05) / (std::min(l, background) + 0.05));
    }
    return best;
}

// The screen rectangle of line `line` of `list`, found by asking the list which line lies
// under each point down its middle.
wxRect LineRect(wxListBox* list, int line)
{
    const wxSize size = list->GetClientSize();
    int top = -1, bottom = -1;
    for (int y = 0; y < size.y; ++y) {
        if (list->HitTest(wxPoint(size.x / 2, y)) == line) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0)
        return wxRect();
    const wxPoint at = list->ClientToScreen(wxPoint(0, top));
    return wxRect(at.x + 2, at.y, size.x - 4, bottom - top + 1);
}

class StoredReportsRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testing_support::TestDir("stored-run");
        tdb.Exec("insert into reports(created,name) values(now(),'Count')");
        const unsigned report = tdb->LastInsertId();
        tdb.Exec(
            wxString::Format("insert into reportLayouts(ID,created,width,height) "
                             "values(%u,now(),2,1)",
                             report));
        tdb.Exec(
            wxString::Format("insert into reportQueries(created,reportId,name,query,runOrder)"
                             " values(now(),%u,'Q','select 1',1)",
                             report));
        tdb.Exec(
            wxString::Format("insert into reportQueryLayouts(ID,created,type,x,y,width,height)"
                             " values(%u,now(),1,0,0,2,1)",
                             tdb->LastInsertId()));
        tdb.Exec(
            wxString::Format("insert into reportTriggers(created,reportId,name,outputStyle,"
                             "path,textOnly) values(now(),%u,'To file',2,%s,1)",
                             report, tdb->Quote(dir + "/count.txt")));
        for (const char* name : {"Daily", "Weekly"})
            tdb.Exec(
                wxString::Format("insert into storedReports(created,name,`trigger`) "
                                 "values(now(),'%s','To file')",
                                 name));
        testing_support::ResetSettings(ProfilesFile({TestProfile("Test database", tdb.name())}));
        wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxPoint(0, 0), wxDefaultSize),
                      ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
        ASSERT_NE(frame->GetDatabase(), nullptr);
        frame->Raise();
        PumpEvents(300);
        target = testing_support::FindChild<krTarget>(frame->GetNotebook()->GetPage(0));
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override
    {
        if (frame && MainFrame() == frame && !frame->IsBeingDeleted())
            frame->Close(true);
        PumpEvents(50);
        testing_support::ResetSettings();
    }

    TestDatabase tdb;
    std::string dir;
    KAVOFrame* frame = nullptr;
    krTarget* target = nullptr;
};

}  // namespace

TEST_F(StoredReportsRunTest, TheListStaysReadableBehindTheRunsProgress)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxListBox* list = target->GetList();
    ASSERT_EQ(list->GetCount(), 2u);
    RealClick(list, LineRect(list, 0).GetPosition() - list->GetScreenPosition() + wxPoint(10, 3));
    ASSERT_EQ(list->GetSelection(), 0);
    // The pictures stay for a person to look at when VEXA_SCREENSHOT_DIR names a folder.
    const char* named = std::getenv("VEXA_SCREENSHOT_DIR");
    const std::string shots = named ? named : testing_support::TestDir("shots");
    struct Seen {
        double selected = 0, other = 0;
    };
    auto look = [&](const std::string& name) {
        const std::string path = shots + "/" + name + ".png";
        EXPECT_TRUE(testing_support::TakeScreenshot(path));
        wxImage screen(path, wxBITMAP_TYPE_PNG);
        EXPECT_TRUE(screen.IsOk());
        Seen seen;
        if (screen.IsOk()) {
            seen.selected = RowContrast(screen, LineRect(list, 0));
            seen.other = RowContrast(screen, LineRect(list, 1));
        }
        return seen;
    };
    const Seen before = look("stored-reports-before-run");

    Seen during;
    bool seen = false;
    testing_support::ProgressDialogHook hook([&](wxProgressDialog& progress) {
        if (seen)
            return;
        seen = true;
        // Out of the list's way, so that the list itself is on the screen.
        progress.Move(frame->GetScreenRect().GetRight() - progress.GetSize().x,
                      frame->GetScreenRect().GetBottom() - progress.GetSize().y);
        PumpEvents(300);
        during = look("stored-reports-during-run");
        // Readable, and still out of reach.
        EXPECT_FALSE(list->IsEnabled());
        const wxRect other = LineRect(list, 1);
        RealClick(list, other.GetPosition() - list->GetScreenPosition() + wxPoint(10, 3));
        EXPECT_EQ(list->GetSelection(), 0) << "the list took a click during the run";
    });
    RealClick(target->GetButton(krTarget::kRunId), wxPoint(5, 5));
    ASSERT_TRUE(seen) << "no progress was shown";
    EXPECT_TRUE(std::filesystem::exists(dir + "/count.txt"));
    // The lines read as well as before the run: the toolkit's pale grey of a disabled list
    // gives about 3 where black on white gives 21.
    EXPECT_GE(during.selected, 0.9 * before.selected)
        << "the selected line, before: " << before.selected;
    EXPECT_GE(during.other, 0.9 * before.other) << "the other line, before: " << before.other;
}
