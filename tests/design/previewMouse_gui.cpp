// Boxes placed with the real mouse and keys on the preview of a report's page.

#include "tests/design/previewMouseFixture.h"

TEST_F(PreviewMouseTest, DragMovesTheBoxAndStoresXAndYOnceOnRelease)
{
    const wxPoint from = Middle(alpha);
    const long before = Updates();
    Press(from);
    // The click selects the query in the list and highlights its box.
    EXPECT_EQ(queries->GetSelectedId(), alpha);
    EXPECT_EQ(preview->GetSelected(), static_cast<int>(alpha));
    EXPECT_EQ(wxWindow::FindFocus(), canvas);

    PullBy(from, wxPoint(Px(1), Px(2)));
    EXPECT_TRUE(preview->IsDragging());
    EXPECT_TRUE(YellowAt(from + wxPoint(Px(1), Px(2))));  // drawn where it is pulled to
    EXPECT_EQ(Updates(), before) << "nothing is stored while the mouse is held";
    EXPECT_EQ(Value("x", alpha), "1");

    Release();
    EXPECT_FALSE(preview->IsDragging());
    EXPECT_EQ(Value("x", alpha), "2");
    EXPECT_EQ(Value("y", alpha), "3");
    EXPECT_EQ(Value("width", alpha), "3");
    EXPECT_EQ(Value("height", alpha), "2");
    // x and y, each with its `updated` stamp, as two typed keys would store them.
    EXPECT_EQ(Updates() - before, 4);
    EXPECT_EQ(preview->GetBoxPx(alpha),
              preview::QueryBox(preview::FitPage(wxSize(170, 220), 7.9, 10.45),
                                preview::Margins(), 2, 3, 3, 2));

    // A click without a pull selects and stores nothing.
    const long afterDrag = Updates();
    Press(Middle(beta));
    Release();
    EXPECT_EQ(queries->GetSelectedId(), beta);
    EXPECT_EQ(Updates(), afterDrag);
}

TEST_F(PreviewMouseTest, HandlesResizeAndTheBoxStaysOnThePage)
{
    const wxRect box = preview->GetBoxPx(alpha);
    const wxPoint corner(box.GetRight() - 1, box.GetBottom() - 1);
    MoveTo(corner);
    EXPECT_TRUE(canvas->GetCursor().IsOk());
    Press(corner);
    PullBy(corner, wxPoint(Px(1), Px(0.5)));
    Release();
    EXPECT_EQ(Value("x", alpha), "1");
    EXPECT_EQ(Value("y", alpha), "1");
    EXPECT_EQ(Value("width", alpha), "4");
    EXPECT_EQ(Value("height", alpha), "2.5");

    // The right edge pulled far past the page stops at it: 7.9 inches less x.
    const wxRect wider = preview->GetBoxPx(alpha);
    const wxPoint edge(wider.GetRight(), wider.y + wider.height / 2);
    Press(edge);
    PullBy(edge, wxPoint(200, 0));
    Release();
    EXPECT_EQ(Value("width", alpha), "6.9");

    // Moved far up and left, its corner stops at the page's.
    const wxPoint from = Middle(beta);
    Press(from);
    PullBy(from, wxPoint(-300, -400));
    Release();
    EXPECT_EQ(Value("x", beta), "0");
    EXPECT_EQ(Value("y", beta), "0");
}

TEST_F(PreviewMouseTest, AltPlacesTheBoxOffTheGrid)
{
    const wxPoint from = Middle(alpha);
    Press(from);
    wxUIActionSimulator keys;
    keys.KeyDown(WXK_ALT);
    PumpEvents(50);
    PullBy(from, wxPoint(19, 0));
    Release();
    keys.KeyUp(WXK_ALT);
    PumpEvents(50);
    // 19 pixels at 200/10.45 pixels an inch, to a thousandth of an inch.
    EXPECT_EQ(Value("x", alpha), preview::FormatInches(1 + 19 / pxPerInch, false));
    EXPECT_NE(Value("x", alpha), "2");
    EXPECT_EQ(Value("y", alpha), "1");
}

