// Boxes placed with the real mouse and keys on the preview of a report's page.

#include "app/kfReport.h"
#include "design/krPreview.h"
#include "design/krQuery.h"
#include "tests/design/designFixture.h"
#include "tests/engine/reportFixture.h"

#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdlib>

using design_testing::DesignTest;
using testing_support::PumpEvents;

class PreviewMouseTest : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        report = reports.NewReport("Boxes", 7.9, 10.45);
        alpha = reports.AddQuery(report, "Alpha", "select 1", 0, 1, 1, 3, 2);
        beta = reports.AddQuery(report, "Beta", "select 2", 0, 1, 6, 3, 2);
        notebook = new wxNotebook(panel, wxID_ANY);
        Place(notebook);
        page = new kfReport(notebook, &db(), report);
        notebook->AddPage(page, page->GetName(), true);
        frame->Layout();
        PumpEvents(150);
        preview = page->GetPreview();
        ASSERT_NE(preview, nullptr);
        canvas = preview->GetCanvas();
        for (wxWindow* w : page->GetChildren())
            if (auto* q = dynamic_cast<krQuery*>(w))
                queries = q;
        ASSERT_NE(queries, nullptr);
        pxPerInch = preview->GetPixelsPerInch();
        ASSERT_GT(pxPerInch, 0);
    }
    wxString Value(const char* column, unsigned id)
    {
        return db().GetString(tables::kReportQueryLayouts, column, id);
    }
    // Statements of the kind that change a row, sent by the connection the page uses.
    long Updates()
    {
        long n = -1;
        db().QueryValue(
                "select variable_value from information_schema.session_status "
                "where variable_name='Com_update'")
            .ToLong(&n);
        return n;
    }
    wxPoint Middle(unsigned id)
    {
        const wxRect r = preview->GetBoxPx(id);
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }
    int Px(double inches) { return static_cast<int>(std::lround(inches * pxPerInch)); }
    // The mouse over a point of the picture.
    void MoveTo(const wxPoint& px)
    {
        const wxPoint screen = canvas->ClientToScreen(px);
        mouse.MouseMove(screen.x, screen.y);
        PumpEvents(60);
    }
    void Press(const wxPoint& px)
    {
        MoveTo(px);
        mouse.MouseDown();
        PumpEvents(80);
    }
    // Pulls from where the button went down by `d`, in a few steps as a hand does.
    void PullBy(const wxPoint& from, const wxPoint& d)
    {
        for (int step = 1; step <= 4; ++step)
            MoveTo(from + wxPoint(d.x * step / 4, d.y * step / 4));
    }
    void Release()
    {
        mouse.MouseUp();
        PumpEvents(120);
    }
    bool YellowAt(const wxPoint& px)
    {
        const wxImage image = preview->GetPicture().ConvertToImage();
        return image.GetRed(px.x, px.y) > 200 && image.GetGreen(px.x, px.y) > 200 &&
               image.GetBlue(px.x, px.y) < 80;
    }

    engine_test::Reports reports{db()};
    unsigned report = 0, alpha = 0, beta = 0;
    wxNotebook* notebook = nullptr;
    kfReport* page = nullptr;
    krPreview* preview = nullptr;
    krQuery* queries = nullptr;
    wxWindow* canvas = nullptr;
    double pxPerInch = 0;
    wxUIActionSimulator mouse;
};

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

// A picture of the designer while a box is dragged, for a person to look at: written only
// when VEXA_SCREENSHOT_DIR names a folder; the window takes the whole screen.
TEST_F(PreviewMouseTest, ScreenshotWhileDragging)
{
    const char* dir = std::getenv("VEXA_SCREENSHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "VEXA_SCREENSHOT_DIR is not set";
    const wxSize screen = wxGetDisplaySize();
    frame->SetSize(0, 0, screen.x, screen.y);
    PumpEvents(200);
    preview->Redraw();
    const wxPoint from = Middle(alpha);
    Press(from);
    PullBy(from, wxPoint(Px(1.5), Px(2.5)));
    EXPECT_TRUE(testing_support::TakeScreenshot(std::string(dir) + "/designer-dragging-" +
                                                std::to_string(screen.x) + "x" +
                                                std::to_string(screen.y) + ".png"));
    Release();
}
