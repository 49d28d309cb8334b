// A line's words shaped apart and put side by side give exactly the glyphs of the whole line
// shaped at once (ids, advances, offsets, clusters, width, height), in every font and scale,
// and fonts whose shaping does reach across a space are shaped whole.

#include "engine/headless.h"
#include "engine/wordShapes.h"
#include "tests/support/harness.h"

#include <wx/font.h>
#include <wx/fontutil.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string>& Lines()
{
    // The lines are chosen for what could tie words together across a space: letter pairs that are
    // kerned, ligatures, runs of spaces at the start, middle and end, lines of nothing but spaces,
    // and no-break spaces. The first two share most of their words, so the second can take them
    // from the cache.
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
    };
    return lines;
}

// To be called only after StartHeadless, since wxFont objects need the toolkit to be running.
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

// Owns one glyph string and frees it at the end of the scope, also when a fatal assertion leaves
// the test early. It must not be copied, as both copies would free the same string.
struct Glyphs {
    explicit Glyphs() : g(pango_glyph_string_new()) {}
    ~Glyphs() { pango_glyph_string_free(g); }
    PangoGlyphString* g;
};

std::string Family(PangoFont* font)
{
    PangoFontDescription* description = pango_font_describe(font);
    // The name belongs to the description, so it is copied into a string before the description is
    // freed.
    std::string family = pango_font_description_get_family(description);
    pango_font_description_free(description);
    return family;
}

TEST(WordShapes, WordsShapedApartAreTheWholeLineGlyphForGlyph)
{
    StartHeadless();
    // Nothing is drawn on the surface; it is there only because a cairo context needs a target, so
    // its size does not matter.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    int split = 0;
    for (const wxFont& font : Fonts()) {
        int compared = 0;
        for (double scale : {1.0, 0.75, 1.3, 0.07}) {
            cairo_t* cr = cairo_create(surface);
            // The Pango context takes over the matrix of the cairo context when it is created. A
            // scale set after that would not reach the shaping without a further update.
            cairo_scale(cr, scale, scale);
            PangoContext* context = pango_cairo_create_context(cr);
            pango_context_set_font_description(context, font.GetNativeFontInfo()->description);
            // Both ways of shaping get the same flags, taken from the context. If only one of them
            // rounded its positions, the advances would differ although the split was right.
            const PangoShapeFlags flags = pango_context_get_round_glyph_positions(context)
                                              ? PANGO_SHAPE_ROUND_POSITIONS
                                              : PANGO_SHAPE_NONE;
            PangoAttrList* attrs = pango_attr_list_new();
            // One cache for every line, twice over: later lines take earlier lines' words.
            krWordShapes words;
            for (int pass = 0; pass < 2; ++pass) {
                for (const std::string& line : Lines()) {
                    const int length = static_cast<int>(line.size());
                    GList* items = pango_itemize(context, line.c_str(), 0, length, attrs, nullptr);
                    const PangoItem* item = static_cast<const PangoItem*>(items->data);
                    // This is the font Pango really chose, which may differ from the one asked
                    // for. What is expected of the line below depends on this name, not on the
                    // requested one.
                    const std::string family = Family(item->analysis.font);
                    // A font without all the letters needs a fallback font: not one item,
                    // and not a line the shape cache splits.
                    if (g_list_length(items) != 1) {
                        g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
                        continue;
                    }
                    const std::string where = family + " at " + std::to_string(scale) +
                                              ", pass " + std::to_string(pass) + ": \"" + line +
                                              "\"";
                    const bool separate = krWordShapes::SpacesSeparate(
                        item->analysis.font, static_cast<PangoScript>(item->analysis.script),
                        item->analysis.language);
                    EXPECT_EQ(separate, family != "Lato") << where;
                    split += separate;
                    ++compared;
                    Glyphs whole, pieces;
                    pango_shape_with_flags(line.c_str(), length, line.c_str(), length,
                                           &item->analysis, whole.g, flags);
                    // Shape returns whether it split the line, but it fills in the glyphs in both
                    // cases. A line in Lato, shaped whole, therefore goes through the same
                    // comparison as the others.
                    EXPECT_EQ(words.Shape(line.c_str(), length, item->analysis, flags, pieces.g),
                              separate)
                        << where;
                    // This has to be fatal: the loop below reads both arrays up to the count of
                    // the whole line.
                    ASSERT_EQ(pieces.g->num_glyphs, whole.g->num_glyphs) << where;
                    for (int i = 0; i < whole.g->num_glyphs; ++i) {
                        const PangoGlyphInfo& a = pieces.g->glyphs[i];
                        const PangoGlyphInfo& b = whole.g->glyphs[i];
                        EXPECT_EQ(a.glyph, b.glyph) << where << " glyph " << i;
                        EXPECT_EQ(a.geometry.width, b.geometry.width) << where << " glyph " << i;
                        EXPECT_EQ(a.geometry.x_offset, b.geometry.x_offset)
                            << where << " glyph " << i;
                        EXPECT_EQ(a.geometry.y_offset, b.geometry.y_offset)
                            << where << " glyph " << i;
                        EXPECT_EQ(a.attr.is_cluster_start, b.attr.is_cluster_start)
                            << where << " glyph " << i;
                        // Clusters are byte offsets into the text that was shaped. For a word
                        // shaped on its own they start at 0 and must be moved to its place in the
                        // line: in "0123456789 0123456789" the second word starts at byte 11.
                        EXPECT_EQ(pieces.g->log_clusters[i], whole.g->log_clusters[i])
                            << where << " glyph " << i;
                    }
                    PangoRectangle inkA, logicalA, inkB, logicalB;
                    pango_glyph_string_extents(pieces.g, item->analysis.font, &inkA, &logicalA);
                    pango_glyph_string_extents(whole.g, item->analysis.font, &inkB, &logicalB);
                    EXPECT_EQ(logicalA.width, logicalB.width) << where;
                    EXPECT_EQ(logicalA.height, logicalB.height) << where;
                    EXPECT_EQ(logicalA.y, logicalB.y) << where;
                    EXPECT_EQ(inkA.width, inkB.width) << where;
                    // The items hold the font that the extents were measured with, so they are
                    // freed only after its last use.
                    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
                }
            }
            pango_attr_list_unref(attrs);
            g_object_unref(context);
            cairo_destroy(cr);
        }
        // Four scales and two passes make 8 rounds. Of the 12 lines one may need a fallback font
        // and be left out, so at least 8 times 11, or 88, comparisons must have taken place for
        // each font. Without this check a font that skipped its lines would pass unnoticed.
        EXPECT_GE(compared, 4 * 2 * static_cast<int>(Lines().size() - 1)) << font.GetFaceName();
    }
    cairo_surface_destroy(surface);
    // The split is taken, not only the whole line.
    EXPECT_GT(split, 0);
}

