// A line's words shaped apart and put side by side give exactly the glyphs of the whole line
// shaped at once (ids, advances, offsets, clusters, width, height), in every font and scale,
// and fonts whose shaping does reach across a space are shaped whole.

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

// The font Pango gives for a description such as "DejaVu Sans 10"; the caller's to unref.
PangoFont* LoadFont(PangoContext* context, const char* name)
{
    PangoFontDescription* description = pango_font_description_from_string(name);
    PangoFont* font = pango_font_map_load_font(pango_context_get_font_map(context), context,
                                               description);
    pango_font_description_free(description);
    return font;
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

// A font of three glyphs (none, space, "A") whose only lookup kerns "A" by class against
// the glyphs of class 0 of its second class definition: every glyph it does not list, the
// space among them. HarfBuzz's glyph sets of the lookup leave the space out.
hb_face_t* FaceKerningAgainstClassZero(int kernUnits)
{
    const auto u16 = [](std::string& out, unsigned value) {
        out.push_back(static_cast<char>((value >> 8) & 0xff));
        out.push_back(static_cast<char>(value & 0xff));
    };
    const auto tag = [](std::string& out, const char* name) { out.append(name, 4); };
    std::string gpos;
    for (unsigned v : {1u, 0u, 10u, 30u, 44u})  // version, script, feature and lookup lists
        u16(gpos, v);
    u16(gpos, 1), tag(gpos, "DFLT"), u16(gpos, 8);       // script list
    u16(gpos, 4), u16(gpos, 0);                           // script: default language
    u16(gpos, 0), u16(gpos, 0xffff), u16(gpos, 1), u16(gpos, 0);  // language: feature 0
    u16(gpos, 1), tag(gpos, "kern"), u16(gpos, 8);       // feature list
    u16(gpos, 0), u16(gpos, 1), u16(gpos, 0);             // feature: lookup 0
    u16(gpos, 1), u16(gpos, 4);                           // lookup list
    u16(gpos, 2), u16(gpos, 0), u16(gpos, 1), u16(gpos, 8);  // lookup: pair positioning
    // Class pairs: coverage, advance of the first, class definitions, one class each.
    for (unsigned v : {2u, 18u, 0x0004u, 0u, 24u, 28u, 1u, 1u})
        u16(gpos, v);
    u16(gpos, static_cast<unsigned>(kernUnits) & 0xffff);  // class 0 against class 0
    u16(gpos, 1), u16(gpos, 1), u16(gpos, 2);             // coverage: "A"
    u16(gpos, 2), u16(gpos, 0);                           // first classes: none listed
    u16(gpos, 2), u16(gpos, 0);                           // second classes: none listed
    std::string cmap;
    u16(cmap, 0), u16(cmap, 1), u16(cmap, 3), u16(cmap, 1), u16(cmap, 0), u16(cmap, 12);
    for (unsigned v : {4u, 40u, 0u, 6u, 4u, 1u, 2u})
        u16(cmap, v);
    for (unsigned v : {0x20u, 0x41u, 0xffffu, 0u, 0x20u, 0x41u, 0xffffu})
        u16(cmap, v);
    for (unsigned v : {1u - 0x20u, 2u - 0x41u, 1u})
        u16(cmap, v & 0xffff);
    u16(cmap, 0), u16(cmap, 0), u16(cmap, 0);
    std::string maxp;
    u16(maxp, 0), u16(maxp, 0x5000), u16(maxp, 3);
    hb_face_t* face = hb_face_builder_create();
    for (const auto& table : {std::make_pair("GPOS", &gpos), std::make_pair("cmap", &cmap),
                              std::make_pair("maxp", &maxp)}) {
        hb_blob_t* blob = hb_blob_create(table.second->data(), table.second->size(),
                                         HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        hb_face_builder_add_table(face, hb_tag_from_string(table.first, 4), blob);
        hb_blob_destroy(blob);
    }
    // A face from the whole font, as a font file would give it.
    hb_blob_t* font = hb_face_reference_blob(face);
    hb_face_destroy(face);
    face = hb_face_create(font, 0);
    hb_blob_destroy(font);
    return face;
}

// The advance of "A" in the text, shaped as Pango shapes a Latin item.
int AdvanceOfA(hb_font_t* font, const char* text)
{
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, -1, 0, -1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
    hb_buffer_set_flags(buffer, hb_buffer_flags_t(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, nullptr);
    int advance = -1;
    for (unsigned i = 0; i < count; ++i)
        if (info[i].codepoint == 2)
            advance = position[i].x_advance;
    hb_buffer_destroy(buffer);
    return advance;
}

// Kerning "A" against the space through class 0 shapes "A " differently from "A" and " ":
// the proof sees it though the glyph sets do not; with nothing against class 0 it passes.
TEST(WordShapes, KerningAgainstTheClassOfUnlistedGlyphsIsSeen)
{
    hb_segment_properties_t latin = HB_SEGMENT_PROPERTIES_DEFAULT;
    latin.direction = HB_DIRECTION_LTR;
    latin.script = HB_SCRIPT_LATIN;
    latin.language = hb_language_from_string("en", -1);
    for (int kernUnits : {-100, 0}) {
        hb_face_t* face = FaceKerningAgainstClassZero(kernUnits);
        hb_font_t* font = hb_font_create(face);
        hb_codepoint_t space = 0;
        ASSERT_TRUE(hb_font_get_nominal_glyph(font, ' ', &space));
        ASSERT_EQ(space, 1u);
        EXPECT_EQ(AdvanceOfA(font, "A ") - AdvanceOfA(font, "A"), kernUnits);
        EXPECT_EQ(krWordShapes::SpacesSeparate(font, latin, nullptr, 0), kernUnits == 0)
            << kernUnits;
        hb_font_destroy(font);
        hb_face_destroy(face);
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
                    GList* items = pango_itemize(context, line.c_str(), 0, length, attrs, nullptr);
                    const PangoItem* item = static_cast<const PangoItem*>(items->data);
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
                    EXPECT_EQ(words.Shape(line.c_str(), length, item->analysis, flags, pieces.g),
                              separate)
                        << where;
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
                        const std::string where =
                            Family(item->analysis.font) + " at " + std::to_string(scale) +
                            ", pass " + std::to_string(pass) + ": \"" +
                            line.substr(item->offset, item->length) + "\" in \"" + line + "\"";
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

// The proof fails where a lookup does take the space: DejaVu Sans's Arabic ligatures join
// words ("جل جلاله" into one glyph), and a font whose kerning pairs the space with letters.
// Features on part of the text are not proved.
TEST(WordShapes, ShapingThatReachesAcrossASpaceIsNotSplit)
{
    StartHeadless();
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    const auto load = [&](const char* name) { return LoadFont(context, name); };
    PangoFont* dejaVu = load("DejaVu Sans 10");
    ASSERT_TRUE(dejaVu);
    ASSERT_EQ(Family(dejaVu), "DejaVu Sans");
    PangoLanguage* english = pango_language_from_string("en");
    EXPECT_TRUE(krWordShapes::SpacesSeparate(dejaVu, PANGO_SCRIPT_LATIN, english));
    EXPECT_TRUE(krWordShapes::SpacesSeparate(dejaVu, PANGO_SCRIPT_COMMON, english));
    EXPECT_FALSE(
        krWordShapes::SpacesSeparate(dejaVu, PANGO_SCRIPT_ARABIC, pango_language_from_string("ar")));

    hb_font_t* hb = pango_font_get_hb_font(dejaVu);
    hb_segment_properties_t latin = HB_SEGMENT_PROPERTIES_DEFAULT;
    latin.direction = HB_DIRECTION_LTR;
    latin.script = HB_SCRIPT_LATIN;
    latin.language = hb_language_from_string("en", -1);
    EXPECT_TRUE(krWordShapes::SpacesSeparate(hb, latin, nullptr, 0));
    hb_feature_t someWords = {HB_TAG('l', 'i', 'g', 'a'), 0, 0, 4};
    EXPECT_FALSE(krWordShapes::SpacesSeparate(hb, latin, &someWords, 1));
    hb_segment_properties_t rightToLeft = latin;
    rightToLeft.direction = HB_DIRECTION_RTL;
    EXPECT_FALSE(krWordShapes::SpacesSeparate(hb, rightToLeft, nullptr, 0));

    PangoFont* lato = load("Lato 10");
    ASSERT_TRUE(lato && Family(lato) == "Lato");
    EXPECT_FALSE(krWordShapes::SpacesSeparate(lato, PANGO_SCRIPT_LATIN, english));
    g_object_unref(lato);
    g_object_unref(dejaVu);
    g_object_unref(context);
}

// Digits stand apart in DejaVu Sans: its only lookups with them attach marks, and nothing a
// line below U+0250 holds, nor anything substitution makes of it, is such a mark. Nothing but
// spaces and digits is split at. Where spaces do not separate, nothing does.
TEST(WordShapes, OnlyWhatNothingReachesAcrossStandsApart)
{
    StartHeadless();
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    const auto load = [&](const char* name) { return LoadFont(context, name); };
    PangoLanguage* english = pango_language_from_string("en");
    PangoFont* dejaVu = load("DejaVu Sans 10");
    ASSERT_TRUE(dejaVu);
    bool barrier[128];
    krWordShapes::BarriersOf(dejaVu, PANGO_SCRIPT_LATIN, english, barrier);
    std::string apart;
    for (int c = 0x20; c < 0x7f; ++c)
        if (barrier[c])
            apart += static_cast<char>(c);
    for (char c : std::string(" 0123456789"))
        EXPECT_TRUE(barrier[static_cast<unsigned char>(c)]) << "'" << c << "' not in " << apart;
    for (char c : std::string("ATVWYfilox.-:"))
        EXPECT_FALSE(barrier[static_cast<unsigned char>(c)]) << "'" << c << "' in " << apart;
    krWordShapes::BarriersOf(dejaVu, PANGO_SCRIPT_ARABIC, pango_language_from_string("ar"),
                             barrier);
    EXPECT_EQ(std::count(barrier, barrier + 128, true), 0);
    PangoFont* lato = load("Lato 10");
    ASSERT_TRUE(lato && Family(lato) == "Lato");
    krWordShapes::BarriersOf(lato, PANGO_SCRIPT_LATIN, english, barrier);
    EXPECT_EQ(std::count(barrier, barrier + 128, true), 0);
    g_object_unref(lato);
    g_object_unref(dejaVu);
    g_object_unref(context);
}

}  // namespace
