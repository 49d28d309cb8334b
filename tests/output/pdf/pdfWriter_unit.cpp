// The direct PDF writer read back with poppler-utils: text in order and in place, fonts
// embedded as subsets with their text, clips, fills, pictures, and failures reported.

#include "output/pdf/krPdfWriter.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::CommandOutput;
using testing_support::PdfFonts;
using testing_support::PdfImages;
using testing_support::PdfInfo;
using testing_support::PdfInfoValue;
using testing_support::PdfText;
using testing_support::ShellQuoted;

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
// This one has CFF outlines: pdffonts lists it as CID Type 0C (OT), the two DejaVu fonts as CID
// TrueType.
const char* const kCffSans = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

std::string PdfPath(const std::string& name) { return testing_support::TestHome() + "/" + name; }

// A font file's face and an hb_font at its em scale, for shaping as the callers do.
class Face {
public:
    explicit Face(const char* path)
    {
        // The face takes its own reference to the blob and the font one to the face, so the blob
        // can be released at once.
        hb_blob_t* blob = hb_blob_create_from_file(path);
        m_face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        // A new hb_font is scaled to the face's units per em, so shaping gives positions in font
        // units; Shape divides by Upem() to get ems.
        m_font = hb_font_create(m_face);
    }
    ~Face()
    {
        hb_font_destroy(m_font);
        hb_face_destroy(m_face);
    }
    // A copy would hold the same two handles and release them a second time.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    hb_face_t* face() const { return m_face; }
    hb_font_t* font() const { return m_font; }
    double Upem() const { return hb_face_get_upem(m_face); }

private:
    hb_face_t* m_face;
    hb_font_t* m_font;
};

// A shaped run: glyphs placed from (xPx, yPx) at sizePx, clusters as cairo takes them.
struct ShapedRun {
    std::string text;
    std::vector<krPdfWriter::Glyph> glyphs;
    // Each entry counts the text bytes and the glyphs of one cluster, in text order. Together they
    // add up to text.size() and glyphs.size().
    std::vector<krPdfWriter::Cluster> clusters;
    // Where the pen stands after the last advance. Without it the advance of the last glyph could
    // not be told from the positions.
    double endPx = 0;
};

// Shapes with HarfBuzz and turns the result into the writer's input in two passes: the first
// places glyphs and counts them by cluster, the second finds the byte length of each cluster,
// which needs the start of the cluster after it. It expects left-to-right text, where cluster
// values rise.
ShapedRun Shape(const Face& face, const std::string& text, double xPx, double yPx, double sizePx)
{
    ShapedRun run;
    run.text = text;
    hb_buffer_t* buf = hb_buffer_create();
    // HarfBuzz numbers clusters by byte offset in the UTF-8 text, which is what the second pass
    // subtracts. The -1 takes the text to its end.
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, -1);
    // Sets script, direction and language from the text itself; hb_shape needs a direction.
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face.font(), buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    // Pixels for one font unit: at 2048 units per em and 16 px it is 1/128, so an advance of 1024
    // units becomes 8 px.
    const double scale = sizePx / face.Upem();
    double x = xPx;
    for (unsigned i = 0; i < n; ++i) {
        // HarfBuzz offsets grow upwards and page pixels grow downwards, so the y offset is
        // subtracted. Offsets move this glyph alone; the pen goes on by the advance.
        run.glyphs.push_back(
            {info[i].codepoint, x + pos[i].x_offset * scale, yPx - pos[i].y_offset * scale});
        x += pos[i].x_advance * scale;
        // Glyphs with the same cluster value belong together. A new value opens an entry whose
        // byte count stays 0 until the second pass.
        if (i == 0 || info[i].cluster != info[i - 1].cluster)
            run.clusters.push_back({0, 0});
        ++run.clusters.back().glyphs;
    }
    // A cluster's bytes run from its own start to the start of the next, or to the end of the text
    // for the last. For "office" with ffi as one glyph the starts are 0, 1, 4 and 5 and the text
    // has 6 bytes, which gives 1, 3, 1 and 1.
    for (size_t c = 0, g = 0; c < run.clusters.size(); ++c) {
        const unsigned start = info[g].cluster;
        g += static_cast<size_t>(run.clusters[c].glyphs);
        const unsigned end = g < n ? info[g].cluster : static_cast<unsigned>(text.size());
        run.clusters[c].bytes = static_cast<int>(end - start);
    }
    run.endPx = x;
    // `info` and `pos` point into the buffer, so it may go only after both passes.
    hb_buffer_destroy(buf);
    return run;
}

// Draws a run at one size with the clusters in glyph order and the writer's default slack.
// `sizePx` must be the size the run was shaped at, or the advances would not fit the positions.
void Show(krPdfWriter& pdf, int font, const ShapedRun& run, double sizePx,
          krPdfWriter::Rgba colour = {0, 0, 0, 1}, bool invisible = false)
{
    // Scaling alone: the place on the page comes from the glyph positions, not from the matrix.
    const double matrix[4] = {sizePx, 0, 0, sizePx};
    pdf.ShowGlyphs(font, matrix, colour, run.glyphs.data(), run.glyphs.size(), run.text.data(),
                   run.text.size(), run.clusters.data(), run.clusters.size(), false, invisible);
}

// The writer's bytes, collected and written to a file when the document is finished.
struct Document {
    // Declared before the writer so that it exists before the sink can be called and is still
    // there when the writer is destroyed.
    std::string bytes;
    // The sink holds `this`, so a Document must stay where it was made: a copy or a move would go
    // on appending to the old object.
    krPdfWriter pdf{[this](const void* data, size_t n) {
        bytes.append(static_cast<const char*>(data), n);
        return true;
    }};
    bool Save(const std::string& path)
    {
        // The bytes are a whole PDF only after Finish, so nothing is written to disk before it,
        // nor when it fails. A page still open is completed by it, which several tests rely on.
        std::string error;
        const bool ok = pdf.Finish(&error);
        EXPECT_TRUE(ok) << error;
        return ok && testing_support::WriteFile(path, bytes);
    }
};

