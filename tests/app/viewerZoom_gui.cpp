// The zoom of the "Report Viewer" with real keys and a real wheel: the page is composed again
// at each size, and the zoom holds for the next page and the next run.

#include "app/krWindowedHost.h"
#include "app/myConfig.h"
#include "db/settings.h"
#include "engine/krRunner.h"
#include "engine/viewerZoom.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using engine_test::Reports;
using testing_support::DbTest;
using testing_support::FindChild;
using testing_support::PumpEvents;

namespace {

// Acts once in each "Report Viewer" that comes up, as the user would; one left open a while
// after that fails the test and is closed.
class EachViewer : public wxTimer {
public:
    explicit EachViewer(std::function<void(wxDialog&, int)> act) : m_act(std::move(act))
    {
        Start(30);
    }
    void Notify() override
    {
        if (m_busy)
            return;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<wxDialog*>(w);
            if (!d || !d->IsModal() || d->GetTitle() != "Report Viewer" ||
                dynamic_cast<wxGenericProgressDialog*>(w))
                continue;
            if (d->GetClientData() == this) {
                if (wxGetLocalTimeMillis() - m_actedAt > 5000) {
                    ADD_FAILURE() << "the viewer stayed open";
                    d->EndModal(wxID_OK);
                }
                return;
            }
            d->SetClientData(this);
            m_busy = true;
            m_act(*d, m_count++);
            m_busy = false;
            m_actedAt = wxGetLocalTimeMillis();
            return;
        }
    }

private:
    std::function<void(wxDialog&, int)> m_act;
    int m_count = 0;
    bool m_busy = false;
    wxLongLong m_actedAt;
};