TEST_F(PreviewMouseTest, EscapePutsTheBoxBackAndCtrlZTakesAMoveBack)
{
    const wxPoint from = Middle(alpha);
    const long before = Updates();
    Press(from);
    PullBy(from, wxPoint(Px(2), Px(1)));
    ASSERT_TRUE(YellowAt(from + wxPoint(Px(2), Px(1))));
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);
    PumpEvents(100);
    EXPECT_FALSE(preview->IsDragging());
    EXPECT_TRUE(YellowAt(from));
    EXPECT_FALSE(YellowAt(from + wxPoint(Px(2), Px(1))));
    Release();
    EXPECT_EQ(Updates(), before);
    EXPECT_EQ(Value("x", alpha), "1");
    EXPECT_EQ(notebook->GetPageCount(), 1u) << "the page stays open";

    Press(from);
    PullBy(from, wxPoint(Px(2), Px(1)));
    Release();
    ASSERT_EQ(Value("x", alpha), "3");
    ASSERT_EQ(Value("y", alpha), "2");
    ASSERT_EQ(wxWindow::FindFocus(), canvas);
    keys.Char('z', wxMOD_CONTROL);
    PumpEvents(150);
    EXPECT_EQ(Value("x", alpha), "1");
    EXPECT_EQ(Value("y", alpha), "1");
    EXPECT_TRUE(YellowAt(from));
    EXPECT_FALSE(preview->CanUndo()) << "one step back, no more";
}

TEST_F(PreviewMouseTest, ArrowKeysMoveTheSelectedBoxAndShiftSizesIt)
{
    Press(Middle(alpha));
    Release();
    ASSERT_EQ(wxWindow::FindFocus(), canvas);
    wxUIActionSimulator keys;
    struct Case {
        int key;
        int modifiers;
        const char* column;
        const char* value;
    } cases[] = {{WXK_RIGHT, wxMOD_NONE, "x", "1.05"},
                 {WXK_DOWN, wxMOD_NONE, "y", "1.05"},
                 {WXK_LEFT, wxMOD_NONE, "x", "1"},
                 {WXK_RIGHT, wxMOD_SHIFT, "width", "3.05"},
                 {WXK_UP, wxMOD_SHIFT, "height", "1.95"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        keys.Char(c.key, c.modifiers);
        PumpEvents(120);
        EXPECT_EQ(Value(c.column, alpha), c.value);
    }
    keys.Char('z', wxMOD_CONTROL);
    PumpEvents(120);
    EXPECT_EQ(Value("height", alpha), "2");
    EXPECT_EQ(Value("width", alpha), "3.05");
}

TEST_F(PreviewMouseTest, AChangeFromAnotherWorkstationDuringTheDragWins)
{
    auto other = tdb.SecondConnection();
    const wxPoint from = Middle(alpha);
    Press(from);
    PullBy(from, wxPoint(Px(1), Px(2)));
    // Meanwhile another workstation moves the box sideways.
    other->SetField(tables::kReportQueryLayouts, "x", alpha, "'4.5'");
    Release();
    // Its x wins and is shown, as in a typed field; the y nobody else touched is ours.
    EXPECT_EQ(other->GetString(tables::kReportQueryLayouts, "x", alpha), "4.5");
    EXPECT_EQ(other->GetString(tables::kReportQueryLayouts, "y", alpha), "3");
    EXPECT_EQ(preview->GetBoxPx(alpha),
              preview::QueryBox(preview::FitPage(wxSize(170, 220), 7.9, 10.45),
                                preview::Margins(), 4.5, 3, 3, 2));
    // Taking the move back takes back only what it stored.
    wxUIActionSimulator keys;
    keys.Char('z', wxMOD_CONTROL);
    PumpEvents(150);
    EXPECT_EQ(other->GetString(tables::kReportQueryLayouts, "x", alpha), "4.5");
    EXPECT_EQ(other->GetString(tables::kReportQueryLayouts, "y", alpha), "1");
}
