// The zoom of the "Report Viewer" with real keys and a real wheel: the page is composed again
// at each size, and the zoom holds for the next page and the next run.

#include "tests/app/viewerZoomFixture.h"

// The first viewer gets all the keys and the second only shows what was kept. The sizes are
// collected in order and compared as one list after the run, so a viewer too many or too few fails
// as well.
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
        // The step from 110 % back to the natural size is not recorded; the call only lets the key
        // be handled before the next one.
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
            // A second runner draws page 1 straight at the zoomed size. The scope ends the memory
            // DC, which releases the bitmap before its pixels are read.
            krRunner other(frame, &db(), report);
            wxMemoryDC dc(direct);
            other.ComposePage(report, dc, wxRect(big), 1);
        }
        composedAtThatSize = SamePixels(FindChild<wxStaticBitmap>(&d)->GetBitmap(), direct);
        auto* scroller = FindChild<wxScrolledWindow>(&d);
        // The scrolled area must cover the whole page, or its edges could not be reached.
        EXPECT_GE(scroller->GetVirtualSize().x, big.x);
        EXPECT_GE(scroller->GetVirtualSize().y, big.y);
        // Read while the viewer is still open, so the zoom must be stored when it changes, not on
        // closing.
        kept = settings::ViewerZoom();
        FocusClose(d);  // the second run's progress took the keys
        // Page Down has to close this viewer and bring up the next page; if it did not, EachViewer
        // would report the viewer as left open.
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
        // The wheel goes to the window under the pointer, so the pointer is put over the page
        // first.
        input.MouseMove(area.x + 100, area.y + 100);
        PumpEvents(80);
        input.KeyDown(WXK_CONTROL);
        PumpEvents(50);
        TurnWheel(true);
        sizes.push_back(Shown(d));
        TurnWheel(false);
        TurnWheel(false);
        sizes.push_back(Shown(d));
        // Released before the later keys, or Page Down would arrive as Ctrl+Page Down.
        input.KeyUp(WXK_CONTROL);
        PumpEvents(50);

        // "Fit page" from the zoom choice: the whole page in the window.
        auto* choice = dynamic_cast<wxChoice*>(d.FindWindow("zoom"));
        // A failure here leaves only the lambda; the viewer stays up until EachViewer closes it.
        ASSERT_NE(choice, nullptr);
        choice->SetSelection(0);
        // SetSelection sends no event, so the choice event is built and sent by hand as a user's
        // pick would cause it.
        wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
        pick.SetEventObject(choice);
        pick.SetInt(0);
        choice->GetEventHandler()->ProcessEvent(pick);
        const wxSize fitted = Shown(d);
        room = scroller->GetSize();
        sizes.push_back(fitted);
        EXPECT_LE(fitted.y, room.y);
        // The height may fall at most 10 pixels short: in a room of 600, from 590 to 600 passes.
        EXPECT_GE(fitted.y, room.y - 10);
        EXPECT_EQ(settings::ViewerZoom(), "fit-page");
        FocusClose(d);
        wxUIActionSimulator().Char(WXK_PAGEDOWN);
        PumpEvents(100);
    });
    Run();
    viewers.Stop();
    // Stops here if the action ended early, since the lines below index the list.
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], At(1.1));
    EXPECT_EQ(sizes[1], At(0.9));
    EXPECT_EQ(sizes[3], sizes[2]) << "the next page is fitted the same";
}
