// CJK text takes its glyphs from whichever fallback font the user's machine has. With each
// of the common ones alone beside DejaVu, our PDF reads as the toolkit's own PDF does, and
// shows at 96 dpi what the viewer's page shows: the same words in the same places, plain
// and bold. Fontconfig is read once per process, so each fallback gets a process of its own:
// this test program again, for this test alone, with a fontconfig file that holds the
// DejaVu faces and the one fallback.

#include "output/headless.h"
#include "output/pdf/krPdfDocument.h"
#include "output/shaping/krShapeCache.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::CommandOutput;
using testing_support::PdfFonts;
using testing_support::PdfWord;
using testing_support::PdfWords;
using testing_support::ShellQuoted;

const char* const kFallbackVariable = "VEXA_TEST_CJK_FALLBACK";

struct Fallback {
    const char* name;
    const char* filePrefix;  // of its files among the fonts the tests see
    const char* pdfName;     // what pdffonts calls its subsets
};

const Fallback kFallbacks[] = {
    {"WenQuanYi", "wqy-", "WenQuanYi"},
    {"Droid Sans Fallback", "DroidSansFallback", "DroidSansFallback"},
    {"Noto CJK", "NotoSansCJK", "NotoSansCJK"},
};

const std::vector<wxString>& Lines()
{
    static const std::vector<wxString> lines = {
        wxString::FromUTF8("東京都 渋谷区 株式会社"),
        wxString::FromUTF8("Invoice 2024-0042 お届け先 カタカナ"),
        wxString::FromUTF8("发票 北京市 合计 1,234.50"),
    };
    return lines;
}

struct Style {
    wxFont font;
    bool bold;
};

std::vector<Style> Styles()
{
    return {{DeviceFont(), false},
            {wxFont(wxFontInfo(10).FaceName("DejaVu Sans")), false},
            {wxFont(wxFontInfo(10).FaceName("DejaVu Sans").Bold()), true},
            {wxFont(wxFontInfo(13).FaceName("DejaVu Serif").Bold()), true}};
}

struct Band {
    int topPx, bottomPx;
    bool bold;
};

// Every line in every style, one under the other with room between them; the bands of
// device pixels they were given go to `bands`.
void DrawLines(wxDC& dc, std::vector<Band>* bands)
{
    int y = 12;
    for (const Style& style : Styles()) {
        dc.SetFont(style.font);
        dc.SetTextForeground(*wxBLACK);
        for (const wxString& line : Lines()) {
            const wxSize extent = dc.GetTextExtent(line);
            dc.DrawText(line, 12, y);
            if (bands)
                bands->push_back({y, y + extent.y, style.bold});
            y += extent.y + 8;
        }
    }
}

class ToolkitText {
public:
    explicit ToolkitText(bool toolkit) { krShapeCache::UseToolkitText(toolkit); }
    ~ToolkitText() { krShapeCache::UseToolkitText(false); }
};

bool WritePdf(bool toolkit, const std::string& path)
{
    const ToolkitText route(toolkit);
    krPdfDocument pdf(path, 8.5, 11);
    if (!pdf.IsOk())
        return false;
    DrawLines(pdf.BeginPage(), nullptr);
    return pdf.Close();
}

// The viewer's page: the toolkit's drawing at 96 pixels an inch.
wxImage ViewerPage(std::vector<Band>* bands)
{
    wxImage image(8.5 * krPdfDocument::kPixelsPerInch, 11 * krPdfDocument::kPixelsPerInch);
    image.SetRGB(wxRect(0, 0, image.GetWidth(), image.GetHeight()), 255, 255, 255);
    wxGCDC dc(wxGraphicsContext::Create(image));
    DrawLines(dc, bands);
    return image;
}

bool HasCjk(const std::string& word)
{
    // Lead bytes of UTF-8 sequences from U+3000 to U+9FFF.
    return std::any_of(word.begin(), word.end(), [](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return b >= 0xe3 && b <= 0xe9;
    });
}

// The ink of a band of an image: the box of its dark pixels and how many there are.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long pixels = 0;
};

Ink InkOf(const wxImage& image, const Band& band)
{
    Ink ink;
    for (int y = std::max(0, band.topPx - 4); y < std::min(image.GetHeight(), band.bottomPx + 4);
         ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int grey = (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) /
                             3;
            if (grey >= 128)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.pixels;
        }
    return ink;
}

