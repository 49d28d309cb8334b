// A line's words shaped apart and put side by side give exactly the glyphs of the whole line
// shaped at once (ids, advances, offsets, clusters, width, height), in every font and scale,
// and where HarfBuzz does not let pieces be joined (a font that kerns the space, Arabic
// ligatures across words) the line is shaped whole.

#include "output/headless.h"
#include "output/shaping/krWordShapes.h"
#include "tests/support/harness.h"

#include <wx/font.h>
#include <wx/fontutil.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& Lines()
{
    static const std::vector<std::string> lines = {
        "000042  2024-03-17  Müller & Söhne GmbH   Hex bolts M8 (box of 100)    17 x   123.45 EUR",
        "000043  2024-03-18  Müller & Söhne GmbH   Hex nuts M8 (box of 100)    170 x    23.45 EUR",
        "AV To Wa LT Ty Yo \"AV\" (To) 'Wa'",
        "office ffi fl fi affluent  waffle",
        "  leading, trailing and  double  spaces  ",
        " ",
        "   ",
        "12\u00a034 no\u00a0break AV\u00a0To W\u00a0A \u00a0 x C\u00a0F F\u00a0C. EUR\u00a0CHF",
        "1.234,50 € 45% (89) - 10/3 = 3,33 ± 0,01; x:y! ¿qué? «ja» © ½",
        "Łódź Škoda Ærø Œuvre ǅ ȘȚ",
        "0123456789 0123456789",
        "T. V. Y. P, F, L' A- -A",
        // Digits beside letters and signs that kern or join: digits stand apart.
        "T1 1T V1. 1.V ff1 1ffi A-1-A 7/8 1,5 2024-03-17 (1) [2] {3} 4x5 L1 Y7 'T0'",
    };
    return lines;
}

std::vector<wxFont> Fonts()
{
    return {DeviceFont(), wxFont(wxFontInfo(8).FaceName("DejaVu Sans")),
            wxFont(wxFontInfo(12).FaceName("DejaVu Serif").Bold().Italic()),
            wxFont(wxFontInfo(9).FaceName("DejaVu Sans Mono")),
            // Kerns a no-break space against letters, and not the space.
            wxFont(wxFontInfo(11).FaceName("WenQuanYi Micro Hei")),
            // Kerns the space against letters: its lines are shaped whole.
            wxFont(wxFontInfo(10).FaceName("Lato"))};
}

struct Glyphs {
    explicit Glyphs() : g(pango_glyph_string_new()) {}
    ~Glyphs() { pango_glyph_string_free(g); }
    PangoGlyphString* g;
};

std::string Family(PangoFont* font)
{
    PangoFontDescription* description = pango_font_describe(font);
    std::string family = pango_font_description_get_family(description);
    pango_font_description_free(description);
    return family;
}

// A Pango context for the font at a scale, as the shape cache makes one, with the flags its
// shaping takes and an empty attribute list for itemizing.
struct ScaledContext {
    ScaledContext(cairo_surface_t* surface, const wxFont& font, double scale)
        : cr(cairo_create(surface))
    {
        cairo_scale(cr, scale, scale);
        context = pango_cairo_create_context(cr);
        pango_context_set_font_description(context, font.GetNativeFontInfo()->description);
        flags = pango_context_get_round_glyph_positions(context) ? PANGO_SHAPE_ROUND_POSITIONS
                                                                 : PANGO_SHAPE_NONE;
    }
    ~ScaledContext()
    {
        pango_attr_list_unref(attrs);
        g_object_unref(context);
        cairo_destroy(cr);
    }
    ScaledContext(const ScaledContext&) = delete;
    ScaledContext& operator=(const ScaledContext&) = delete;

    cairo_t* cr;
    PangoContext* context = nullptr;
    PangoShapeFlags flags = PANGO_SHAPE_NONE;
    PangoAttrList* attrs = pango_attr_list_new();
};