// Every word pdftotext -bbox finds, with its box in points.
struct Word {
    std::string text;
    // In points from the top left corner, y growing downwards, like the writer's pixels times
    // 0.75.
    double xMin, yMin, xMax, yMax;
};

// Returns the words in the order pdftotext prints them. Groups 1 to 4 of the pattern are the box
// and group 5 the text. The numbers have no sign, so a word that starts left of the page or above
// it does not match.
std::vector<Word> Words(const std::string& path)
{
    const std::string html = PdfText(path, "-bbox");
    static const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<Word> words;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
        words.push_back({(*it)[5], std::atof((*it)[1].str().c_str()),
                         std::atof((*it)[2].str().c_str()), std::atof((*it)[3].str().c_str()),
                         std::atof((*it)[4].str().c_str())});
    return words;
}

// What the poppler tools complain about while reading and rendering the whole file.
std::string Complaints(const std::string& path)
{
    // The order of the redirections matters: "2>&1 >/dev/null" first sends the messages to the
    // captured output and then drops the normal output. The other way round both would be dropped.
    // An empty result means that none of the three tools printed a message.
    return CommandOutput("pdfinfo " + ShellQuoted(path) + " 2>&1 >/dev/null; pdftotext " +
                         ShellQuoted(path) + " /dev/null 2>&1; pdftoppm -r 30 " +
                         ShellQuoted(path) + " 2>&1 >/dev/null");
}

// A page rendered at 96 dpi, so that one pixel is one device pixel of the writer.
struct Raster {
    // Both stay 0 when the page could not be rendered or read, so a test has to assert the size
    // before it looks at pixels.
    int width = 0, height = 0;
    // Rows from the top down, three bytes to a pixel, without padding.
    std::string rgb;
    struct Pixel {
        int r, g, b;
    };
    // Checks no bounds: x and y must lie inside the page.
    Pixel At(int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        // Plain char may be signed, where a channel of 200 would come out as -56; the casts keep 0
        // to 255.
        return {static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                static_cast<unsigned char>(rgb[at + 2])};
    }
};

Raster Render(const std::string& path, int page = 1)
{
    const std::string p = std::to_string(page);
    // Without an output name pdftoppm writes the picture to its standard output. The same number
    // for first and last page gives one picture.
    const std::string ppm = CommandOutput("pdftoppm -r 96 -f " + p + " -l " + p + " " +
                                          ShellQuoted(path));
    Raster r;
    int maxval = 0, used = 0;
    // %n stores how many characters were read and does not count as a conversion, so a full header
    // gives 3. The format ends without a space: a pixel byte may look like white space and would
    // be skipped.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxval, &used) == 3 &&
        maxval == 255) {
        // Exactly one white space byte separates the header from the pixels in a binary PPM.
        r.rgb = ppm.substr(static_cast<size_t>(used) + 1);
        // Short pixel data counts as no picture, so that the callers' size checks fail instead of
        // At reading past the end.
        if (r.rgb.size() < static_cast<size_t>(r.width) * r.height * 3)
            r.width = r.height = 0;
    }
    return r;
}

std::string Hex(const Raster::Pixel& p)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", p.r, p.g, p.b);
    return buf;
}

// Compares channel by channel. The default tolerance takes in rounding, such as 127 or 128 for a
// half; 0 asks for the exact colour.
bool Near(const Raster::Pixel& p, int r, int g, int b, int tolerance = 8)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

