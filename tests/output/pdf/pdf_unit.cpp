// The PDF surface: pages, page size, text kept as text in drawing order, pictures embedded,
// and text measured exactly as on a memory DC. Runs without a display.

#include "output/headless.h"
#include "delivery/krFtpDestination.h"
#include "output/krOutputKind.h"
#include "output/pdf/krPdfDocument.h"
#include "output/shaping/krShapeCache.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using testing_support::LogRecorder;
using testing_support::PdfImages;
using testing_support::PdfInfo;
using testing_support::PdfInfoValue;
using testing_support::PdfText;

// Joins the name to the test home and creates nothing, so a name with a folder in it points into a
// folder that has to exist already.
std::string PdfPath(const char* name) { return testing_support::TestHome() + "/" + name; }

class PdfDocumentTest : public ::testing::Test {
protected:
    // Fonts, bitmaps and device contexts need the toolkit running, so it is started before each
    // test body. The plain TEST cases further down do without this fixture.
    void SetUp() override { StartHeadless(); }
};

TEST_F(PdfDocumentTest, EveryPageHoldsItsTextInOrderOnAPageOfTheReportsSize)
{
    const std::string path = PdfPath("three.pdf");
    {
        // The document lives in an inner scope, so it is closed and destroyed before another
        // program reads the file.
        krPdfDocument pdf(path, 8.5, 5.5);
        ASSERT_TRUE(pdf.IsOk());
        // The page is measured at 96 pixels per inch: 8.5 x 96 = 816 and 5.5 x 96 = 528.
        EXPECT_EQ(pdf.PageRectPx(), wxRect(0, 0, 816, 528));
        for (int page = 1; page <= 3; ++page) {
            // A further BeginPage call starts the next page; there is no call to end one. The DC
            // is fetched again for each page rather than kept from the last.
            wxDC& dc = pdf.BeginPage();
            for (int line = 1; line <= 3; ++line)
                dc.DrawText(wxString::Format("page %d record %d", page, line), 20, 20 * line);
            // Decoded explicitly as UTF-8, because a plain narrow literal would be converted by
            // the current locale and could lose the umlauts and the euro sign.
            dc.DrawText(wxString::FromUTF8("Müller & Söhne 1.234,50 €"), 20, 100);
        }
        ASSERT_TRUE(pdf.Close());
    }
    const std::string info = PdfInfo(path);
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "3") << info;
    // PDF sizes are in points, 72 to the inch: 8.5 x 72 = 612 and 5.5 x 72 = 396.
    EXPECT_EQ(PdfInfoValue(info, "Page size"), "612 x 396 pts") << info;

    const std::string text = PdfText(path, "-layout");
    // Byte offset of the last match. Each search starts from it, so text that exists but comes too
    // early counts as missing.
    size_t at = 0;
    for (int page = 1; page <= 3; ++page) {
        for (int line = 1; line <= 3; ++line) {
            const std::string want = "page " + std::to_string(page) + " record " +
                                     std::to_string(line);
            const size_t found = text.find(want, at);
            ASSERT_NE(found, std::string::npos) << want << " missing or out of order in\n"
                                                << text;
            at = found;
        }
        const size_t unicode = text.find("Müller & Söhne 1.234,50 €", at);
        ASSERT_NE(unicode, std::string::npos) << text;
        at = unicode;
        // Pages are separated by form feeds.
        if (page < 3) {
            EXPECT_NE(text.find('\f', at), std::string::npos);
            // Moving up to the form feed makes the next page's records count only if they stand
            // behind the page break.
            at = text.find('\f', at);
        }
    }
}

TEST_F(PdfDocumentTest, TextMeasuresAsOnAMemoryDCAtEveryUserScale)
{
    wxBitmap bitmap(400, 100);
    wxMemoryDC memory(bitmap);
    krPdfDocument pdf(PdfPath("extent.pdf"), 4, 1);
    ASSERT_TRUE(pdf.IsOk());
    wxDC& dc = pdf.BeginPage();
    // Point sizes become pixels through the PPI, so equal resolutions are the precondition for the
    // equal extents checked below.
    EXPECT_EQ(dc.GetPPI(), memory.GetPPI());
    // Fonts of one size but different faces measure differently, each on its own.
    const wxFont fonts[] = {DeviceFont(), wxFont(wxFontInfo(12).FaceName("DejaVu Serif").Bold()),
                            wxFont(wxFontInfo(12).FaceName("DejaVu Sans")),
                            wxFont(wxFontInfo(8).FaceName("DejaVu Sans Mono"))};
    for (const wxFont& font : fonts) {
        for (double scale : {1.0, 1.5, 2.0}) {
            memory.SetFont(font);
            dc.SetFont(font);
            // The scale changes after the font is set, on both DCs in the same order, so a font
            // already selected has to be measured at the new scale.
            memory.SetUserScale(scale, scale);
            dc.SetUserScale(scale, scale);
            const wxString sample = wxString::FromUTF8(
                "Invoice 10042 - Müller & Söhne, 1.234,50 €");
            // Keeps the equality below from passing on two empty extents. The bound grows with the
            // scale, to 200 at scale 2.
            EXPECT_GT(memory.GetTextExtent(sample).x, 100 * scale);
            EXPECT_EQ(dc.GetTextExtent(sample), memory.GetTextExtent(sample))
                << font.GetNativeFontInfoDesc() << " at scale " << scale;
        }
    }
}

