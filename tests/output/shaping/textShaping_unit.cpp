// Text shaped once and drawn with cairo measures and draws exactly as the toolkit's own
// GetTextExtent and DrawText: the same extents, the same pixels, the same PDF text, for
// plain Latin, fallback fonts (CJK), right-to-left text, ligatures, underlines and tabs.

#include "output/headless.h"
#include "output/pdf/krPdfDocument.h"
#include "output/shaping/krGlyphSink.h"
#include "output/shaping/krShapeCache.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ToolkitText {
public:
    explicit ToolkitText(bool toolkit) { krShapeCache::UseToolkitText(toolkit); }
    ~ToolkitText() { krShapeCache::UseToolkitText(false); }
};

const std::vector<wxString>& Samples()
{
    static const std::vector<wxString> samples = {
        wxString::FromUTF8(
            "000042  2024-03-17  Müller & Söhne GmbH      Hex bolts M8 (box of 100)"),
        wxString::FromUTF8("Papadopoulos Α.Ε. Nakamura Shōten Åkesson Trä AB"),
        wxString::FromUTF8("Office fit flow ffi AV To Wa 1.234,50 €"),
        wxString::FromUTF8("no\u00a0break 12\u00a034 µ × ÷ ª º ½ © « »"),
        wxString::FromUTF8("000123  45.67 (89) - 10%"),
        wxString::FromUTF8("Łódź Škoda Ærø Œuvre ǅ ȘȚ"),
        wxString::FromUTF8("東京都 渋谷区 株式会社 (CJK from a fallback font)"),
        wxString::FromUTF8("مرحبا بالعالم 123"),
        wxString::FromUTF8("Order 7 שלום עולם end"),
        wxString::FromUTF8("tab\tstop"),
        wxString::FromUTF8("e\u0301 combining, soft\u00adhyphen, zero\u200bwidth, no\u00a0break"),
        wxString::FromUTF8("missing \U0001F600 glyph"),
        "|",
        " leading and trailing spaces ",
    };
    return samples;
}

std::vector<wxFont> Fonts()
{
    return {DeviceFont(), wxFont(wxFontInfo(8).FaceName("DejaVu Sans")),
            wxFont(wxFontInfo(12).FaceName("DejaVu Serif").Bold().Italic()),
            wxFont(wxFontInfo(10).FaceName("DejaVu Sans").Underlined()),
            wxFont(wxFontInfo(9).FaceName("DejaVu Sans Mono").Strikethrough())};
}

// Draws every sample in every font at a few scales, the way the text layouts do: measure,
// then draw at the device origin of a cell.
wxImage DrawSamples(bool toolkit, std::vector<wxSize>* extents)
{
    const ToolkitText route(toolkit);
    wxImage image(900, 4400);
    image.SetRGB(wxRect(0, 0, 900, 4400), 255, 255, 255);
    {
        wxGCDC dc(wxGraphicsContext::Create(image));
        krTextShaper text(dc);
        int y = 4;
        for (const wxFont& font : Fonts()) {
            dc.SetFont(font);
            dc.SetTextForeground(wxColour(20, 40, 160));
            for (double scale : {1.0, 0.75, 1.3, 0.07}) {
                for (const wxString& sample : Samples()) {
                    dc.SetDeviceOrigin(3, y);
                    dc.SetUserScale(scale, scale);
                    wxCoord w = 0, h = 0, descent = 0;
                    text.Extent(sample, &w, &h, &descent);
                    extents->push_back(wxSize(w, h));
                    extents->push_back(wxSize(descent, 0));
                    text.Draw(sample, 0, 0);
                    y += static_cast<int>(h * scale) + 1;
                }
            }
        }
        // Every sample on the picture.
        EXPECT_LT(y, image.GetHeight());
    }
    return image;
}