// A real turn of the wheel by one notch (X buttons 4 and 5), through the XTest extension the
// toolkit's simulator uses for its clicks.
void TurnWheel(bool away)
{
    using Open = void* (*)(const char*);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    using Flush = int (*)(void*);
    auto open = reinterpret_cast<Open>(::dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    auto button = reinterpret_cast<Button>(::dlsym(RTLD_DEFAULT, "XTestFakeButtonEvent"));
    auto flush = reinterpret_cast<Flush>(::dlsym(RTLD_DEFAULT, "XFlush"));
    auto close = reinterpret_cast<Flush>(::dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    ASSERT_TRUE(open && button && flush && close);
    void* display = open(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned which = away ? 4 : 5;
    button(display, which, 1, 0);
    button(display, which, 0, 0);
    flush(display);
    close(display);
    PumpEvents(150);
}

bool SamePixels(const wxBitmap& a, const wxBitmap& b)
{
    const wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
    return x.GetSize() == y.GetSize() &&
           std::memcmp(x.GetData(), y.GetData(), 3u * x.GetWidth() * x.GetHeight()) == 0;
}

}  // namespace

class ViewerZoomTest : public DbTest {
protected:
    void SetUp() override
    {
        testing_support::ResetSettings();
        frame = new wxFrame(nullptr, wxID_ANY, "Runs", wxPoint(20, 20), wxSize(700, 520));
        frame->Show();
        PumpEvents(100);
        reports.CreatePictureTable();
        reports.AddPicture("red", 96, 96, 255, 0, 0);
        reports.AddPicture("green", 96, 96, 0, 255, 0);
        report = reports.NewReport("Zoomed", 7.9, 10.45);
        reports.AddQuery(report, "Pictures", "select image from pics order by ID", 2, 0.5, 0.5, 1,
                         1, {{"RecordsPerPage", "1"}});
        reports.AddQuery(report, "Words", "select 'Sharp at every size'", 0, 0.5, 2, 5, 1);
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
        testing_support::ResetSettings();
    }
    void Run()
    {
        krRunner runner(frame, &db(), report);
        runner.ForEachPage([&](int page) { return runner.View(report, page); });
    }
    static wxSize Shown(wxDialog& d)
    {
        PumpEvents(100);
        auto* bitmap = FindChild<wxStaticBitmap>(&d);
        return bitmap && bitmap->GetBitmap().IsOk() ? bitmap->GetBitmap().GetSize() : wxSize();
    }
    static void FocusClose(wxDialog& d)
    {
        d.Raise();
        d.FindWindow(wxID_OK)->SetFocus();
        PumpEvents(150);
    }
    wxSize At(double factor) const { return viewer::ZoomedSize(natural, factor); }

    Reports reports{db()};
    wxFrame* frame = nullptr;
    unsigned report = 0;
    const wxSize natural{758, 1003};
    testing_support::Watchdog watchdog{60};
};

TEST_F(ViewerZoomTest, ZoomKeysComposeThePageAtItsNewSizeAndTheZoomHoldsForTheNextPage)
{
    std::vector<wxSize> sizes;
    bool composedAtThatSize = false;
    wxString kept;
    EachViewer viewers([&](wxDialog& d, int n) {
        if (n > 0) {
            sizes.push_back(Shown(d));
            d.EndModal(wxID_OK);
            return;
        }
        sizes.push_back(Shown(d));
        FocusClose(d);
        wxUIActionSimulator keys;
        keys.Char('+', wxMOD_CONTROL);
        sizes.push_back(Shown(d));
        keys.Char('-', wxMOD_CONTROL);
        Shown(d);
        keys.Char('-', wxMOD_CONTROL);
        sizes.push_back(Shown(d));
        keys.Char('0', wxMOD_CONTROL);
        sizes.push_back(Shown(d));
        for (int i = 0; i < 5; ++i) {
            keys.Char('+', wxMOD_CONTROL);
            Shown(d);
        }
        sizes.push_back(Shown(d));
        // The page at 200 % is the page composed at that size, not a picture stretched.
        const wxSize big = At(2.0);
        wxBitmap direct(big.x, big.y);
        {
            krRunner other(frame, &db(), report);
            wxMemoryDC dc(direct);
            other.ComposePage(report, dc, wxRect(big), 1);
        }
        composedAtThatSize = SamePixels(FindChild<wxStaticBitmap>(&d)->GetBitmap(), direct);
        auto* scroller = FindChild<wxScrolledWindow>(&d);
        EXPECT_GE(scroller->GetVirtualSize().x, big.x);
        EXPECT_GE(scroller->GetVirtualSize().y, big.y);
        kept = settings::ViewerZoom();
        FocusClose(d);  // the second run's progress took the keys
        keys.Char(WXK_PAGEDOWN);
        PumpEvents(100);
    });
    Run();
    viewers.Stop();
    EXPECT_EQ(sizes, (std::vector<wxSize>{natural, At(1.1), At(0.9), natural, At(2.0), At(2.0)}));
    EXPECT_TRUE(composedAtThatSize);
    EXPECT_EQ(kept, "200");
}

TEST_F(ViewerZoomTest, CtrlWheelZoomsAndTheFittedPageFillsTheWindow)
{
    std::vector<wxSize> sizes;
    wxSize room;
    EachViewer viewers([&](wxDialog& d, int n) {
        if (n > 0) {
            sizes.push_back(Shown(d));
            d.EndModal(wxID_OK);
            return;
        }
        FocusClose(d);
        auto* scroller = FindChild<wxScrolledWindow>(&d);
        wxUIActionSimulator input;
        const wxRect area = scroller->GetScreenRect();
        input.MouseMove(area.x + 100, area.y + 100);
        PumpEvents(80);
        input.KeyDown(WXK_CONTROL);
        PumpEvents(50);
        TurnWheel(true);
        sizes.push_back(Shown(d));
        TurnWheel(false);
        TurnWheel(false);
        sizes.push_back(Shown(d));
        input.KeyUp(WXK_CONTROL);
        PumpEvents(50);

        // "Fit page" from the zoom choice: the whole page in the window.
        auto* choice = dynamic_cast<wxChoice*>(d.FindWindow("zoom"));
        ASSERT_NE(choice, nullptr);
        choice->SetSelection(0);
        wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
        pick.SetEventObject(choice);
        pick.SetInt(0);
        choice->GetEventHandler()->ProcessEvent(pick);
        const wxSize fitted = Shown(d);
        room = scroller->GetSize();
        sizes.push_back(fitted);
        EXPECT_LE(fitted.y, room.y);
        EXPECT_GE(fitted.y, room.y - 10);
        EXPECT_EQ(settings::ViewerZoom(), "fit-page");
        FocusClose(d);
        wxUIActionSimulator().Char(WXK_PAGEDOWN);
        PumpEvents(100);
    });
    Run();
    viewers.Stop();
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], At(1.1));
    EXPECT_EQ(sizes[1], At(0.9));
    EXPECT_EQ(sizes[3], sizes[2]) << "the next page is fitted the same";
}

// Pictures of the viewer at 50 % and 200 % for a person to look at: written only when
// VEXA_SCREENSHOT_DIR names a folder; the run's window takes the whole screen.
TEST_F(ViewerZoomTest, ScreenshotsAtHalfAndDoubleSize)
{
    const char* dir = std::getenv("VEXA_SCREENSHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "VEXA_SCREENSHOT_DIR is not set";
    const wxSize screen = wxGetDisplaySize();
    frame->SetSize(0, 0, screen.x, screen.y);
    PumpEvents(100);
    const std::string base = std::string(dir) + "/viewer-" + std::to_string(screen.x) + "x" +
                             std::to_string(screen.y);
    for (const char* zoom : {"50", "200"}) {
        myConfig::Get();
        ASSERT_TRUE(settings::RememberViewerZoom(zoom));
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