TEST_F(PdfDocumentTest, TextAfterDestroyClippingRegionIsStillDrawn)
{
    const std::string path = PdfPath("clip.pdf");
    {
        krPdfDocument pdf(path, 4, 2);
        wxDC& dc = pdf.BeginPage();
        dc.SetClippingRegion(0, 0, 50, 20);
        // The point (200, 100) is on the 384 x 192 pixel page but outside the 50 x 20 clip, so
        // clipping alone can keep this text out.
        dc.DrawText("clipped", 200, 100);
        dc.DestroyClippingRegion();
        // At y = 100 this text is outside the former clip too, so it appears only if the region is
        // really gone.
        dc.DrawText("visible after reset", 10, 100);
        ASSERT_TRUE(pdf.Close());
    }
    const std::string text = PdfText(path);
    EXPECT_NE(text.find("visible after reset"), std::string::npos) << text;
    // The clipped text must be absent from the extracted text as well, not just invisible on the
    // page.
    EXPECT_EQ(text.find("clipped"), std::string::npos) << text;
}

TEST_F(PdfDocumentTest, PicturesAreEmbedded)
{
    const std::string path = PdfPath("picture.pdf");
    {
        wxImage image(64, 32);
        image.SetRGB(wxRect(0, 0, 64, 32), 200, 30, 30);
        krPdfDocument pdf(path, 2, 2);
        wxDC& dc = pdf.BeginPage();
        // Scaling paints the picture over 128 x 64 page pixels, while the listing below must still
        // show its own 64 x 32: it is embedded unscaled.
        dc.SetUserScale(2.0, 2.0);
        dc.DrawBitmap(wxBitmap(image), 10, 10, false);
        ASSERT_TRUE(pdf.Close());
    }
    const std::string images = PdfImages(path);
    // Matches the width and height columns of the image listing. The spaces around the numbers
    // keep a longer number, such as 164, from matching.
    EXPECT_NE(images.find("   64    32 "), std::string::npos) << images;
}

// The page drawn at 96 pixels per inch by another program, as a reader shows it.
wxImage Rendered(const std::string& pdf)
{
    // Path without extension: with -singlefile the program adds just ".png" and no page number,
    // and it writes one page.
    const std::string raster = pdf + "-page";
    if (std::system(("pdftoppm -r 96 -png -singlefile " + testing_support::ShellQuoted(pdf) +
                     " " + testing_support::ShellQuoted(raster))
                        .c_str()) != 0)
        return wxImage();
    wxImage image;
    // At 96 pixels per inch a raster pixel is a page pixel at user scale 1, so callers can probe
    // the coordinates they drew at. A failed load leaves the image invalid, which they test with
    // IsOk.
    image.LoadFile(raster + ".png", wxBITMAP_TYPE_PNG);
    return image;
}

