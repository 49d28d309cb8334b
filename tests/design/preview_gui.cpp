/*
 * Draws a report's preview into its 170 by 220 pixel picture and checks single pixels of it. Tests
 * write page, box and picture settings to the database, call Draw so that the preview reads them
 * again, and find the pixel to look at with PagePoint. Drawing also writes: a page size that is no
 * number is replaced in the database by a default. Colours are compared with a tolerance because
 * the background passes through JPEG and scaling.
 */
#include "report/tables.h"
#include "design/krPreview.h"
#include "design/krQuery.h"
#include "tests/design/designFixture.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cmath>

using design_testing::DesignTest;

namespace {

wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The channels are promoted to int before the subtraction, so a negative difference does not wrap.
// Each channel must be within the tolerance by itself; a close average is not enough.
bool Near(const wxColour& a, const wxColour& b, int tolerance = 40)
{
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

}  // namespace

class PreviewTest : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        report = db().NewRow(tables::kReports);
        db().NewRowWithId(tables::kReportLayouts, report);
        preview = new krPreview(panel, &db(), report);
        Place(preview);
    }
    // `value` goes into the statement as an SQL literal, quotes included: "'8.5'" stores a text
    // and "NULL" empties the field.
    void Layout(const char* column, const char* value)
    {
        db().SetField(tables::kReportLayouts, column, report, value);
    }
    unsigned AddBox(const char* name, double x, double y, double w, double h)
    {
        // CreateQuery supplies the query's row and its layout row under one id, so both tables can
        // be filled without making a row first.
        const unsigned id = krQuery::CreateQuery(&db(), report);
        db().SetField(tables::kReportQueries, "name", id, db().Quote(name));
        db().SetField(tables::kReportQueryLayouts, "x", id, wxString::Format("%g", x));
        db().SetField(tables::kReportQueryLayouts, "y", id, wxString::Format("%g", y));
        db().SetField(tables::kReportQueryLayouts, "width", id, wxString::Format("%g", w));
        db().SetField(tables::kReportQueryLayouts, "height", id, wxString::Format("%g", h));
        return id;
    }
    wxImage Draw()
    {
        preview->Redraw();
        return preview->GetPicture().ConvertToImage();
    }
    // The pixel of a point in inches from the page's top-left corner.
    wxPoint PagePoint(double xIn, double yIn)
    {
        // The scale dates from the last drawing but the page size is read now, so call Draw after
        // changing the size and before asking for a point. With 7.9 by 10.45 inches the page
        // starts at pixel (9, 10), and (3.5, 2.5) inches becomes (75, 57).
        const double s = preview->GetPixelsPerInch();
        const double pw = db().GetDouble(tables::kReportLayouts, "width", report);
        const double ph = db().GetDouble(tables::kReportLayouts, "height", report);
        const int x0 = static_cast<int>((170 - pw * s) / 2);
        const int y0 = static_cast<int>((220 - ph * s) / 2);
        return wxPoint(static_cast<int>(xIn * s) + x0, static_cast<int>(yIn * s) + y0);
    }
    unsigned report = 0;
    krPreview* preview = nullptr;
};