// The checks, in the process that has one fallback.
void CheckFallback(const Fallback& fallback)
{
    StartHeadless();
    const std::string ours = testing_support::TestHome() + "/ours.pdf";
    const std::string toolkits = testing_support::TestHome() + "/toolkit.pdf";
    ASSERT_TRUE(WritePdf(false, ours));
    ASSERT_TRUE(WritePdf(true, toolkits));

    // The fallback is the one given, and ours embeds it as a font of its own.
    const std::string fonts = PdfFonts(ours);
    EXPECT_NE(fonts.find(fallback.pdfName), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("CairoFont"), std::string::npos) << fonts;

    // A reader finds the same text, word by word, where the toolkit's PDF has it.
    const std::string text = testing_support::PdfText(ours);
    for (const wxString& line : Lines())
        EXPECT_NE(text.find(line.utf8_string()), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text, testing_support::PdfText(toolkits));
    const std::vector<PdfWord> ourWords = PdfWords(ours), toolkitWords = PdfWords(toolkits);
    ASSERT_EQ(ourWords.size(), toolkitWords.size());
    // Where glyphs must be emboldened (the fallback has no bold face), cairo writes a font of
    // its own, of another height, which a reader takes for the word's: there the page as
    // drawn is compared instead, below.
    const bool cairoOwnBold = PdfFonts(toolkits).find("CairoFont") != std::string::npos;
    const size_t wordsPerStyle = ourWords.size() / Styles().size();
    for (size_t i = 0; i < ourWords.size(); ++i) {
        const PdfWord &w = ourWords[i], &t = toolkitWords[i];
        EXPECT_EQ(w.word, t.word);
        const bool bold = Styles()[i / wordsPerStyle].bold;
        for (int side = 0; side < 4; ++side) {
            if (side % 2 == 1 && bold && cairoOwnBold && HasCjk(w.word))
                continue;
            EXPECT_NEAR(w.box[side], t.box[side], 0.75) << w.word << " side " << side;
        }
    }

    // The page a user sees, rendered from our file at 96 dpi, against the viewer's: each
    // line's ink in the same box within a pixel, and about as much of it (bold as bold).
    std::vector<Band> bands;
    const wxImage viewer = ViewerPage(&bands);
    const std::string prefix = testing_support::TestHome() + "/page";
    int status = -1;
    CommandOutput("pdftoppm -r 96 -png -singlefile " + ShellQuoted(ours) + " " +
                      ShellQuoted(prefix) + " 2>&1",
                  &status);
    ASSERT_EQ(status, 0);
    wxImage rendered;
    ASSERT_TRUE(rendered.LoadFile(prefix + ".png", wxBITMAP_TYPE_PNG));
    ASSERT_EQ(rendered.GetSize(), viewer.GetSize());
    for (size_t i = 0; i < bands.size(); ++i) {
        const Ink seen = InkOf(rendered, bands[i]), shown = InkOf(viewer, bands[i]);
        const wxString line = Lines()[i % Lines().size()];
        ASSERT_GT(shown.pixels, 0) << line;
        EXPECT_NEAR(seen.left, shown.left, 1) << line;
        EXPECT_NEAR(seen.right, shown.right, 1) << line;
        EXPECT_NEAR(seen.top, shown.top, 1) << line;
        EXPECT_NEAR(seen.bottom, shown.bottom, 1) << line;
        const double ratio = static_cast<double>(seen.pixels) / shown.pixels;
        EXPECT_GT(ratio, 0.8) << line << (bands[i].bold ? " (bold)" : "");
        EXPECT_LT(ratio, 1.2) << line << (bands[i].bold ? " (bold)" : "");
    }
}

// A fontconfig file that holds the DejaVu faces and the fallback's files alone, with the
// rules the tests' own fonts have.
std::string FontconfigWith(const Fallback& fallback, const std::string& dir)
{
    const fs::path all = fs::path(VEXA_TEST_FONTS) / "fonts";
    fs::create_directories(dir + "/fonts");
    int linked = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(all)) {
        const std::string name = file.path().filename().string();
        if (name.rfind("DejaVu", 0) == 0 || name.rfind(fallback.filePrefix, 0) == 0) {
            fs::create_symlink(fs::read_symlink(file.path()), dir + "/fonts/" + name);
            linked += name.rfind(fallback.filePrefix, 0) == 0;
        }
    }
    EXPECT_GT(linked, 0) << fallback.name << " is not among " << all;
    const std::string conf = dir + "/fonts.conf";
    testing_support::WriteFile(
        conf,
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig>\n  <dir>" +
            dir + "/fonts</dir>\n  <cachedir>" + dir +
            "/cache</cachedir>\n  <include>" VEXA_TEST_FONTS
            "/rules.conf</include>\n"
            "</fontconfig>\n");
    return conf;
}

TEST(CjkFallbacks, PdfReadsAndShowsWordsAsTheViewerWithEachFallback)
{
    if (const char* only = std::getenv(kFallbackVariable)) {
        for (const Fallback& fallback : kFallbacks)
            if (fallback.name == std::string(only))
                return CheckFallback(fallback);
        FAIL() << "no fallback named " << only;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int n = 0;
    for (const Fallback& fallback : kFallbacks) {
        const std::string dir = testing_support::TestHome() + "/fallback-" + std::to_string(++n);
        const std::string conf = FontconfigWith(fallback, dir);
        int status = -1;
        const std::string output = CommandOutput(
            "FONTCONFIG_FILE=" + ShellQuoted(conf) + " " + kFallbackVariable + "=" +
                ShellQuoted(fallback.name) + " " + ShellQuoted(self) +
                " --gtest_filter=CjkFallbacks.PdfReadsAndShowsWordsAsTheViewerWithEachFallback 2>&1",
            &status);
        EXPECT_EQ(status, 0) << "with " << fallback.name << " alone:\n" << output;
    }
}

}  // namespace