TEST_F(PdfDocumentTest, RectanglesOutlinesAndTextBackgroundsArePainted)
{
    const std::string path = PdfPath("painted.pdf");
    {
        krPdfDocument pdf(path, 2, 1);
        wxDC& dc = pdf.BeginPage();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(0, 0, 255)));
        dc.DrawRectangle(10, 10, 20, 20);
        // At twice the size, outlined in red and not filled.
        dc.SetUserScale(2, 2);
        dc.SetPen(wxPen(wxColour(255, 0, 0), 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(30, 5, 20, 20);
        // Without going back to scale 1 the text at (120, 60) would land at (240, 120), off the
        // 192 x 96 page.
        dc.SetUserScale(1, 1);
        // Text backgrounds are painted in solid mode only; the default mode is transparent and
        // would leave the page white behind the text.
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.SetTextBackground(wxColour(0, 200, 0));
        dc.DrawText("on green", 120, 60);
        ASSERT_TRUE(pdf.Close());
    }
    EXPECT_NE(PdfText(path).find("on green"), std::string::npos);
    const wxImage page = Rendered(path);
    ASSERT_TRUE(page.IsOk());
    ASSERT_EQ(page.GetSize(), wxSize(192, 96));
    const auto colour = [&](int x, int y) {
        return wxColour(page.GetRed(x, y), page.GetGreen(x, y), page.GetBlue(x, y));
    };
    EXPECT_EQ(colour(20, 20), wxColour(0, 0, 255));
    EXPECT_EQ(colour(5, 5), *wxWHITE);
    EXPECT_EQ(colour(70, 30), *wxWHITE) << "inside the outline";
    // Thresholds instead of an exact colour, since the edge of a line may be blended with the
    // white around it.
    EXPECT_GT(colour(60, 30).Red(), 200) << "its left edge";
    EXPECT_LT(colour(60, 30).Green(), 100);
    // The text's background, beside its first letter.
    EXPECT_EQ(colour(121, 61), wxColour(0, 200, 0));
}