TEST_F(PreviewTest, RepairsThePageSizeAndFitsTheHeight)
{
    struct Case {
        const char* stored;
        const char* kept;
    } cases[] = {{"NULL", "7.9"}, {"'12abc'", "7.9"}, {"'abc'", "7.9"}, {"'8.5'", "8.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Layout("width", c.stored);
        // Emptied again in each round, because the Draw of the round before has stored 10.45 here.
        Layout("height", "NULL");
        Draw();
        EXPECT_EQ(db().GetString(tables::kReportLayouts, "width", report), c.kept);
        EXPECT_EQ(db().GetString(tables::kReportLayouts, "height", report), "10.45");
    }
    Layout("width", "'7.9'");
    const wxImage image = Draw();
    EXPECT_EQ(image.GetWidth(), 170);
    EXPECT_EQ(image.GetHeight(), 220);
    // The 10.45 inches fill 200 of the 220 pixels, leaving 10 above and 10 below.
    EXPECT_DOUBLE_EQ(preview->GetPixelsPerInch(), 200 / 10.45);

    Layout("width", "'0'");  // a zero is a number and stays
    Draw();
    EXPECT_EQ(db().GetString(tables::kReportLayouts, "width", report), "0");
}

TEST_F(PreviewTest, SelectedBoxIsYellowAndTheOthersGrey)
{
    const unsigned a = AddBox("Alpha", 1, 1, 3, 2);
    const unsigned b = AddBox("Beta", 1, 5, 3, 2);
    Draw();
    const wxPoint insideA = PagePoint(3.5, 2.5);
    const wxPoint insideB = PagePoint(3.5, 6.5);

    // No Draw follows: SetSelected has to renew the picture by itself, and the second call has to
    // turn the first box grey again.
    preview->SetSelected(static_cast<int>(a));
    wxImage image = preview->GetPicture().ConvertToImage();
    EXPECT_TRUE(Near(At(image, insideA.x, insideA.y), wxColour("YELLOW")));
    EXPECT_TRUE(Near(At(image, insideB.x, insideB.y), wxColour("LIGHT GREY")));

    preview->SetSelected(static_cast<int>(b));
    image = preview->GetPicture().ConvertToImage();
    EXPECT_TRUE(Near(At(image, insideA.x, insideA.y), wxColour("LIGHT GREY")));
    EXPECT_TRUE(Near(At(image, insideB.x, insideB.y), wxColour("YELLOW")));
}

TEST_F(PreviewTest, BoxesWithoutSizeAreLeftOutAndOverlappingMarginsDropOnlyTheMarginBox)
{
    AddBox("Sized", 1, 1, 2, 2);
    AddBox("Flat", 1, 5, 2, 0);
    Layout("mLeft", "'5'");
    Layout("mRight", "'5'");  // 10 inches of margins on a 7.9 inch page
    Layout("mTop", "'1'");
    Draw();
    const double s = preview->GetPixelsPerInch();
    const wxImage image = preview->GetPicture().ConvertToImage();
    // The light blue corner squares mark a drawn box.
    const wxPoint sized = PagePoint(5 + 1, 1 + 1);
    // Light blue and light grey are close, and the default tolerance of 40 would take one for the
    // other. Box positions count from the margins, hence the 5 and the 1 added to x and y.
    EXPECT_TRUE(Near(At(image, sized.x + 2, sized.y + 2), wxColour("LIGHT BLUE"), 20));
    const wxPoint flat = PagePoint(5 + 1, 1 + 5);
    if (flat.x + 2 < 170) {
        EXPECT_FALSE(Near(At(image, flat.x + 2, flat.y + 1), wxColour("LIGHT BLUE"), 20));
    }
    // Where the dashed margin line would run there is only the grey of the page.
    EXPECT_GT(s, 0);
    // The right margin falls at 7.9 - 5 = 2.9 inches and the left one at 5, so a box drawn between
    // the crossed margins would pass through 3.
    const wxPoint marginTop = PagePoint(3, 1);
    EXPECT_TRUE(Near(At(image, marginTop.x, marginTop.y), wxColour("LIGHT GREY"), 10));
}

TEST_F(PreviewTest, UnscaledPictureCountsItsPixelsAsPoints)
{
    // A 720 pixel square picture is 10 inches square; on a 20 inch page it sits centred.
    wxImage red(720, 720);
    red.SetRGB(wxRect(0, 0, 720, 720), 220, 0, 0);
    wxMemoryOutputStream out;
    ASSERT_TRUE(red.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    db().NewRowWithId(tables::kReportPictures, report);
    db().SetBlob(tables::kReportPictures, "image", report, bytes.data(), bytes.size());
    Layout("width", "'20'");
    Layout("height", "'20'");

    wxImage image = Draw();
    EXPECT_FALSE(Near(At(image, 85, 110), wxColour(220, 0, 0)));  // "Use Image" is off

    Layout("useImage", "1");
    image = Draw();
    const double s = preview->GetPixelsPerInch();
    // At 6.5 pixels an inch the page is 130 pixels square and its centre is (85, 110). The
    // picture's 10 inches are 65 pixels, `half` is 32, so red starts near x 53: 56 must be red and
    // 49 must not.
    EXPECT_DOUBLE_EQ(s, 130 / 20.0);
    const wxPoint centre = PagePoint(10, 10);
    const int half = static_cast<int>(10 * s) / 2;
    const wxColour red_(220, 0, 0);
    EXPECT_TRUE(Near(At(image, centre.x, centre.y), red_));
    EXPECT_TRUE(Near(At(image, centre.x - half + 3, centre.y - half + 3), red_));
    EXPECT_FALSE(Near(At(image, centre.x - half - 4, centre.y), red_));
    EXPECT_FALSE(Near(At(image, centre.x, centre.y + half + 4), red_));

    Layout("imageScale", "1");  // stretched over the whole margin box (the page)
    image = Draw();
    // This is pixel (23, 48), well outside the unscaled picture, so red here proves the
    // stretching.
    const wxPoint corner = PagePoint(0.5, 0.5);
    EXPECT_TRUE(Near(At(image, corner.x, corner.y), red_));

    // A picture that does not decode is not drawn.
    const char junk[] = "not a picture";
    db().SetBlob(tables::kReportPictures, "image", report, junk, sizeof junk);
    image = Draw();
    EXPECT_FALSE(Near(At(image, centre.x, centre.y), red_));
}