// The glyphs put together from pieces are the whole text's, one for one.
void ExpectSameGlyphs(const PangoGlyphString* pieces, const PangoGlyphString* whole,
                      const std::string& where)
{
    ASSERT_EQ(pieces->num_glyphs, whole->num_glyphs) << where;
    for (int i = 0; i < whole->num_glyphs; ++i) {
        const PangoGlyphInfo& a = pieces->glyphs[i];
        const PangoGlyphInfo& b = whole->glyphs[i];
        EXPECT_EQ(a.glyph, b.glyph) << where << " glyph " << i;
        EXPECT_EQ(a.geometry.width, b.geometry.width) << where << " glyph " << i;
        EXPECT_EQ(a.geometry.x_offset, b.geometry.x_offset) << where << " glyph " << i;
        EXPECT_EQ(a.geometry.y_offset, b.geometry.y_offset) << where << " glyph " << i;
        EXPECT_EQ(a.attr.is_cluster_start, b.attr.is_cluster_start) << where << " glyph " << i;
        EXPECT_EQ(pieces->log_clusters[i], whole->log_clusters[i]) << where << " glyph " << i;
    }
}

TEST(WordShapes, WordsShapedApartAreTheWholeLineGlyphForGlyph)
{
    StartHeadless();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    int split = 0;
    for (const wxFont& font : Fonts()) {
        int compared = 0;
        for (double scale : {1.0, 0.75, 1.3, 0.07}) {
            const ScaledContext scaled(surface, font, scale);
            PangoContext* const context = scaled.context;
            PangoAttrList* const attrs = scaled.attrs;
            const PangoShapeFlags flags = scaled.flags;
            // One cache for every line, twice over: later lines take earlier lines' words.
            krWordShapes words;
            for (int pass = 0; pass < 2; ++pass) {
                for (const std::string& line : Lines()) {
                    const int length = static_cast<int>(line.size());
                    GList* items = pango_itemize(context, line.c_str(), 0, length, attrs,
                                                 nullptr);
                    const PangoItem* item = static_cast<const PangoItem*>(items->data);
                    const std::string family = Family(item->analysis.font);
                    // A font without all the letters needs a fallback font: not one item,
                    // and not a line the shape cache splits.
                    if (g_list_length(items) != 1) {
                        g_list_free_full(items,
                                         reinterpret_cast<GDestroyNotify>(pango_item_free));
                        continue;
                    }
                    const std::string where = family + " at " + std::to_string(scale) +
                                              ", pass " + std::to_string(pass) + ": \"" + line +
                                              "\"";
                    ++compared;
                    Glyphs whole, pieces;
                    pango_shape_with_flags(line.c_str(), length, line.c_str(), length,
                                           &item->analysis, whole.g, flags);
                    split += words.Shape(line.c_str(), length, item->analysis, flags, pieces.g);
                    ExpectSameGlyphs(pieces.g, whole.g, where);
                    if (HasFatalFailure())
                        return;
                    PangoRectangle inkA, logicalA, inkB, logicalB;
                    pango_glyph_string_extents(pieces.g, item->analysis.font, &inkA, &logicalA);
                    pango_glyph_string_extents(whole.g, item->analysis.font, &inkB, &logicalB);
                    EXPECT_EQ(logicalA.width, logicalB.width) << where;
                    EXPECT_EQ(logicalA.height, logicalB.height) << where;
                    EXPECT_EQ(logicalA.y, logicalB.y) << where;
                    EXPECT_EQ(inkA.width, inkB.width) << where;
                    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
                }
            }
        }
        EXPECT_GE(compared, 4 * 2 * static_cast<int>(Lines().size() - 1)) << font.GetFaceName();
    }
    cairo_surface_destroy(surface);
    // The split is taken, not only the whole line.
    EXPECT_GT(split, 0);
}