TEST(PdfWriter, TextOfThreePagesInThreeFontsReadsBackInOrderAndInPlace)
{
    // Pages are sized in points but drawn on in pixels at 96 per inch, so 612 x 396 points are 816
    // x 528 pixels, and the checks on word boxes multiply pixels by 0.75.
    Face sans(kSans), serif(kSerifBold), cff(kCffSans);
    Document doc;
    krPdfWriter& pdf = doc.pdf;
    const int fSans = pdf.AddFont(sans.face());
    const int fSerif = pdf.AddFont(serif.face());
    const int fCff = pdf.AddFont(cff.face());
    ASSERT_GE(fSans, 0);
    ASSERT_GE(fSerif, 0);
    ASSERT_GE(fCff, 0);
    EXPECT_NE(fSans, fSerif);
    EXPECT_EQ(pdf.AddFont(sans.face()), fSans) << "the same face is the same font";
    // Advances are the font's own, in ems.
    hb_codepoint_t a = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(sans.font(), 'A', &a));
    // HarfBuzz gives the advance in font units; divided by the units per em it is the em value the
    // writer should report.
    EXPECT_DOUBLE_EQ(pdf.AdvanceEm(fSans, a),
                     hb_font_get_glyph_h_advance(sans.font(), a) / sans.Upem());

    // Makes sure that the lines below, which end in "office", contain a glyph standing for several
    // letters. With one glyph for each of the six letters that case would go untested.
    const ShapedRun ligature = Shape(sans, "office", 0, 0, 16);
    ASSERT_LT(ligature.glyphs.size(), 6u) << "DejaVu Sans draws ffi as one glyph";

    struct Placed {
        std::string word;
        double xPx, yPx;
    };
    // Two words of each line with the pixel position of their first glyph, in drawing order; the
    // box check walks them in that order.
    std::vector<Placed> placed;
    std::vector<std::string> lines;
    for (int page = 1; page <= 3; ++page) {
        pdf.BeginPage(612, 396);
        for (int line = 1; line <= 4; ++line) {
            const double y = 40 + 30 * line, x = 20 + 5 * line;
            const std::string text = "page " + std::to_string(page) + " line " +
                                     std::to_string(line) + " Müller Söhne 1.234,50 € office";
            const Face& face = line == 2 ? serif : line == 3 && page == 3 ? cff : sans;
            const int font = line == 2 ? fSerif : line == 3 && page == 3 ? fCff : fSans;
            const ShapedRun run = Shape(face, text, x, y, 16);
            Show(pdf, font, run, 16);
            lines.push_back(text);
            placed.push_back({"page", x, y});
            // "Müller" starts where its first glyph is.
            const size_t at = text.find("Müller");
            // Adds up whole clusters until the byte offset of the word is reached; the glyph count
            // then gives its index. The byte offset would not do as an index, because a cluster
            // may have several bytes or glyphs. The word has to start a cluster of its own.
            size_t byte = 0, glyph = 0;
            for (const auto& c : run.clusters) {
                if (byte == at)
                    break;
                byte += static_cast<size_t>(c.bytes);
                glyph += static_cast<size_t>(c.glyphs);
            }
            placed.push_back({"Müller", run.glyphs[glyph].xPx, y});
        }
        pdf.EndPage();
    }
    const std::string path = PdfPath("writer_text.pdf");
    ASSERT_TRUE(doc.Save(path));

    EXPECT_EQ(Complaints(path), "");
    const std::string info = PdfInfo(path);
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "3") << info;
    EXPECT_EQ(PdfInfoValue(info, "Page size"), "612 x 396 pts") << info;
    EXPECT_EQ(PdfInfoValue(info, "Creator"), "VEXA SQL Reports") << info;
    EXPECT_EQ(PdfInfoValue(info, "Producer"), "VEXA SQL Reports") << info;
    EXPECT_EQ(PdfInfoValue(info, "PDF version"), "1.7") << info;

    // The plain mode has to give back whole lines, the layout mode only their beginnings.
    for (const std::string options : {"", "-layout"}) {
        const std::string text = PdfText(path, options);
        // Moves forwards only, so a line that appears before its predecessor is not found.
        size_t at = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string want = lines[i];
            if (!options.empty()) {
                // -layout keeps the words' gaps: look for the line's start and end.
                want = lines[i].substr(0, lines[i].find(" Müller"));
            }
            const size_t found = text.find(want, at);
            ASSERT_NE(found, std::string::npos)
                << options << ": " << want << " missing or out of order in\n"
                << text;
            at = found;
            // Indexes 3 and 7 end pages 1 and 2. The search goes on from the form feed, so the
            // next line must be on a later page; the last line has no page after it.
            if (i % 4 == 3 && i + 1 < lines.size()) {
                at = text.find('\f', at);
                ASSERT_NE(at, std::string::npos) << "pages end with a form feed";
            }
        }
    }

    const std::string fonts = PdfFonts(path);
    // A row has to show a subset tag of six capitals and a plus sign, then the name, one of two
    // types and the encoding. The three "yes" are the columns for embedded, subset and ToUnicode.
    const std::regex embedded(
        "^[A-Z]{6}\\+(\\S+)\\s+(CID TrueType|CID Type 0C \\(OT\\))\\s+Identity-H\\s+yes\\s+yes\\s+yes");
    std::vector<std::string> names;
    std::istringstream in(fonts);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, embedded))
            names.push_back(m[1].str() + " " + m[2].str());
    }
    // The order in which pdffonts lists the fonts does not matter. Comparing the whole list also
    // shows that no font was embedded twice.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DejaVuSans CID TrueType",
                                               "DejaVuSerif-Bold CID TrueType",
                                               "NimbusSans-Regular CID Type 0C (OT)"}))
        << fonts;

    const std::vector<Word> words = Words(path);
    int checked = 0;
    // Never goes back, so the words must come in the order they were drawn, and one found word
    // cannot serve two placed ones.
    size_t next = 0;
    for (const Placed& p : placed) {
        // Words of one text appear in drawing order: take the next one with the text.
        while (next < words.size() && words[next].text != p.word)
            ++next;
        ASSERT_LT(next, words.size()) << p.word;
        const Word& w = words[next++];
        // Pixels to points: a line that starts at 25 px has its first word at 18.75 points.
        EXPECT_NEAR(w.xMin, p.xPx * 0.75, 0.75) << p.word << " at " << p.xPx;
        // The baseline has to pass through the word's box.
        EXPECT_LT(w.yMin, p.yPx * 0.75);
        EXPECT_GT(w.yMax, p.yPx * 0.75);
        ++checked;
    }
    // Three pages of four lines with two placed words each.
    EXPECT_EQ(checked, 24);

    // The CFF glyphs are drawn: ink along page 3's third line.
    const Raster page3 = Render(path, 3);
    // 612 points at 96 dpi.
    ASSERT_EQ(page3.width, 816);
    int ink = 0;
    for (int x = 35; x < 400; ++x)
        for (int y = 150 - 12; y < 150 + 3; ++y)
            ink += page3.At(x, y).r < 128;
    EXPECT_GT(ink, 200);
}

