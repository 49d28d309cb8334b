// A page of text composed by the runner with shaped text: the viewer's bitmap is the one the
// toolkit's own text drawing gives, byte for byte, and the PDF of the same page puts its
// text where the viewer shows it, within a pixel.

#include "engine/krRunner.h"
#include "output/shaping/krShapeCache.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <wx/image.h>

#include <string>

using namespace engine_test;
using testing_support::DbTest;

namespace {

class ToolkitText {
public:
    explicit ToolkitText(bool toolkit) { krShapeCache::UseToolkitText(toolkit); }
    ~ToolkitText() { krShapeCache::UseToolkitText(false); }
};

class ShapedPage : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().Execute("create table samples (id int primary key, t varchar(200))");
        db().Execute(wxString::FromUTF8(
            "insert into samples values (1,'000042  2024-03-17  Müller & Söhne GmbH  1.234,50 €'),"
            "(2,'Papadopoulos Α.Ε.  Nakamura Shōten  office fit'),"
            "(3,'東京都 渋谷区 株式会社 (CJK)'),(4,'مرحبا بالعالم 123'),"
            "(5,'two\\nlines'),(6,'A record far too wide for its cell, squeezed to fit "
            "into it by the layout, as the viewer shows it'),(7,'tab\\there')"));
        report = reports.NewReport("Shaped", 6, 4);
        reports.AddQuery(report, "plain", "select t from samples order by id", 0, 0.2, 0.2, 5.6,
                         2, {{"fontName", "'DejaVu Sans'"}, {"fontSize", "9"}});
        reports.AddQuery(report, "underlined", "select t from samples where id<4 order by id", 0,
                         0.2, 2.4, 5.6, 1.4,
                         {{"fontName", "'DejaVu Serif'"},
                          {"fontSize", "10"},
                          {"fontUnderline", "'1'"},
                          {"recordsPerRow", "2"}});
    }

    Reports reports{db()};
    unsigned report = 0;
};

TEST_F(ShapedPage, TheViewersPageIsTheToolkitsByteForByte)
{
    wxImage toolkit, shaped;
    {
        const ToolkitText route(true);
        krRunner runner(nullptr, &db(), report);
        toolkit = ComposeImage(runner, report, 576, 384);
    }
    {
        krRunner runner(nullptr, &db(), report);
        shaped = ComposeImage(runner, report, 576, 384);
    }
    ASSERT_TRUE(toolkit.IsOk() && shaped.IsOk());
    const size_t bytes = static_cast<size_t>(576) * 384 * 3;
    size_t differing = 0, ink = 0;
    for (size_t i = 0; i < bytes; ++i) {
        differing += toolkit.GetData()[i] != shaped.GetData()[i];
        ink += shaped.GetData()[i] < 128;
    }
    EXPECT_GT(ink, 1000u);
    EXPECT_EQ(differing, 0u);
}

// The horizontal extent of the ink in each band of rows that holds ink: where the lines of
// text are, as a reader sees them.
struct Band {
    int top, bottom, left, right;
};
std::vector<Band> InkBands(const wxImage& image)
{
    std::vector<Band> bands;
    bool inside = false;
    for (int y = 0; y < image.GetHeight(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetGreen(x, y) < 96) {
                if (left < 0)
                    left = x;
                right = x;
            }
        if (left >= 0 && !inside)
            bands.push_back({y, y, left, right});
        else if (left >= 0) {
            Band& b = bands.back();
            b.bottom = y;
            b.left = std::min(b.left, left);
            b.right = std::max(b.right, right);
        }
        inside = left >= 0;
    }
    return bands;
}

TEST_F(ShapedPage, ThePdfPutsItsTextWhereTheViewerShowsIt)
{
    wxImage viewer;
    {
        krRunner runner(nullptr, &db(), report);
        viewer = ComposeImage(runner, report, 576, 384);
    }
    const std::string pdf = testing_support::TestHome() + "/shaped.pdf";
    {
        krRunner runner(nullptr, &db(), report);
        ASSERT_TRUE(engine_test::SaveEveryPage(runner, report, pdf));
    }
    // Drawn again at 96 pixels per inch by another program, as a reader shows it.
    const std::string raster = testing_support::TestHome() + "/shaped";
    ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile " +
                           testing_support::ShellQuoted(pdf) + " " +
                           testing_support::ShellQuoted(raster))
                              .c_str()),
              0);
    wxImage reader;
    ASSERT_TRUE(reader.LoadFile(raster + ".png", wxBITMAP_TYPE_PNG));
    ASSERT_EQ(reader.GetSize(), viewer.GetSize());

    const std::vector<Band> seen = InkBands(viewer), read = InkBands(reader);
    ASSERT_GT(seen.size(), 6u);
    ASSERT_EQ(read.size(), seen.size());
    // Across within a pixel. Up and down the reader draws its glyphs unhinted, and a
    // descender's last row of ink may fall one row further.
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(read[i].top, seen[i].top, 2) << "band " << i;
        EXPECT_NEAR(read[i].bottom, seen[i].bottom, 2) << "band " << i;
        EXPECT_NEAR(read[i].left, seen[i].left, 1) << "band " << i;
        EXPECT_NEAR(read[i].right, seen[i].right, 1) << "band " << i;
    }
}

}  // namespace