TEST(TextShaping, ShapedTextMeasuresAndDrawsAsTheToolkitDoes)
{
    StartHeadless();
    std::vector<wxSize> toolkitExtents, shapedExtents;
    const wxImage toolkit = DrawSamples(true, &toolkitExtents);
    const wxImage shaped = DrawSamples(false, &shapedExtents);
    ASSERT_EQ(shapedExtents.size(), toolkitExtents.size());
    for (size_t i = 0; i < shapedExtents.size(); ++i)
        EXPECT_EQ(shapedExtents[i], toolkitExtents[i])
            << "extent " << i << " of sample " << Samples()[(i / 2) % Samples().size()];
    const size_t bytes = static_cast<size_t>(toolkit.GetWidth()) * toolkit.GetHeight() * 3;
    size_t differing = 0;
    for (size_t i = 0; i < bytes; ++i)
        differing += toolkit.GetData()[i] != shaped.GetData()[i];
    EXPECT_EQ(differing, 0u) << "bytes differ between the toolkit's drawing and the shaped one";
}

// Hebrew or Arabic letters (two-byte UTF-8 sequences from U+0590 to U+06FF).
bool RightToLeft(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0xd6 && c <= 0xdb)
            return true;
    return false;
}

std::string WithoutRightToLeftLines(const std::string& text)
{
    std::string kept, line;
    for (char c : text) {
        line += c;
        if (c == '\n' || c == '\f') {
            if (!RightToLeft(line))
                kept += line;
            line.clear();
        }
    }
    return kept + (RightToLeft(line) ? "" : line);
}

std::vector<testing_support::PdfWord> LeftToRight(std::vector<testing_support::PdfWord> words)
{
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](const testing_support::PdfWord& w) {
                                   return RightToLeft(w.word);
                               }),
                words.end());
    return words;
}

// The PDF keeps the same text for a reader, in the same places, whichever way it was drawn:
// our own file (the shaped text) and cairo's (the toolkit's). Right to left, cairo's file
// gives a reader each letter as a word of its own and breaks words apart; ours keeps them.
TEST(TextShaping, ShapedPdfHoldsTheToolkitsTextInTheSamePlaces)
{
    StartHeadless();
    const auto write = [](bool toolkit, const std::string& path) {
        const ToolkitText route(toolkit);
        krPdfDocument pdf(path, 8.5, 11);
        if (!pdf.IsOk())
            return false;
        wxDC& dc = pdf.BeginPage();
        int y = 10;
        for (const wxFont& font : Fonts()) {
            dc.SetFont(font);
            for (const wxString& sample : Samples()) {
                // A tab is the toolkit's to expand; pdftotext keeps it apart anyway.
                if (sample.find('\t') != wxString::npos)
                    continue;
                dc.DrawText(sample, 10, y);
                y += dc.GetTextExtent(sample).y + 2;
            }
        }
        return pdf.Close();
    };
    const std::string before = testing_support::TestHome() + "/toolkit.pdf";
    const std::string after = testing_support::TestHome() + "/shaped.pdf";
    ASSERT_TRUE(write(true, before));
    ASSERT_TRUE(write(false, after));
    const std::string text = testing_support::PdfText(after);
    EXPECT_NE(text.find("Müller & Söhne GmbH"), std::string::npos) << text;
    EXPECT_NE(text.find("東京都"), std::string::npos) << text;
    EXPECT_NE(text.find("שלום עולם"), std::string::npos) << text;
    EXPECT_NE(text.find("مرحبا بالعالم"), std::string::npos) << text;
    EXPECT_EQ(WithoutRightToLeftLines(text),
              WithoutRightToLeftLines(testing_support::PdfText(before)));
    // Every word where the toolkit put it, within a pixel (3/4 of a point).
    using testing_support::PdfWords;
    const std::vector<testing_support::PdfWord> shapedWords = LeftToRight(PdfWords(after)),
                                                toolkitWords = LeftToRight(PdfWords(before));
    ASSERT_EQ(shapedWords.size(), toolkitWords.size());
    ASSERT_GT(shapedWords.size(), 50u);
    // A reader makes a word as tall as its font says; for CJK glyphs that must be emboldened
    // (the fallback has no bold face) cairo writes a font of its own, of another height. Such
    // words' heights are compared as the user sees them, on the page drawn, by CjkFallbacks.
    const bool cairoOwnFont = testing_support::PdfFonts(before).find("CairoFont") !=
                              std::string::npos;
    for (size_t i = 0; i < shapedWords.size(); ++i) {
        EXPECT_EQ(shapedWords[i].word, toolkitWords[i].word);
        const bool cjk = static_cast<unsigned char>(shapedWords[i].word[0]) >= 0xe3 &&
                         static_cast<unsigned char>(shapedWords[i].word[0]) <= 0xe9;
        for (int side = 0; side < 4; ++side) {
            if (cjk && cairoOwnFont && side % 2 == 1)
                continue;
            EXPECT_NEAR(shapedWords[i].box[side], toolkitWords[i].box[side], 0.75)
                << shapedWords[i].word << " side " << side;
        }
    }
}

