// Multi-line text measured and drawn in logical units, and the layout's stored font.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"

#include <wx/dcmemory.h>

using namespace engine_test;
using testing_support::DbTest;

// Expected sizes are built from the same device context's own text extents, so the checks hold
// whatever font the system picks. A blank line between others is expected to count as a line
// holding "|".
TEST(TextLines, BlankLinesTakeALineAndNoGapFollowsTheLast)
{
    wxBitmap bitmap(200, 200);
    wxMemoryDC dc(bitmap);
    // The font must be set before any extent is taken, because both the extents here and the
    // measured lines depend on it.
    dc.SetFont(wxFont(wxFontInfo(12)));
    const wxSize bar = dc.GetTextExtent("|");
    const wxSize a = dc.GetTextExtent("a");
    int w = 0, h = 0;

    krRunner::MeasureLines(dc, "", w, h, 1.0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    // The gap is a share of the line's height, rounded down; the 0.05 keeps a product just under a
    // whole number from losing a pixel. A height of 19 at 0.5 gives 9.55, so 9.
    const double gap = std::floor(a.y * 0.5 + 0.05);
    krRunner::MeasureLines(dc, "a\n\nb", w, h, 0.5);
    EXPECT_EQ(h, a.y + gap + bar.y + std::floor(bar.y * 0.5 + 0.05) + dc.GetTextExtent("b").y);
    // The "|" standing in for the blank line counts towards the width too.
    EXPECT_EQ(w, std::max({a.x, bar.x, dc.GetTextExtent("b").x}));

    int w2 = 0, h2 = 0;
    krRunner::MeasureLines(dc, "a\n\nb\n", w2, h2, 0.5);
    EXPECT_EQ(h2, h) << "a trailing newline adds nothing";

    krRunner::MeasureLines(dc, "a\na", w, h, 0);
    EXPECT_EQ(h, 2 * a.y) << "line spacing 0: lines follow at their own height";
}

TEST(TextLines, AnEmptyLastLineIsMeasuredAsItIs)
{
    // Only an empty line that more text follows stands for a line of "|": a record that ends
    // in a blank line, or is nothing but a newline, is no line taller for it.
    wxBitmap bitmap(200, 200);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxFont(wxFontInfo(12)));
    const double lineSpace = 0.5;
    auto gap = [lineSpace](int h) { return static_cast<int>(std::floor(h * lineSpace + 0.05)); };
    const wxSize a = dc.GetTextExtent("a");
    const wxSize bar = dc.GetTextExtent("|");
    const wxSize none = dc.GetTextExtent("");
    // Where an empty string measures zero high this is 0, and "a\n\n" comes to the height of "a"
    // plus its gap: 20 + 10 = 30 for a 20 high line.
    const int lastGap = none.y > 0 ? gap(none.y) : 0;
    const struct {
        const char* name;
        const char* text;
        int height;
    } cases[] = {
        {"a blank last line", "a\n\n", a.y + gap(a.y) + none.y - lastGap},
        {"a newline alone", "\n", none.y},
        {"two blank lines last", "a\n\n\n",
         a.y + gap(a.y) + bar.y + gap(bar.y) + none.y - lastGap},
        {"two blank lines first", "\n\na", bar.y + gap(bar.y) + bar.y + gap(bar.y) + a.y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        krRunner::MeasureLines(dc, c.text, w, h, lineSpace);
        EXPECT_EQ(h, c.height);
    }
}

TEST(TextLines, DrawnLinesStepByHeightAndGap)
{
    wxBitmap bitmap(200, 200);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(wxFont(wxFontInfo(12)));
    const int lineHeight = dc.GetTextExtent("M").y;
    krRunner::DrawLines(dc, "MMM\n\nMMM", 10, 10, 1.0);
    // The bitmap has to be released from the device context before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    // At spacing 1.0 the gap equals the line height: for 20, the third line starts at 10 + 2 * 40
    // = 90.
    const int gap = static_cast<int>(std::floor(lineHeight * 1.0 + 0.05));
    // Third line starts two lines and two gaps down; nothing in the blank line between.
    const int third = 10 + 2 * (lineHeight + gap);
    EXPECT_GE(LowestInkRow(image, 10, 60, 10, 10 + lineHeight), 10);
    // A negative result means no ink. The band starts two rows late and ends one early, so pixels
    // at the edges of the neighbouring lines don't count.
    EXPECT_LT(LowestInkRow(image, 10, 60, 10 + lineHeight + 2, third - 1), 0);
    EXPECT_GE(LowestInkRow(image, 10, 60, third, third + lineHeight), third);
}

// Style and weight come from stored codes such as 93 for italic or 92 for 700, while a weight of
// 700 is also taken as it is.
TEST_F(DbTest, LayoutFontsReadTheStoredCodesInEitherForm)
{
    Reports reports(db());
    const unsigned report = reports.NewReport("Fonts", 2, 2);
    struct Case {
        std::map<wxString, wxString> columns;
        // -1 expects the default size, which applies when fontSize is absent or "0".
        int points;
        wxFontStyle style;
        int weight;
        bool underlined;
    } cases[] = {
        {{{"fontStyle", "93"}, {"fontWeight", "92"}}, -1, wxFONTSTYLE_ITALIC, 700, false},
        {{{"fontStyle", "94"}, {"fontWeight", "91"}, {"fontSize", "12"}},
         12,
         wxFONTSTYLE_SLANT,
         300,
         false},
        {{{"fontWeight", "700"}, {"fontUnderline", "1"}}, -1, wxFONTSTYLE_NORMAL, 700, true},
        {{{"fontStyle", "90"}, {"fontWeight", "90"}, {"fontSize", "0"}},
         -1,
         wxFONTSTYLE_NORMAL,
         400,
         false},
    };
    const int defaultPoints = wxFont(wxFontInfo()).GetPointSize();
    for (const Case& c : cases) {
        const unsigned q = reports.AddQuery(report, "Q", "select 1", 0, 0, 0, 1, 1, c.columns);
        // Each case gets its own runner, created after its query is stored, so no runner state
        // carries over from the case before.
        krRunner runner(nullptr, &db(), report);
        wxFont font;
        runner.LoadLayoutFont(q, font);
        EXPECT_EQ(font.GetStyle(), c.style);
        EXPECT_EQ(font.GetNumericWeight(), c.weight);
        EXPECT_EQ(font.GetUnderlined(), c.underlined);
        EXPECT_EQ(font.GetPointSize(), c.points > 0 ? c.points : defaultPoints);
    }
}