// The proof fails where a lookup does take the space: DejaVu Sans's Arabic ligatures join
// words ("جل جلاله" into one glyph), and a font whose kerning pairs the space with letters.
// Features on part of the text are not proved.
TEST(WordShapes, ShapingThatReachesAcrossASpaceIsNotSplit)
{
    StartHeadless();
    // The default font map belongs to Pango and is not released here, unlike the context made from
    // it.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    // The font comes back with a reference that the caller must release, or as null if none could
    // be loaded.
    const auto load = [&](const char* name) {
        PangoFontDescription* description = pango_font_description_from_string(name);
        PangoFont* font = pango_font_map_load_font(map, context, description);
        pango_font_description_free(description);
        return font;
    };
    PangoFont* dejaVu = load("DejaVu Sans 10");
    ASSERT_TRUE(dejaVu);
    // Pango may answer with another family when the one asked for is not installed, and the
    // expectations below hold for this font's own tables.
    ASSERT_EQ(Family(dejaVu), "DejaVu Sans");
    PangoLanguage* english = pango_language_from_string("en");
    EXPECT_TRUE(krWordShapes::SpacesSeparate(dejaVu, PANGO_SCRIPT_LATIN, english));
    // Common is the script of characters shared by many scripts, such as digits and punctuation,
    // so a line of numbers must be splittable too.
    EXPECT_TRUE(krWordShapes::SpacesSeparate(dejaVu, PANGO_SCRIPT_COMMON, english));
    EXPECT_FALSE(
        krWordShapes::SpacesSeparate(dejaVu, PANGO_SCRIPT_ARABIC, pango_language_from_string("ar")));

    // The HarfBuzz font belongs to the Pango font, so it is not released here and may be used only
    // as long as dejaVu is held.
    hb_font_t* hb = pango_font_get_hb_font(dejaVu);
    hb_segment_properties_t latin = HB_SEGMENT_PROPERTIES_DEFAULT;
    latin.direction = HB_DIRECTION_LTR;
    latin.script = HB_SCRIPT_LATIN;
    latin.language = hb_language_from_string("en", -1);
    EXPECT_TRUE(krWordShapes::SpacesSeparate(hb, latin, nullptr, 0));
    // The value 0 turns the standard ligatures off, but only from position 0 up to 4, which is not
    // included. Words shaped apart have positions of their own, so such a range would not fall on
    // the same letters.
    hb_feature_t someWords = {HB_TAG('l', 'i', 'g', 'a'), 0, 0, 4};
    EXPECT_FALSE(krWordShapes::SpacesSeparate(hb, latin, &someWords, 1));
    // Only the direction differs from the properties accepted above, so the refusal must come from
    // that alone.
    hb_segment_properties_t rightToLeft = latin;
    rightToLeft.direction = HB_DIRECTION_RTL;
    EXPECT_FALSE(krWordShapes::SpacesSeparate(hb, rightToLeft, nullptr, 0));

    PangoFont* lato = load("Lato 10");
    // Lato is optional here. The check is left out if no font was loaded or if another family was
    // given for the name.
    if (lato && Family(lato) == "Lato")
        EXPECT_FALSE(krWordShapes::SpacesSeparate(lato, PANGO_SCRIPT_LATIN, english));
    if (lato)
        g_object_unref(lato);
    g_object_unref(dejaVu);
    g_object_unref(context);
}

}  // namespace