// Which text a glyph stands for: ToUnicode for the first text of a one-glyph cluster, an
// ActualText span for every other cluster, the font's character map when no text is given.
TEST(PdfWriter, GlyphsReadBackAsTheTextTheyStoodFor)
{
    Face sans(kSans);
    // Gives glyph 0, the font's .notdef, for a character the font does not have.
    auto glyphOf = [&](hb_codepoint_t u) {
        hb_codepoint_t g = 0;
        hb_font_get_nominal_glyph(sans.font(), u, &g);
        return static_cast<uint32_t>(g);
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> codes;  // the glyphs of these characters, left to right
        std::string text;
        std::vector<krPdfWriter::Cluster> clusters;
        bool backward;
        const char* read;
    };
    // The order of the cases counts, as they share one font in one document: Q first stands for
    // "Q", then for the two bytes of Ω, then for "Q" again. A cluster is {bytes, glyphs}, so {3,
    // 2} is "xyz" drawn as two glyphs and {1, 0} a "k" without one. In the backward case the
    // clusters follow the text "wv" while the glyphs run left to right, so "w" belongs to the last
    // glyph and the page reads "vw".
    const std::vector<Case> cases = {
        {"one glyph each", {'Q', 'R'}, "QR", {{1, 1}, {1, 1}}, false, "QR"},
        {"a glyph seen again with another text", {'Q'}, "Ω", {{2, 1}}, false, "Ω"},
        {"and again with its first text", {'Q', 'R'}, "QR", {{1, 1}, {1, 1}}, false, "QR"},
        {"several glyphs for one text", {'X', 'Y'}, "xyz", {{3, 2}}, false, "xyz"},
        {"a cluster without glyphs joins its neighbour",
         {'K'},
         "Kk",
         {{1, 1}, {1, 0}},
         false,
         "Kk"},
        {"glyphs right to left", {'V', 'W'}, "wv", {{1, 1}, {1, 1}}, true, "vw"},
        {"no text: the character map", {'J', 'U'}, "", {}, false, "JU"},
    };
    Document doc;
    const int font = doc.pdf.AddFont(sans.face());
    ASSERT_GE(font, 0);
    // The height is in points and the lines are 32 px, or 24 points, apart. Seven cases make 240
    // points, which is 320 px, and the last baseline is at 232 px.
    doc.pdf.BeginPage(400, 72 + 24.0 * cases.size());
    const double matrix[4] = {16, 0, 0, 16};
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<krPdfWriter::Glyph> glyphs;
        double x = 20;
        for (uint32_t c : cases[i].codes) {
            const uint32_t g = glyphOf(c);
            glyphs.push_back({g, x, 40 + 32.0 * i});
            // Glyphs follow each other at their natural widths, so pdftotext sees no gap it could
            // take for a space.
            x += doc.pdf.AdvanceEm(font, g) * 16;
        }
        // An empty text with no clusters is the last case, where the writer has only the glyph ids
        // to go by.
        doc.pdf.ShowGlyphs(font, matrix, {0, 0, 0, 1}, glyphs.data(), glyphs.size(),
                           cases[i].text.data(), cases[i].text.size(), cases[i].clusters.data(),
                           cases[i].clusters.size(), cases[i].backward);
    }
    const std::string path = PdfPath("writer_mapping.pdf");
    ASSERT_TRUE(doc.Save(path));
    EXPECT_EQ(Complaints(path), "");
    std::istringstream text(PdfText(path));
    // One line of output to a case, in drawing order.
    for (const Case& c : cases) {
        std::string line;
        std::getline(text, line);
        EXPECT_EQ(line, c.read) << c.name;
    }
}

TEST(PdfWriter, FillsClipsPathsAndPicturesArePaintedWhereDrawn)
{
    Face sans(kSans);
    Document doc;
    krPdfWriter& pdf = doc.pdf;
    const int font = pdf.AddFont(sans.face());
    ASSERT_GE(font, 0);
    // 200 x 120 px.
    pdf.BeginPage(150, 90);
    // Position, then width and height: this covers 10 to 40 across and 10 to 30 down.
    pdf.FillRect(10, 10, 30, 20, {1, 0, 0, 1});
    // Leaves 60 to 100 across and 10 to 50 down. The blue fill is larger on all four sides, and
    // the probes look just outside three of them.
    pdf.PushClipRect(60, 10, 40, 40);
    pdf.FillRect(50, 0, 100, 100, {0, 0, 1, 1});
    // Starts at 130, wholly right of the clip. It must be missing from the extracted text too, not
    // just from the picture.
    Show(pdf, font, Shape(sans, "Hidden", 130, 30, 12), 12);
    // Within the first clip: 80..100 across, 10..45 down stay.
    pdf.PushClipRect(80, 0, 300, 45);
    // Runs across the whole page from 40 to 48 down; the two clips together leave 80 to 100 across
    // and 40 to 45 down, with blue showing around it.
    pdf.FillRect(0, 40, 200, 8, {0, 1, 0, 1});
    // Lies inside the second rectangle but outside the first, so it is hidden only if the clips
    // intersect and the inner one does not replace the outer.
    Show(pdf, font, Shape(sans, "Outside", 130, 30, 12), 12);
    // Both clips have to go, or the shapes and pictures below would be cut as well.
    pdf.PopClip();
    pdf.PopClip();
    // A triangle, and a square with a hole when filled even-odd.
    pdf.FillPath({{krPdfWriter::PathOp::kMove, {10, 110}},
                  {krPdfWriter::PathOp::kLine, {40, 110}},
                  {krPdfWriter::PathOp::kLine, {25, 90}},
                  {krPdfWriter::PathOp::kClose, {}}},
                 {0, 0.5, 0, 1});
    // Square and hole run in the same direction, so the nonzero rule would fill both; only
    // even-odd leaves the hole empty. The control points of the curve lie on the line y = 90, so
    // it draws the straight lower edge of the hole from 80 to 60.
    pdf.FillPath({{krPdfWriter::PathOp::kMove, {50, 60}},
                  {krPdfWriter::PathOp::kLine, {90, 60}},
                  {krPdfWriter::PathOp::kLine, {90, 100}},
                  {krPdfWriter::PathOp::kLine, {50, 100}},
                  {krPdfWriter::PathOp::kClose, {}},
                  {krPdfWriter::PathOp::kMove, {60, 70}},
                  {krPdfWriter::PathOp::kLine, {80, 70}},
                  {krPdfWriter::PathOp::kLine, {80, 90}},
                  {krPdfWriter::PathOp::kCurve, {70, 90, 60, 90, 60, 90}},
                  {krPdfWriter::PathOp::kClose, {}}},
                 {0.5, 0, 0.5, 1}, true);
    // A 4 x 2 picture: green where opaque, its right half transparent; drawn twice, opaque
    // after a translucent fill.
    pdf.FillRect(10, 60, 30, 20, {0, 0, 0, 0.5});
    // The colours start at 0 and only green is set. The transparent pixels are green too, so a
    // lost mask would show at the probe in the right half.
    std::vector<unsigned char> rgb(4 * 2 * 3), alpha(4 * 2);
    for (int i = 0; i < 8; ++i) {
        rgb[i * 3 + 1] = 200;
        // Columns 0 and 1 of each row are opaque, 2 and 3 transparent.
        alpha[i] = (i % 4) < 2 ? 255 : 0;
    }
    // Each picture pixel becomes 10 x 10 px: the opaque half covers 120 to 140 across, the
    // transparent one 140 to 160. The second call passes the same pixels at another place, which
    // should reuse the stored picture.
    pdf.DrawImage(rgb.data(), alpha.data(), 4, 2, 120, 10, 40, 20, false);
    pdf.DrawImage(rgb.data(), alpha.data(), 4, 2, 120, 50, 40, 20, false);
    Show(pdf, font, Shape(sans, "Ghost", 110, 110, 12), 12, {0, 0, 0, 1}, true);
    pdf.EndPage();
    const std::string path = PdfPath("writer_graphics.pdf");
    ASSERT_TRUE(doc.Save(path));
    EXPECT_EQ(Complaints(path), "");

    // The two clipped words must be gone while the invisible one can still be found.
    const std::string text = PdfText(path);
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    EXPECT_EQ(text.find("Outside"), std::string::npos) << "clips intersect: " << text;
    EXPECT_NE(text.find("Ghost"), std::string::npos) << "invisible text is still text";

    // One picture object and one soft mask, however often drawn.
    const std::string images = PdfImages(path);
    // pdfimages has a row for each time a picture is drawn, so the sets count object numbers
    // instead of rows. The heading lines have neither type and drop out.
    std::set<std::string> imageObjects, maskObjects;
    std::istringstream in(images);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string page, num, type, width, height, colour, comp, bpc, enc, interp, object;
        f >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc >> interp >>
            object;
        if (type == "image")
            imageObjects.insert(object);
        else if (type == "smask")
            maskObjects.insert(object);
    }
    EXPECT_EQ(imageObjects.size(), 1u) << images;
    EXPECT_EQ(maskObjects.size(), 1u) << images;

    // At 96 dpi the 150 x 90 points give back the 200 x 120 px of the drawing, so the probes use
    // the same coordinates.
    const Raster r = Render(path);
    ASSERT_EQ(r.width, 200);
    ASSERT_EQ(r.height, 120);
    struct Probe {
        const char* what;
        int x, y, red, green, blue;
    };
    // The points keep a little away from the edges, where smoothing mixes colours. Half black over
    // white paper gives 128; the probe beside the triangle is inside its bounding box but outside
    // its slanted side.
    const Probe probes[] = {
        {"the red rectangle", 20, 20, 255, 0, 0},
        {"left of the red rectangle", 5, 20, 255, 255, 255},
        {"blue within the clip", 70, 30, 0, 0, 255},
        {"blue clipped left", 55, 30, 255, 255, 255},
        {"blue clipped right", 120, 45, 255, 255, 255},
        {"blue clipped below", 70, 55, 255, 255, 255},
        {"green within both clips", 90, 42, 0, 255, 0},
        {"green left of the inner clip", 70, 42, 0, 0, 255},
        {"green below the inner clip", 90, 47, 0, 0, 255},
        {"half black", 20, 70, 128, 128, 128},
        {"the triangle", 25, 105, 0, 128, 0},
        {"beside the triangle", 12, 93, 255, 255, 255},
        {"the even-odd square", 55, 80, 128, 0, 128},
        {"its hole", 70, 78, 255, 255, 255},
        {"the opaque half of the picture", 125, 20, 0, 200, 0},
        {"its transparent half", 155, 20, 255, 255, 255},
        {"the picture drawn again", 125, 60, 0, 200, 0},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(r.At(p.x, p.y), p.red, p.green, p.blue))
            << p.what << ": " << Hex(r.At(p.x, p.y));
    // Looks at the area around the baseline at 110 where "Ghost" starts. With a tolerance of 0
    // even a faint trace counts.
    int ink = 0;
    for (int x = 108; x < 160; ++x)
        for (int y = 98; y < 114; ++y)
            ink += !Near(r.At(x, y), 255, 255, 255, 0);
    EXPECT_EQ(ink, 0) << "invisible text paints nothing";
}