// The box of the dark pixels of a page, or an empty one; `count` gets how many there are.
wxRect InkBox(const wxImage& page, int* count)
{
    // The limits start inside out, so the first dark pixel sets all four, and right stays -1 if
    // there is none.
    int left = page.GetWidth(), top = page.GetHeight(), right = -1, bottom = -1;
    *count = 0;
    for (int y = 0; y < page.GetHeight(); ++y)
        for (int x = 0; x < page.GetWidth(); ++x)
            if (page.GetGreen(x, y) < 128) {
                // Darkness is judged by the green channel: black, pure red and pure blue count as
                // ink, while white and the green (0, 160, 0) used below do not.
                ++*count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both corners are inside the box: a single dark pixel gives a box of 1 x 1.
    return right < 0 ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

// Lines, curves, shapes and turned text are drawn as the toolkit draws them on a memory DC,
// not left out; what a page cannot do is told once.
TEST_F(PdfDocumentTest, LinesCurvesShapesAndTurnedTextAreDrawn)
{
    const std::string path = PdfPath("shapes.pdf");
    // Declared outside the block so that it records warnings from drawing as well as from closing.
    LogRecorder log;
    {
        krPdfDocument pdf(path, 4, 2);
        wxDC& dc = pdf.BeginPage();
        dc.SetBrush(wxBrush(wxColour(0, 0, 255)));
        dc.SetPen(wxPen(wxColour(255, 0, 0), 3));
        // The 3 pixel pen reaches about 1.5 pixels to either side of y = 10, so the probe at y =
        // 14 is clear of it.
        dc.DrawLine(10, 10, 110, 10);
        const wxPoint zigzag[] = {{10, 30}, {60, 60}, {110, 30}};
        dc.DrawLines(3, zigzag);
        // From here the shapes have no outline, so the blue probes see nothing but fills.
        dc.SetPen(*wxTRANSPARENT_PEN);
        const wxPoint triangle[] = {{130, 10}, {190, 10}, {160, 60}};
        dc.DrawPolygon(3, triangle);
        dc.DrawEllipse(200, 10, 80, 50);
        // A quarter of a circle, filled as a pie: from three o'clock to twelve.
        dc.DrawArc(360, 60, 300, 0, 300, 60);
        // Angles are in degrees, counter-clockwise from three o'clock, so 180 to 270 runs from
        // nine o'clock to six. The centre is (50, 140), which puts the probe (35, 160) inside and
        // (70, 160) and (35, 120) in other quarters.
        dc.DrawEllipticArc(10, 100, 80, 80, 180, 270);  // the lower left quarter
        dc.DrawRoundedRectangle(110, 100, 60, 60, 10);
        // Twice the size: shapes scale with the user scale, pens too.
        dc.SetUserScale(2, 2);
        dc.SetPen(wxPen(wxColour(0, 160, 0), 2));
        const wxPoint spline[] = {{100, 50}, {120, 90}, {140, 50}, {160, 90}};
        dc.DrawSpline(4, spline);
        dc.SetUserScale(1, 1);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawRotatedText("turned", 370, 180, 90);
        // Two flood fills, one warning.
        dc.FloodFill(5, 5, *wxWHITE);
        dc.FloodFill(6, 6, *wxWHITE);
        ASSERT_TRUE(pdf.Close());
    }
    int told = 0;
    for (const wxString& m : log.Messages())
        told += m.Contains("A flood fill cannot be drawn on a PDF page") ? 1 : 0;
    EXPECT_EQ(told, 1);
    // A reader finds the turned text.
    EXPECT_NE(PdfText(path).find("turned"), std::string::npos) << PdfText(path);
    const wxImage page = Rendered(path);
    ASSERT_TRUE(page.IsOk());
    ASSERT_EQ(page.GetSize(), wxSize(384, 192));
    const auto colour = [&](int x, int y) {
        return wxColour(page.GetRed(x, y), page.GetGreen(x, y), page.GetBlue(x, y));
    };
    const auto red = [&](int x, int y) {
        const wxColour c = colour(x, y);
        return c.Red() > 200 && c.Green() < 80 && c.Blue() < 80;
    };
    const auto blue = [&](int x, int y) {
        const wxColour c = colour(x, y);
        return c.Blue() > 200 && c.Red() < 80 && c.Green() < 80;
    };
    // The pen's green is 160, so the lower bound is 120 here instead of the 200 used for red and
    // blue.
    const auto green = [&](int x, int y) {
        const wxColour c = colour(x, y);
        return c.Green() > 120 && c.Red() < 80 && c.Blue() < 80;
    };
    struct Spot {
        int x, y;
        bool inked;
        const char* what;
    };
    const Spot redSpots[] = {
        {60, 10, true, "the line"},
        {60, 14, false, "below the line"},
        {35, 45, true, "the zigzag"},
        {60, 45, false, "inside the zigzag"},
    };
    for (const Spot& spot : redSpots)
        EXPECT_EQ(red(spot.x, spot.y), spot.inked)
            << spot.what << " " << colour(spot.x, spot.y).GetAsString();
    // The blank spots lie within or close to a shape's bounding box, so a shape drawn as a plain
    // box fails. For the ellipse at (203, 13), (37/40)² + (22/25)² is about 1.63, above 1 and so
    // outside.
    const Spot blueSpots[] = {
        {160, 30, true, "the triangle"},
        {135, 55, false, "beside the triangle"},
        {240, 35, true, "the ellipse"},
        {203, 13, false, "the ellipse's corner"},
        {320, 40, true, "the pie"},
        {290, 40, false, "left of the pie"},
        {35, 160, true, "the arc's quarter"},
        {70, 160, false, "right of the arc's quarter"},
        {35, 120, false, "above the arc's quarter"},
        {140, 130, true, "the rounded rectangle"},
        {111, 101, false, "its rounded corner"},
    };
    for (const Spot& spot : blueSpots)
        EXPECT_EQ(blue(spot.x, spot.y), spot.inked)
            << spot.what << " " << colour(spot.x, spot.y).GetAsString();
    // The spline starts at its first point and ends at its last (at twice the size).
    EXPECT_TRUE(green(200, 100) || green(201, 101)) << colour(200, 100).GetAsString();
    // The last point (160, 90) doubles to (320, 180). Either of two neighbouring pixels will do,
    // as the end of the stroke may be blended.
    EXPECT_TRUE(green(320, 180) || green(319, 179)) << colour(320, 180).GetAsString();
    // The part cut out below covers x from 340 to 383, clear of the spline that ends near x = 320,
    // so its ink is the text's own.
    int ink = 0;
    // Turned a quarter counter-clockwise about (370, 180), the text runs upwards.
    const wxRect turned = InkBox(page.GetSubImage(wxRect(340, 100, 44, 90)), &ink);
    EXPECT_GT(ink, 20);
    EXPECT_GT(turned.height, turned.width * 2) << "upright, not turned";
}

// No face of the CJK fallback font is bold: cairo emboldens its glyphs, which the embedded
// font would not. They are filled as outlines, and a reader still finds their text.
TEST_F(PdfDocumentTest, GlyphsCairoEmboldensAreFilledAndStillRead)
{
    // Draws the same page through either text path. The switch is static and outlives the
    // document, so it is put back to false before returning, or later tests would draw with the
    // toolkit's text.
    const auto write = [](bool toolkit, const std::string& path) {
        krShapeCache::UseToolkitText(toolkit);
        krPdfDocument pdf(path, 3, 1);
        wxDC& dc = pdf.BeginPage();
        dc.SetFont(wxFont(wxFontInfo(16).FaceName("DejaVu Sans").Bold()));
        dc.DrawText(wxString::FromUTF8("東京都"), 20, 20);
        const bool closed = pdf.Close();
        krShapeCache::UseToolkitText(false);
        return closed;
    };
    const std::string ours = PdfPath("bold-cjk.pdf"), cairo = PdfPath("bold-cjk-cairo.pdf");
    ASSERT_TRUE(write(false, ours));
    ASSERT_TRUE(write(true, cairo));
    EXPECT_NE(PdfText(ours).find("東京都"), std::string::npos) << PdfText(ours);
    int ink = 0, referenceInk = 0;
    const wxRect drawn = InkBox(Rendered(ours), &ink),
                 reference = InkBox(Rendered(cairo), &referenceInk);
    // Two blank pages would agree in every comparison below, so the reference must show something
    // first.
    ASSERT_FALSE(reference.IsEmpty());
    // Emboldened strokes: as much ink as cairo's (the plain glyphs have a third less).
    EXPECT_NEAR(ink, referenceInk, referenceInk * 0.04);
    EXPECT_NEAR(drawn.GetLeft(), reference.GetLeft(), 1);
    EXPECT_NEAR(drawn.GetRight(), reference.GetRight(), 1);
    EXPECT_NEAR(drawn.GetTop(), reference.GetTop(), 1);
    EXPECT_NEAR(drawn.GetBottom(), reference.GetBottom(), 1);
}

TEST_F(PdfDocumentTest, AFileThatCannotBeCreatedIsReported)
{
    // The folder does not exist. The failure shows in IsOk, and Close may still be called: it
    // returns false and gives the reason.
    krPdfDocument pdf(PdfPath("no-such-folder/x.pdf"), 8.5, 11);
    EXPECT_FALSE(pdf.IsOk());
    wxString why;
    EXPECT_FALSE(pdf.Close(&why));
    EXPECT_FALSE(why.empty());
}

TEST(OutputPath, TheFileNamesExtensionInAnyCasePicksTheKind)
{
    const krOutputKind text = krOutputKind::kText, pdf = krOutputKind::kPdf,
                       jpeg = krOutputKind::kJpeg;
    struct Case {
        const char* path;
        krOutputKind kind;
    };
    // Just the last path component's extension counts: "/tmp/x.pdf/report" has none, and
    // "report.pdf.txt" is text. A missing, empty or unknown extension falls back to JPEG, as does
    // "txt " with its trailing blank.
    const Case cases[] = {
        {"report.pdf", pdf},
        {"/tmp/a.b/report.pdf", pdf},
        {"report.PDF", pdf},
        {"report.Pdf", pdf},
        {"report.TXT", text},
        {"report.tXt", text},
        {"report.pdf.txt", text},
        {"report.txt.jpg", jpeg},
        {"pdf", jpeg},
        {"txt", jpeg},
        {"/tmp/x.pdf/report", jpeg},
        {"/tmp/x.txt/", jpeg},
        {"report.", jpeg},
        {"report.txt", text},
        {"report.jpg", jpeg},
        {"report.JPEG", jpeg},
        {"report.txt ", jpeg},
        {"user:pw@host/dir/file.TXT", text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputKindOf(c.path), c.kind) << c.path;
        EXPECT_EQ(IsTextOutputPath(c.path), c.kind == text) << c.path;
        EXPECT_EQ(IsPdfOutputPath(c.path), c.kind == pdf) << c.path;
    }
    // The split connect string carries its own text flag, which has to agree with the path
    // functions on an upper-case extension.
    EXPECT_TRUE(SplitConnectString("u:p@host/dir/file.TXT").textOnly);
}

TEST(PdfPageSize, OnlySidesOf3To14400PointsFit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double widthIn, heightIn;
        bool fits;
    };
    // In inches the limits are 3/72 and 14400/72 = 200, both included; 200.01 inches is 14400.72
    // points and too long. 1e308 overflows when multiplied by 72, and NaN fails every comparison,
    // so a size has to be accepted for being in range, not merely not refused for being outside
    // it.
    const Case cases[] = {
        {8.5, 11, true},      {3.0 / 72, 200, true}, {200, 3.0 / 72, true}, {2.9 / 72, 11, false},
        {8.5, 200.01, false}, {1e308, 11, false},    {8.5, 1e-300, false},  {10000, 10000, false},
        {0, 11, false},       {-8.5, 11, false},     {nan, 11, false},      {8.5, inf, false},
        {-inf, 11, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(krPdfDocument::PageSizeFits(c.widthIn, c.heightIn), c.fits)
            << c.widthIn << " x " << c.heightIn;
        // The constructor must refuse the same sizes without leaving a file behind. The cases
        // share one path, so a file left by one would fail the later ones too.
        if (!c.fits) {
            const std::string path = PdfPath("refused.pdf");
            krPdfDocument pdf(path, c.widthIn, c.heightIn);
            EXPECT_FALSE(pdf.IsOk());
            EXPECT_FALSE(pdf.Close());
            EXPECT_FALSE(wxFileExists(path));
        }
    }
}

}  // namespace