// What a sink is handed, kept; fonts are taken unless `refuseFonts`.
class RecordingSink : public krGlyphSink {
public:
    explicit RecordingSink(bool refuseFonts) : m_refuseFonts(refuseFonts) {}

    struct Shown {
        Run run;
        std::vector<Glyph> glyphs;
        std::string utf8;
    };
    std::vector<Shown> shown;
    int fonts = 0;
    int filled = 0;

    int AddFont(hb_face_t*) override { return m_refuseFonts ? -1 : fonts++; }
    void ShowGlyphs(const Run& run) override
    {
        shown.push_back({run, std::vector<Glyph>(run.glyphs, run.glyphs + run.count),
                         std::string(run.utf8 ? run.utf8 : "", run.bytes)});
    }
    void FillPath(const std::vector<PathOp>& path, const Rgba&) override
    {
        filled += path.empty() ? 0 : 1;
    }

private:
    bool m_refuseFonts;
};

// With a sink the context only measures: every text goes to the sink as glyphs in device
// pixels (the context's scale applied), a text that needs a layout (a tab) as filled outlines
// with its text unpainted over them, and a face the sink cannot embed as filled outlines.
TEST(TextShaping, ASinkIsHandedEveryTextInDevicePixelsAndTheContextStaysBlank)
{
    StartHeadless();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    const wxColour blue(0, 0, 255);
    wxCoord width = 0, height = 0;
    {
        RecordingSink sink(false);
        krShapeCache shapes(cr, &sink);
        ASSERT_TRUE(shapes.Draw(font, blue, "Hello world", 10, 20, &width, &height));
        ASSERT_EQ(sink.shown.size(), 1u);
        const RecordingSink::Shown& hello = sink.shown[0];
        EXPECT_EQ(sink.fonts, 1);
        EXPECT_FALSE(hello.run.invisible);
        ASSERT_EQ(hello.glyphs.size(), 11u);
        EXPECT_DOUBLE_EQ(hello.glyphs[0].xPx, 20);
        EXPECT_GT(hello.glyphs[0].yPx, 40);
        EXPECT_LT(hello.glyphs[0].yPx, 40 + 2 * height);
        EXPECT_GT(hello.glyphs[10].xPx, hello.glyphs[0].xPx);
        EXPECT_LT(hello.glyphs[10].xPx, 20 + 2 * width);
        // 10 points are 13.3 pixels of 96 per inch, twice that on the context.
        EXPECT_NEAR(hello.run.fontMatrix[0], 26.67, 0.01);
        EXPECT_DOUBLE_EQ(hello.run.fontMatrix[3], hello.run.fontMatrix[0]);
        EXPECT_EQ(hello.run.colour.b, 1.0);
        EXPECT_EQ(sink.filled, 0);

        ASSERT_TRUE(shapes.Draw(font, blue, "tab\tstop", 10, 40, &width, &height));
        EXPECT_GT(sink.filled, 0);
        ASSERT_GT(sink.shown.size(), 1u);
        std::string text;
        for (size_t i = 1; i < sink.shown.size(); ++i) {
            EXPECT_TRUE(sink.shown[i].run.invisible);
            text += sink.shown[i].utf8;
        }
        // The tab is a gap, no glyph.
        EXPECT_EQ(text, "tabstop");
    }
    {
        RecordingSink sink(true);
        krShapeCache shapes(cr, &sink);
        ASSERT_TRUE(shapes.Draw(font, blue, "Hello world", 10, 20, &width, &height));
        EXPECT_TRUE(sink.shown.empty());
        EXPECT_GT(sink.filled, 0);
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int bytes = cairo_image_surface_get_stride(surface) * 100;
    EXPECT_EQ(std::count(data, data + bytes, 0), bytes) << "the context was painted on";
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