// A glyph off its natural place by no more than the slack lands at the natural place (the
// word ends where the advances say); beyond the slack, where it was asked to be.
TEST(PdfWriter, GlyphsWithinTheSlackLandNaturallyOthersExactly)
{
    Face sans(kSans);
    struct Case {
        double offsetPx, slackPx;
        // Whether the moved glyph should land where the advances put it or where it was asked to
        // be.
        bool natural;
    };
    // The same 0.4 px is tried with and without slack, and 2 px lies beyond it. The negative
    // offsets show that the distance counts in both directions.
    const Case cases[] = {
        {0.4, 0.5, true}, {0.4, 0, false}, {-0.4, 0.5, true}, {2, 0.5, false}, {-2, 0.5, false}};
    Document doc;
    const int font = doc.pdf.AddFont(sans.face());
    ASSERT_GE(font, 0);
    doc.pdf.BeginPage(300, 72 + 30.0 * 5);
    const double size = 20, matrix[4] = {size, 0, 0, size};
    std::vector<double> naturalEnd, exactEnd, farStart;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ShapedRun run = Shape(sans, "HHH  H", 20, 40 + 40.0 * i, size);
        // The last two H of the first word moved by the offset; the far H by 30 px.
        ASSERT_EQ(run.glyphs.size(), 6u);
        // Glyph 2 is the third H. Its start plus its advance is where the word's box ends, taken
        // before the glyph is moved.
        const double natural = run.glyphs[2].xPx +
                               doc.pdf.AdvanceEm(font, run.glyphs[2].id) * size;
        run.glyphs[2].xPx += cases[i].offsetPx;
        // Glyph 5 is the H after the two spaces. 30 px is far beyond the slack of any case, so it
        // must land exactly in all five, whatever was done with glyph 2.
        run.glyphs[5].xPx += 30;
        naturalEnd.push_back(natural);
        exactEnd.push_back(natural + cases[i].offsetPx);
        farStart.push_back(run.glyphs[5].xPx);
        doc.pdf.ShowGlyphs(font, matrix, {0, 0, 0, 1}, run.glyphs.data(), run.glyphs.size(),
                           run.text.data(), run.text.size(), run.clusters.data(),
                           run.clusters.size(), false, false, cases[i].slackPx);
    }
    const std::string path = PdfPath("writer_slack.pdf");
    ASSERT_TRUE(doc.Save(path));
    const std::vector<Word> words = Words(path);
    // The gap splits each line into two words: even indexes are the "HHH", odd ones the far H.
    ASSERT_EQ(words.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Word& word = words[2 * i];
        const Word& far = words[2 * i + 1];
        EXPECT_EQ(word.text, "HHH");
        const double want = (cases[i].natural ? naturalEnd[i] : exactEnd[i]) * 0.75;
        // An offset of 0.4 px is 0.3 points, so a tolerance of 0.02 tells the natural place from
        // the exact one.
        EXPECT_NEAR(word.xMax, want, 0.02)
            << "offset " << cases[i].offsetPx << " slack " << cases[i].slackPx;
        EXPECT_NEAR(far.xMin, farStart[i] * 0.75, 0.02) << "far glyph of case " << i;
    }
}