// A line of several scripts is several items; each is shaped in the paragraph, its text
// around it. The Latin ones put together from words give the same glyphs, and so do those
// left whole (a combining mark, which HarfBuzz shapes by what comes before the item).
TEST(WordShapes, ItemsOfAParagraphFromWordsAreTheItemsShapedInIt)
{
    StartHeadless();
    static const std::vector<std::string> lines = {
        "000006  2024-06-06  Papadopoulos \u0391.\u0395.          Hex bolts M8 (box of 100)",
        "Papadopoulos \u0391.\u0395. Wood screws 4x40   Papadopoulos \u0391.\u0395. AV To",
        "Kalimera\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 office ffi fl",
        "\u041c\u043e\u0441\u043a\u0432\u0430 To Wa  \u00e9t\u00e9  \u0416 \u00a0x  ",
        "x \u0301y \u03a9 x \u0301y z",
        "\u0301y x \u03a9 y\u00ad z \u03a9 \u0301y",
    };
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    int split = 0, items = 0;
    for (const wxFont& font : {DeviceFont(), wxFont(wxFontInfo(8).FaceName("DejaVu Sans")),
                               wxFont(wxFontInfo(9).FaceName("DejaVu Sans Mono"))}) {
        for (double scale : {1.0, 1.3}) {
            const ScaledContext scaled(surface, font, scale);
            PangoContext* const context = scaled.context;
            PangoAttrList* const attrs = scaled.attrs;
            const PangoShapeFlags flags = scaled.flags;
            krWordShapes words;
            for (int pass = 0; pass < 2; ++pass) {
                for (const std::string& line : lines) {
                    const char* text = line.c_str();
                    const int length = static_cast<int>(line.size());
                    GList* list = pango_itemize(context, text, 0, length, attrs, nullptr);
                    for (GList* l = list; l; l = l->next) {
                        const PangoItem* item = static_cast<const PangoItem*>(l->data);
                        const std::string where = Family(item->analysis.font) + " at " +
                                                  std::to_string(scale) + ", pass " +
                                                  std::to_string(pass) + ": \"" +
                                                  line.substr(item->offset, item->length) +
                                                  "\" in \"" + line + "\"";
                        Glyphs whole, pieces;
                        pango_shape_with_flags(text + item->offset, item->length, text, length,
                                               &item->analysis, whole.g, flags);
                        split += words.Shape(text, length, item->offset, item->length,
                                             item->analysis, flags, pieces.g);
                        ++items;
                        ExpectSameGlyphs(pieces.g, whole.g, where);
                        if (HasFatalFailure())
                            return;
                    }
                    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(pango_item_free));
                }
            }
        }
    }
    cairo_surface_destroy(surface);
    // Lines of several items, and items split among them.
    EXPECT_GT(items, 3 * 2 * 2 * static_cast<int>(lines.size()));
    EXPECT_GT(split, 0);
}

// Where a lookup takes the space, HarfBuzz marks the joins and the line is shaped whole:
// DejaVu Sans's Arabic ligatures join words ("جل جلاله" into one glyph), and Lato kerns the
// space against letters. Elsewhere the words are joined, digits and signs beside them too.
TEST(WordShapes, LinesAreJoinedOnlyWhereHarfBuzzLetsThem)
{
    StartHeadless();
    struct Case {
        const char* font;
        const char* line;
        bool fromPieces;
    };
    static const Case cases[] = {
        {"DejaVu Sans", "office ffi fl fi affluent  waffle", true},
        {"DejaVu Sans", "000042  2024-03-17  Müller & Söhne GmbH  17 x   123.45 EUR", true},
        {"DejaVu Sans", "\u062c\u0644 \u062c\u0644\u0627\u0644\u0647", false},
        {"Lato", "AV To Wa LT Ty Yo", false},
        {"Lato", "office ffi fl fi affluent  waffle", false},
    };
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    for (const Case& c : cases) {
        const ScaledContext scaled(surface, wxFont(wxFontInfo(10).FaceName(c.font)), 1.0);
        krWordShapes words;
        const std::string line = c.line;
        const int length = static_cast<int>(line.size());
        // Twice: the second time every piece is known.
        for (int pass = 0; pass < 2; ++pass) {
            GList* items = pango_itemize(scaled.context, line.c_str(), 0, length, scaled.attrs,
                                         nullptr);
            ASSERT_EQ(g_list_length(items), 1u) << c.font << ": " << line;
            const PangoItem* item = static_cast<const PangoItem*>(items->data);
            const std::string where = Family(item->analysis.font) + ", pass " +
                                      std::to_string(pass) + ": \"" + line + "\"";
            EXPECT_EQ(Family(item->analysis.font), c.font) << where;
            Glyphs whole, pieces;
            pango_shape_with_flags(line.c_str(), length, line.c_str(), length, &item->analysis,
                                   whole.g, scaled.flags);
            EXPECT_EQ(words.Shape(line.c_str(), length, item->analysis, scaled.flags, pieces.g),
                      c.fromPieces)
                << where;
            ExpectSameGlyphs(pieces.g, whole.g, where);
            g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
        }
    }
    cairo_surface_destroy(surface);
}

}  // namespace