// Text placed as the toolkit places it at 96 pixels per inch, each advance rounded to a
// whole pixel rather than the font's width: a run of it is written without a move between its
// glyphs, and every word starts exactly where asked, at each size and whichever advances
// came first at that size.
TEST(PdfWriter, TextAtAdvancesOtherThanTheFontsLandsExactlyWithoutMoves)
{
    Face sans(kSans);
    Document doc;
    const int font = doc.pdf.AddFont(sans.face());
    ASSERT_GE(font, 0);
    doc.pdf.BeginPage(400, 200);
    struct Line {
        double sizePx;
        bool wholePixels;  // advances rounded, as hinted metrics are; else the font's own
        double slackPx;
    };
    // The first size comes back after another one, and then once more with the font's own
    // advances, so widths kept from an earlier line at that size must not displace a later one.
    // 10.667 px are about 8 points, 20 px are 15.
    const Line lines[] = {{10.667, true, 0.4},
                          {20, true, 0.4},
                          {10.667, true, 0.4},
                          {10.667, false, 0}};
    std::vector<double> starts;  // each word's first glyph, in points
    std::vector<bool> rounded;
    double y = 30;
    for (const Line& line : lines) {
        // Shaped at the font's own advances; the loop below then lays the glyphs out again from x
        // = 20.
        ShapedRun run = Shape(sans, "HHHH HHHH HHHH", 20, y, line.sizePx);
        double x = 20;
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            // Glyph i + 1 still has its shaped position here, because a glyph is overwritten only
            // after its advance was taken. The last one has no successor and uses the end of the
            // run.
            const double next = i + 1 < run.glyphs.size() ? run.glyphs[i + 1].xPx : run.endPx;
            const double advance = next - run.glyphs[i].xPx;
            run.glyphs[i].xPx = x;
            x += line.wholePixels ? std::round(advance) : advance;
        }
        // Four letters and a space make five glyphs, so 0, 5 and 10 start the three words of a
        // line.
        for (size_t i = 0; i < run.glyphs.size(); i += 5)
            starts.push_back(run.glyphs[i].xPx * 0.75);
        rounded.push_back(line.wholePixels);
        const double matrix[4] = {line.sizePx, 0, 0, line.sizePx};
        doc.pdf.ShowGlyphs(font, matrix, {0, 0, 0, 1}, run.glyphs.data(), run.glyphs.size(),
                           run.text.data(), run.text.size(), run.clusters.data(),
                           run.clusters.size(), false, false, line.slackPx);
        y += 40;
    }
    const std::string path = PdfPath("writer_advances.pdf");
    ASSERT_TRUE(doc.Save(path));
    const std::vector<Word> words = Words(path);
    ASSERT_EQ(words.size(), starts.size());
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, "HHHH");
        EXPECT_NEAR(words[i].xMin, starts[i], 0.02) << "word " << i % 3 << " of line " << i / 3;
    }

    // The runs at whole-pixel advances carry no number between their glyphs; the last line,
    // at the font's own advances after those (and without slack), takes moves to land
    // exactly.
    int status = -1;
    // The qdf form leaves the page content uncompressed, so the text operators can be searched.
    // The final "-" sends it to the standard output.
    const std::string content =
        CommandOutput("qpdf --qdf --object-streams=disable " + ShellQuoted(path) + " -", &status);
    ASSERT_EQ(status, 0);
    // Takes what stands between the brackets of a TJ operator: strings of glyphs, with numbers
    // between them where the pen is moved.
    const std::regex run("\\[([^\\]]*)\\]TJ");
    std::vector<std::string> runs;
    for (std::sregex_iterator it(content.begin(), content.end(), run), end; it != end; ++it)
        runs.push_back((*it)[1]);
    // One TJ to a line also means that no line was broken into several pieces to correct its
    // position.
    ASSERT_EQ(runs.size(), std::size(lines));
    // A number between the end of one hex string and the start of the next.
    const std::regex move(">-?[0-9.]+<");
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(std::regex_search(runs[i], move), !rounded[i])
            << "line " << i << ": " << runs[i];
}

// A glyph above the baseline (a mark, a superscript) and the glyphs after it, back on the
// baseline, each land where they were asked to be.
TEST(PdfWriter, AGlyphOffTheBaselineAndThoseAfterItLandWhereAsked)
{
    Face sans(kSans);
    Document doc;
    const int font = doc.pdf.AddFont(sans.face());
    ASSERT_GE(font, 0);
    ShapedRun run = Shape(sans, "HHHH", 20, 50, 20);
    ASSERT_EQ(run.glyphs.size(), 4u);
    // y grows downwards, so subtracting raises the second H by 10 px.
    run.glyphs[1].yPx -= 10;
    doc.pdf.BeginPage(300, 100);
    Show(doc.pdf, font, run, 20);
    const std::string path = PdfPath("writer_baseline.pdf");
    ASSERT_TRUE(doc.Save(path));
    std::vector<Word> words = Words(path);
    // The raised glyph splits the run into H, H and HH.
    ASSERT_EQ(words.size(), 3u);
    // From left to right, whatever order pdftotext gives words at different heights; the checks
    // below count on it.
    std::sort(words.begin(), words.end(),
              [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
    EXPECT_EQ(words[0].text + words[1].text + words[2].text, "HHHH");
    EXPECT_NEAR(words[1].xMin, run.glyphs[1].xPx * 0.75, 0.02);
    // 10 px are 7.5 points. The raised word has the smaller yMax, hence the order of the
    // subtraction.
    EXPECT_NEAR(words[0].yMax - words[1].yMax, 10 * 0.75, 0.02) << "raised by 10 px";
    // Starts at the third glyph, which must keep neither the raise nor a shift from it.
    EXPECT_NEAR(words[2].xMin, run.glyphs[2].xPx * 0.75, 0.02);
    EXPECT_NEAR(words[2].yMax, words[0].yMax, 0.02) << "back on the baseline";
}

TEST(PdfWriter, FailuresAreReportedAndBadInputIsIgnored)
{
    // A sink that stops taking bytes stops the writer: Finish fails with a reason.
    for (size_t acceptBytes : {size_t(0), size_t(20), size_t(2000)}) {
        size_t taken = 0;
        krPdfWriter pdf([&](const void*, size_t n) {
            // A block that does not fit is refused whole, so `taken` never exceeds the limit.
            if (taken + n > acceptBytes)
                return false;
            taken += n;
            return true;
        });
        Face sans(kSans);
        const int font = pdf.AddFont(sans.face());
        // Drawing goes on without looking at the result: after a failed write the calls must do no
        // harm, and Finish reports the failure at the end.
        for (int page = 0; page < 3; ++page) {
            pdf.BeginPage(612, 792);
            pdf.FillRect(0, 0, 100, 100, {1, 0, 0, 1});
            Show(pdf, font, Shape(sans, "text that will not be written", 10, 50, 12), 12);
            pdf.EndPage();
        }
        std::string error;
        EXPECT_FALSE(pdf.Finish(&error)) << acceptBytes;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(pdf.Failed());
    }

    // Faces that cannot be embedded.
    {
        Document doc;
        // A face over an empty blob is a valid HarfBuzz object with no font in it. It gets -1, as
        // a null face does.
        hb_face_t* empty = hb_face_create(hb_blob_get_empty(), 0);
        EXPECT_EQ(doc.pdf.AddFont(empty), -1);
        hb_face_destroy(empty);
        EXPECT_EQ(doc.pdf.AddFont(nullptr), -1);
    }

    // Nonsense drawn among good drawing leaves a good file with just the good drawing.
    Face sans(kSans);
    Document doc;
    krPdfWriter& pdf = doc.pdf;
    const int font = pdf.AddFont(sans.face());
    const double nan = std::nan("");
    const ShapedRun run = Shape(sans, "Kept", 10, 50, 12);
    // The second matrix would shrink the glyphs to nothing and cannot be inverted.
    const double matrix[4] = {12, 0, 0, 12}, flat[4] = {0, 0, 0, 0};
    // This and the three calls after it come while no page is open.
    pdf.FillRect(0, 0, 10, 10, {0, 0, 0, 1});  // before any page
    Show(pdf, font, run, 12);
    pdf.PopClip();
    pdf.EndPage();
    // Neither size can start a page, so the fill after them has no page to go to either. The page
    // count of 1 at the end confirms it.
    pdf.BeginPage(nan, 100);
    pdf.BeginPage(-5, 100);
    pdf.FillRect(0, 0, 10, 10, {0, 0, 0, 1});
    pdf.BeginPage(200, 100);
    pdf.PopClip();  // nothing pushed
    // A coordinate that is no number, a negative width, then a huge width with colour values
    // outside 0 to 1. None of them may put something into the file that the tools complain about.
    pdf.FillRect(nan, 0, 10, 10, {0, 0, 0, 1});
    pdf.FillRect(0, 0, -10, 10, {0, 0, 0, 1});
    pdf.FillRect(0, 0, 1e300, 10, {nan, 2, -1, nan});
    // A clip that makes no sense hides everything instead of nothing, so "Unseen" must not be
    // found. It still counts as pushed and has its own pop.
    pdf.PushClipRect(nan, 0, 10, 10);
    Show(pdf, font, Shape(sans, "Unseen", 10, 50, 12), 12);
    pdf.PopClip();
    pdf.PushClipRect(0, 0, 50, 50);  // left open: closed by the page's end
    pdf.PopClip();
    // An index never returned by AddFont, here and in the next call as -1. The flat matrix, the
    // count of 0 and the null glyphs with a count of 5 follow.
    pdf.ShowGlyphs(font + 7, matrix, {0, 0, 0, 1}, run.glyphs.data(), run.glyphs.size(), "", 0,
                   nullptr, 0);
    pdf.ShowGlyphs(-1, matrix, {0, 0, 0, 1}, run.glyphs.data(), run.glyphs.size(), "", 0, nullptr,
                   0);
    pdf.ShowGlyphs(font, flat, {0, 0, 0, 1}, run.glyphs.data(), run.glyphs.size(), "", 0, nullptr,
                   0);
    pdf.ShowGlyphs(font, matrix, {0, 0, 0, 1}, run.glyphs.data(), 0, "", 0, nullptr, 0);
    pdf.ShowGlyphs(font, matrix, {0, 0, 0, 1}, nullptr, 5, "", 0, nullptr, 0);
    // Clusters that do not add up are not trusted: the character map gives the text.
    const krPdfWriter::Cluster wrong[] = {{100, 1}, {-3, 2}};
    // The clusters claim 100 and -3 bytes for a text of 4, and 3 glyphs for the run's 4. This is
    // the drawing that "Kept" is read back from.
    pdf.ShowGlyphs(font, matrix, {0, 0, 0, 1}, run.glyphs.data(), run.glyphs.size(),
                   run.text.data(), run.text.size(), wrong, 2);
    // A changed copy, moved 30 px down so that it does not mix with the good line.
    std::vector<krPdfWriter::Glyph> odd = run.glyphs;
    odd[1].xPx = nan;
    odd[2].id = 0xFFFFFF;  // beyond the font: drawn as .notdef
    for (auto& g : odd)
        g.yPx += 30;
    pdf.ShowGlyphs(font, matrix, {0, 0, 0, 1}, odd.data(), odd.size(), "", 0, nullptr, 0);
    // Enough for 2 x 2 pixels of three bytes.
    const unsigned char rgb[12] = {};
    pdf.DrawImage(nullptr, nullptr, 2, 2, 0, 0, 10, 10, false);
    pdf.DrawImage(rgb, nullptr, -2, 2, 0, 0, 10, 10, false);
    pdf.DrawImage(rgb, nullptr, 2, 2, nan, 0, 10, 10, false);
    pdf.DrawImage(rgb, nullptr, 2, 2, 0, 0, 0, 10, false);
    // Claims 2^40 pixels with 12 bytes behind them, so it has to be refused before the pixels are
    // read.
    pdf.DrawImage(rgb, nullptr, 1 << 20, 1 << 20, 0, 0, 10, 10, false);
    // No steps at all, then a coordinate that is no number, then a line with no starting point.
    pdf.FillPath({}, {0, 0, 0, 1});
    pdf.FillPath({{krPdfWriter::PathOp::kLine, {nan, 0}}}, {0, 0, 0, 1});
    pdf.FillPath({{krPdfWriter::PathOp::kClose, {}}, {krPdfWriter::PathOp::kLine, {5, 5}}},
                 {0, 0, 0, 1});
    // An unknown font and an unknown glyph both have no width.
    EXPECT_EQ(pdf.AdvanceEm(font + 7, 1), 0);
    EXPECT_EQ(pdf.AdvanceEm(font, 0xFFFFFF), 0);
    const std::string path = PdfPath("writer_bad.pdf");
    ASSERT_TRUE(doc.Save(path));
    // Ignored input is not a failure; the sink took everything, so the document is good.
    EXPECT_FALSE(doc.pdf.Failed());
    EXPECT_EQ(Complaints(path), "");
    EXPECT_EQ(testing_support::PdfPageCount(path), 1);
    const std::string text = PdfText(path);
    EXPECT_EQ(text.find("Unseen"), std::string::npos) << text;
    EXPECT_NE(text.find("Kept"), std::string::npos) << text;
    // Finishing again changes nothing and says the same.
    const size_t size = doc.bytes.size();
    // The reason may be left out of the call. The size shows that no second ending was appended.
    EXPECT_TRUE(doc.pdf.Finish());
    EXPECT_EQ(doc.bytes.size(), size);
}

// The second face of a font collection: its own name, its glyphs, a file far smaller than
// the collection.
TEST(PdfWriter, AFaceOfACollectionIsEmbeddedAsASubsetOfItsOwn)
{
    const char* const collection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    hb_blob_t* blob = hb_blob_create_from_file(collection);
    // The test takes the face at index 1, so the collection needs at least two.
    ASSERT_GE(hb_face_count(blob), 2u);
    hb_face_t* face = hb_face_create(blob, 1);
    hb_blob_destroy(blob);
    hb_font_t* font = hb_font_create(face);
    Document doc;
    const int id = doc.pdf.AddFont(face);
    ASSERT_GE(id, 0);
    const std::string text = "月度销售报表 Mono";
    std::vector<krPdfWriter::Glyph> glyphs;
    std::vector<krPdfWriter::Cluster> clusters;
    double x = 20;
    // Decodes the UTF-8 text by hand and maps each character to one glyph without shaping. The
    // text has characters of one and three bytes, which the mask 0x0F fits: E6 9C 88 gives 0x6,
    // 0x1C and 0x08, joined to U+6708.
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const int bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        hb_codepoint_t u = lead < 0x80 ? lead : lead & 0x0F;
        for (int k = 1; k < bytes; ++k)
            u = (u << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
        hb_codepoint_t g = 0;
        ASSERT_TRUE(hb_font_get_nominal_glyph(font, u, &g)) << u;
        glyphs.push_back({g, x, 40});
        // One character to one glyph, so the byte counts add up to the length of the text.
        clusters.push_back({bytes, 1});
        x += doc.pdf.AdvanceEm(id, g) * 20;
        at += static_cast<size_t>(bytes);
    }
    hb_font_destroy(font);
    hb_face_destroy(face);  // the writer keeps its own reference
    doc.pdf.BeginPage(300, 100);
    const double matrix[4] = {20, 0, 0, 20};
    doc.pdf.ShowGlyphs(id, matrix, {0, 0, 0, 1}, glyphs.data(), glyphs.size(), text.data(),
                       text.size(), clusters.data(), clusters.size());
    const std::string path = PdfPath("writer_collection.pdf");
    ASSERT_TRUE(doc.Save(path));
    EXPECT_EQ(Complaints(path), "");
    EXPECT_NE(PdfText(path).find(text), std::string::npos) << PdfText(path);
    const std::string fonts = PdfFonts(path);
    // The name is that of the second face, which shows that the index was followed and the first
    // face not taken instead.
    EXPECT_TRUE(std::regex_search(
        fonts,
        std::regex(
            "[A-Z]{6}\\+WenQuanYiMicroHeiMono\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes")))
        << fonts;
    EXPECT_LT(doc.bytes.size(), 200000u);
}

TEST(PdfWriter, ADocumentWithoutPagesIsStillOneReadersOpen)
{
    std::string bytes;
    // The second argument comes back as the Creator. Parentheses and the backslash have a meaning
    // inside a PDF string and é is not ASCII, so it reads back unchanged only if they are escaped
    // and encoded.
    krPdfWriter pdf(
        [&](const void* data, size_t n) {
            bytes.append(static_cast<const char*>(data), n);
            return true;
        },
        "Café (Reports) \\ 2");
    // Without an open page this does nothing.
    pdf.EndPage();
    std::string error;
    ASSERT_TRUE(pdf.Finish(&error)) << error;
    const std::string path = PdfPath("writer_empty.pdf");
    ASSERT_TRUE(testing_support::WriteFile(path, bytes));
    EXPECT_EQ(Complaints(path), "");
    const std::string info = PdfInfo(path);
    // No page was begun, yet the finished file has one.
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "1") << info;
    EXPECT_EQ(PdfInfoValue(info, "Creator"), "Café (Reports) \\ 2") << info;
}

}  // namespace
