#include "output/shaping/krWordShapes.h"

#include <hb-ot.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <tuple>

namespace {

// Past this many pieces the cache starts again (a query of a million distinct words).
constexpr size_t kMaxPieces = 20000;

// Lines split at other characters than spaces hold only characters below this (as the Latin
// lines do): what the proof of those characters assumes.
constexpr hb_codepoint_t kLatinEnd = 0x250;

// Does the UTF-8 text hold only characters below kLatinEnd (U+0250 is C9 90)?
bool BelowLatinEnd(const char* utf8, int length)
{
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xca || (c == 0xc9 && i + 1 < length &&
                          static_cast<unsigned char>(utf8[i + 1]) >= 0x90))
            return false;
    }
    return true;
}

// The pieces' texts are kept in blocks of this size (a longer piece has a block of its own).
constexpr size_t kTextBlock = 64 * 1024;

constexpr unsigned kIgnoreBaseGlyphs = 0x2;
constexpr unsigned kIgnoreLigatures = 0x4;

unsigned TableLength(hb_face_t* face, hb_tag_t tag)
{
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    const unsigned length = hb_blob_get_length(blob);
    hb_blob_destroy(blob);
    return length;
}

// A GSUB or GPOS table read where HarfBuzz's interface does not reach: lookup flags, class
// definitions, the rules of class-based contexts and the lookups contexts call. A read out
// of bounds clears ok, and with it the proof.
class LayoutTable {
public:
    LayoutTable(hb_face_t* face, hb_tag_t tag)
        : m_blob(hb_face_reference_table(face, tag)), m_gsub(tag == HB_OT_TAG_GSUB)
    {
        unsigned length = 0;
        m_data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(m_blob, &length));
        m_length = length;
    }
    ~LayoutTable() { hb_blob_destroy(m_blob); }
    LayoutTable(const LayoutTable&) = delete;
    LayoutTable& operator=(const LayoutTable&) = delete;

    bool ok = true;

    unsigned U16(unsigned at)
    {
        if (!m_data || at + 2 > m_length) {
            ok = false;
            return 0;
        }
        return (m_data[at] << 8) | m_data[at + 1];
    }
    unsigned U32(unsigned at) { return (U16(at) << 16) | U16(at + 2); }
    bool Zero(unsigned at, unsigned count)
    {
        for (unsigned i = 0; i < count && ok; ++i)
            if (U16(at + 2 * i) != 0)
                return false;
        return true;
    }

    // The lookup's flags and its subtables (type, offset), extensions followed.
    unsigned Lookup(unsigned index, std::vector<std::pair<unsigned, unsigned>>* subtables)
    {
        const unsigned list = U16(8);
        if (index >= U16(list)) {
            ok = false;
            return 0;
        }
        const unsigned lookup = list + U16(list + 2 + 2 * index);
        const unsigned type = U16(lookup);
        const unsigned flags = U16(lookup + 2);
        const unsigned count = U16(lookup + 4);
        for (unsigned i = 0; i < count && ok; ++i) {
            unsigned at = lookup + U16(lookup + 6 + 2 * i);
            unsigned subtype = type;
            if (type == (m_gsub ? 7u : 9u)) {
                subtype = U16(at + 2);
                at += U32(at + 4);
            }
            subtables->push_back({subtype, at});
        }
        return flags;
    }

    unsigned ClassOf(unsigned classDef, hb_codepoint_t glyph)
    {
        const unsigned format = U16(classDef);
        if (format == 1) {
            const unsigned start = U16(classDef + 2);
            const unsigned count = U16(classDef + 4);
            return glyph >= start && glyph < start + count ? U16(classDef + 6 + 2 * (glyph - start))
                                                           : 0;
        }
        if (format == 2) {
            const unsigned count = U16(classDef + 2);
            for (unsigned i = 0; i < count && ok; ++i) {
                const unsigned range = classDef + 4 + 6 * i;
                if (glyph >= U16(range) && glyph <= U16(range + 2))
                    return U16(range + 4);
            }
            return 0;
        }
        ok = false;
        return 0;
    }

    // Is the glyph in the coverage table?
    bool Covers(unsigned coverage, hb_codepoint_t glyph)
    {
        const unsigned format = U16(coverage);
        const unsigned count = U16(coverage + 2);
        for (unsigned i = 0; i < count && ok; ++i) {
            if (format == 1 && U16(coverage + 4 + 2 * i) == glyph)
                return true;
            if (format == 2 && glyph >= U16(coverage + 4 + 6 * i) &&
                glyph <= U16(coverage + 6 + 6 * i))
                return true;
        }
        if (format != 1 && format != 2)
            ok = false;
        return false;
    }

    bool Context(unsigned type) const { return type == (m_gsub ? 5u : 7u); }
    bool ChainContext(unsigned type) const { return type == (m_gsub ? 6u : 8u); }

    // The rules of a context subtable: for each, the sequences of glyphs, classes or
    // coverages before, at and after (the input without its first), and the lookups called.
    struct Rule {
        unsigned backtrack = 0, backtrackCount = 0;
        unsigned input = 0, inputCount = 0;
        unsigned lookahead = 0, lookaheadCount = 0;
        unsigned records = 0, recordCount = 0;
    };
    template <typename Visit>
    void Rules(unsigned type, unsigned at, Visit visit)
    {
        const unsigned format = U16(at);
        const bool chain = ChainContext(type);
        // A chaining rule's sequences; the input's count includes its first glyph where
        // the rule is not one of coverages.
        const auto chainRule = [this](unsigned p, bool countsFirst) {
            Rule r;
            r.backtrackCount = U16(p);
            r.backtrack = p + 2;
            p += 2 + 2 * r.backtrackCount;
            r.inputCount = countsFirst ? (U16(p) > 0 ? U16(p) - 1 : 0) : U16(p);
            r.input = p + 2;
            p += 2 + 2 * r.inputCount;
            r.lookaheadCount = U16(p);
            r.lookahead = p + 2;
            p += 2 + 2 * r.lookaheadCount;
            r.recordCount = U16(p);
            r.records = p + 2;
            return r;
        };
        if (format == 3) {
            Rule r;
            unsigned p = at + 2;
            if (chain) {
                r = chainRule(p, false);
            } else {
                r.inputCount = U16(p);
                r.recordCount = U16(p + 2);
                r.input = p + 4;
                r.records = r.input + 2 * r.inputCount;
            }
            visit(r);
            return;
        }
        if (format != 1 && format != 2) {
            ok = false;
            return;
        }
        const unsigned sets = at + (format == 1 ? 4 : (chain ? 10 : 6));
        const unsigned setCount = U16(sets);
        for (unsigned s = 0; s < setCount && ok; ++s) {
            const unsigned setOffset = U16(sets + 2 + 2 * s);
            if (setOffset == 0)
                continue;
            const unsigned set = at + setOffset;
            const unsigned ruleCount = U16(set);
            for (unsigned i = 0; i < ruleCount && ok; ++i) {
                const unsigned p0 = set + U16(set + 2 + 2 * i);
                Rule r;
                unsigned p = p0;
                if (chain) {
                    r = chainRule(p, true);
                } else {
                    r.inputCount = U16(p) > 0 ? U16(p) - 1 : 0;
                    r.recordCount = U16(p + 2);
                    r.input = p + 4;
                    r.records = r.input + 2 * r.inputCount;
                }
                visit(r);
            }
        }
    }

private:
    hb_blob_t* m_blob;
    const unsigned char* m_data = nullptr;
    unsigned m_length = 0;
    bool m_gsub;
};

bool Has(const hb_set_t* set, hb_codepoint_t glyph) { return hb_set_has(set, glyph); }

// No lookup the plan applies in the table (nor any lookup those call) can see the space
// glyph: it is in none of their glyph sets, none of them skips it, no class-based rule or
// class-based kerning takes it as the class it falls in, and no lookup picks at random.
// The font, buffer properties and features as Pango gives them to HarfBuzz for a
// left-to-right item.
struct HarfBuzzSetup {
    HarfBuzzSetup(PangoFont* pangoFont, PangoScript script, PangoLanguage* language)
        : font(pango_font_get_hb_font(pangoFont))
    {
        properties.direction = HB_DIRECTION_LTR;
        properties.script = static_cast<hb_script_t>(
            g_unicode_script_to_iso15924(static_cast<GUnicodeScript>(script)));
        properties.language = hb_language_from_string(pango_language_to_string(language), -1);
        pango_font_get_features(pangoFont, features, G_N_ELEMENTS(features), &featureCount);
        ok = font && featureCount < G_N_ELEMENTS(features);
    }
    hb_font_t* font;
    hb_segment_properties_t properties = HB_SEGMENT_PROPERTIES_DEFAULT;
    hb_feature_t features[32];
    guint featureCount = 0;
    bool ok = false;
};

// Adds to `glyphs` (the glyphs of the text) what the plan's substitutions can make of
// them, as HarfBuzz's own closure for font subsets works it out.
void AddSubstitutions(hb_face_t* face, hb_shape_plan_t* plan, hb_set_t* glyphs)
{
    hb_set_t* lookups = hb_set_create();
    hb_ot_shape_plan_collect_lookups(plan, HB_OT_TAG_GSUB, lookups);
    hb_ot_layout_lookups_substitute_closure(face, lookups, glyphs);
    hb_set_destroy(lookups);
}

// Does a mark attachment lookup wait for a glyph the text cannot hold? It acts only where
// a glyph of its (first) mark coverage stands.
bool MarksAbsent(LayoutTable& table, const std::vector<std::pair<unsigned, unsigned>>& subtables,
                 const hb_set_t* present)
{
    if (!present || subtables.empty())
        return false;
    for (const auto& subtable : subtables) {
        if (subtable.first < 4 || subtable.first > 6)
            return false;
        const unsigned coverage = subtable.second + table.U16(subtable.second + 2);
        hb_codepoint_t glyph = HB_SET_VALUE_INVALID;
        while (hb_set_next(present, &glyph))
            if (table.Covers(coverage, glyph))
                return false;
    }
    return table.ok;
}

// Does shaping pass over the glyph: no lookup the plan applies (nor one they call) takes it
// in, skips it or reaches across it? `present`, when given, holds every glyph the text can
// come to hold, and lets mark attachments that wait for none of them be passed by.
bool LookupsPassOver(hb_face_t* face, hb_shape_plan_t* plan, hb_tag_t tag, hb_codepoint_t space,
                     hb_ot_layout_glyph_class_t spaceClass, const hb_set_t* present = nullptr)
{
    LayoutTable table(face, tag);
    hb_set_t* pending = hb_set_create();
    hb_ot_shape_plan_collect_lookups(plan, tag, pending);
    hb_set_t* seen = hb_set_create();
    hb_set_t* sets[4];
    for (hb_set_t*& set : sets)
        set = hb_set_create();
    bool passes = true;
    std::vector<std::pair<unsigned, unsigned>> subtables;
    while (passes && !hb_set_is_empty(pending)) {
        const hb_codepoint_t index = hb_set_get_min(pending);
        hb_set_del(pending, index);
        if (hb_set_has(seen, index))
            continue;
        hb_set_add(seen, index);
        subtables.clear();
        const unsigned flags = table.Lookup(index, &subtables);
        if (tag == HB_OT_TAG_GPOS && MarksAbsent(table, subtables, present))
            continue;
        for (hb_set_t* set : sets)
            hb_set_clear(set);
        hb_ot_layout_lookup_collect_glyphs(face, tag, index, sets[0], sets[1], sets[2], sets[3]);
        for (hb_set_t* set : sets)
            if (Has(set, space))
                passes = false;
        if ((spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH && (flags & kIgnoreBaseGlyphs)) ||
            (spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_LIGATURE && (flags & kIgnoreLigatures)))
            passes = false;
        for (const auto& subtable : subtables) {
            if (!passes || !table.ok)
                break;
            const unsigned type = subtable.first, at = subtable.second;
            // Alternates chosen at random ('rand') follow one random sequence for the buffer.
            if (tag == HB_OT_TAG_GSUB && type == 3) {
                passes = false;
                break;
            }
            // Class-based kerning: a glyph no class lists is in class 0, which HarfBuzz's
            // glyph sets leave out; its values against every first class must be nothing.
            if (tag == HB_OT_TAG_GPOS && type == 2 && table.U16(at) == 2) {
                const unsigned format1 = table.U16(at + 4), format2 = table.U16(at + 6);
                const unsigned second = table.ClassOf(at + table.U16(at + 10), space);
                const unsigned firstCount = table.U16(at + 12), secondCount = table.U16(at + 14);
                const unsigned words = __builtin_popcount(format1) + __builtin_popcount(format2);
                for (unsigned first = 0; first < firstCount && second < secondCount && passes; ++first)
                    if (!table.Zero(at + 16 + 2 * words * (first * secondCount + second), words))
                        passes = false;
                continue;
            }
            if (!table.Context(type) && !table.ChainContext(type))
                continue;
            const unsigned format = table.U16(at);
            const bool chain = table.ChainContext(type);
            // The space's class in each sequence's class definition.
            unsigned backtrackClass = 0, inputClass = 0, lookaheadClass = 0;
            if (format == 2) {
                if (chain) {
                    backtrackClass = table.ClassOf(at + table.U16(at + 4), space);
                    inputClass = table.ClassOf(at + table.U16(at + 6), space);
                    lookaheadClass = table.ClassOf(at + table.U16(at + 8), space);
                } else {
                    inputClass = table.ClassOf(at + table.U16(at + 4), space);
                }
            }
            table.Rules(type, at, [&](const LayoutTable::Rule& r) {
                if (format == 2) {
                    const auto takes = [&](unsigned sequence, unsigned count, unsigned cls) {
                        for (unsigned i = 0; i < count && table.ok; ++i)
                            if (table.U16(sequence + 2 * i) == cls)
                                return true;
                        return false;
                    };
                    if (takes(r.backtrack, r.backtrackCount, backtrackClass) ||
                        takes(r.input, r.inputCount, inputClass) ||
                        takes(r.lookahead, r.lookaheadCount, lookaheadClass))
                        passes = false;
                }
                for (unsigned i = 0; i < r.recordCount && table.ok; ++i)
                    hb_set_add(pending, table.U16(r.records + 4 * i + 2));
            });
        }
        if (!table.ok)
            passes = false;
    }
    for (hb_set_t* set : sets)
        hb_set_destroy(set);
    hb_set_destroy(seen);
    hb_set_destroy(pending);
    return passes;
}

// HarfBuzz applies a legacy kern table unless GPOS is applied and has a 'kern' feature for
// the script and language, found as HarfBuzz's map finds it.
bool GposKerns(hb_face_t* face, const hb_segment_properties_t& properties)
{
    if (!hb_ot_layout_has_positioning(face))
        return false;
    unsigned scriptCount = HB_OT_MAX_TAGS_PER_SCRIPT, languageCount = HB_OT_MAX_TAGS_PER_LANGUAGE;
    hb_tag_t scripts[HB_OT_MAX_TAGS_PER_SCRIPT], languages[HB_OT_MAX_TAGS_PER_LANGUAGE];
    hb_ot_tags_from_script_and_language(properties.script, properties.language, &scriptCount,
                                        scripts, &languageCount, languages);
    unsigned script = 0, language = 0, feature = 0;
    hb_tag_t chosen = 0;
    hb_ot_layout_table_select_script(face, HB_OT_TAG_GPOS, scriptCount, scripts, &script, &chosen);
    hb_ot_layout_script_select_language(face, HB_OT_TAG_GPOS, script, languageCount, languages,
                                        &language);
    return hb_ot_layout_language_find_feature(face, HB_OT_TAG_GPOS, script, language,
                                              HB_TAG('k', 'e', 'r', 'n'), &feature);
}

}  // namespace

bool krWordShapes::SpacesSeparate(hb_font_t* font, const hb_segment_properties_t& properties,
                                  const hb_feature_t* features, unsigned featureCount)
{
    if (!font || properties.direction != HB_DIRECTION_LTR)
        return false;
    hb_face_t* face = hb_font_get_face(font);
    // Variations change which lookups apply; the AAT tables shape by state machines of
    // their own.
    unsigned coords = 0;
    hb_font_get_var_coords_normalized(font, &coords);
    if (coords != 0 || hb_ot_var_has_data(face))
        return false;
    for (const char* tag : {"morx", "mort", "kerx", "trak", "ankr"})
        if (TableLength(face, hb_tag_from_string(tag, 4)) != 0)
            return false;
    // A feature on part of the text, or kerning turned off or on by hand: not proved here.
    for (unsigned i = 0; i < featureCount; ++i)
        if (features[i].start != HB_FEATURE_GLOBAL_START ||
            features[i].end != HB_FEATURE_GLOBAL_END || features[i].tag == HB_TAG('k', 'e', 'r', 'n'))
            return false;
    hb_codepoint_t space = 0;
    if (!hb_font_get_nominal_glyph(font, ' ', &space))
        return false;
    // Without glyph classes HarfBuzz takes a space for a base glyph, as its character is.
    hb_ot_layout_glyph_class_t spaceClass = hb_ot_layout_get_glyph_class(face, space);
    if (spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED && !hb_ot_layout_has_glyph_classes(face))
        spaceClass = HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH;
    if (spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_MARK || spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_COMPONENT)
        return false;
    if (TableLength(face, HB_TAG('k', 'e', 'r', 'n')) != 0 && !GposKerns(face, properties))
        return false;
    hb_shape_plan_t* plan =
        hb_shape_plan_create_cached(face, &properties, features, featureCount, nullptr);
    const bool separate = plan && std::strcmp(hb_shape_plan_get_shaper(plan), "ot") == 0 &&
                          LookupsPassOver(face, plan, HB_OT_TAG_GSUB, space, spaceClass) &&
                          LookupsPassOver(face, plan, HB_OT_TAG_GPOS, space, spaceClass);
    hb_shape_plan_destroy(plan);
    return separate;
}

bool krWordShapes::SpacesSeparate(PangoFont* font, PangoScript script, PangoLanguage* language)
{
    static std::map<std::tuple<PangoFont*, PangoScript, PangoLanguage*>, bool> proved;
    const auto key = std::make_tuple(font, script, language);
    auto found = proved.find(key);
    if (found != proved.end())
        return found->second;
    // As Pango fills the HarfBuzz buffer and asks for the font's features.
    hb_font_t* hb = pango_font_get_hb_font(font);
    hb_segment_properties_t properties = HB_SEGMENT_PROPERTIES_DEFAULT;
    properties.direction = HB_DIRECTION_LTR;
    properties.script =
        static_cast<hb_script_t>(g_unicode_script_to_iso15924(static_cast<GUnicodeScript>(script)));
    properties.language = hb_language_from_string(pango_language_to_string(language), -1);
    hb_feature_t features[32];
    guint featureCount = 0;
    pango_font_get_features(font, features, G_N_ELEMENTS(features), &featureCount);
    const bool separate =
        hb && featureCount < G_N_ELEMENTS(features) &&
        SpacesSeparate(hb, properties, features, featureCount);
    g_object_ref(font);
    proved.emplace(key, separate);
    return separate;
}

namespace {

// Characters below Latin Extended-B's end, none a soft hyphen: HarfBuzz's shaping of Latin
// text looks beyond its buffer only for a combining mark at its start, and these hold none.
bool Latin(const char* utf8, int length)
{
    for (const char* p = utf8; p < utf8 + length;) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char(p);
        if (c >= 0x250 || c == 0xad)
            return false;
        p = g_utf8_next_char(p);
    }
    return true;
}

}  // namespace

void krWordShapes::Barriers(hb_font_t* font, const hb_segment_properties_t& properties,
                            const hb_feature_t* features, unsigned featureCount,
                            bool barrier[128])
{
    std::fill(barrier, barrier + 128, false);
    barrier[static_cast<unsigned char>(' ')] = true;
    hb_face_t* face = hb_font_get_face(font);
    hb_shape_plan_t* plan =
        hb_shape_plan_create_cached(face, &properties, features, featureCount, nullptr);
    // Every glyph a line of these characters can come to hold: theirs, and whatever the
    // substitutions make of them.
    hb_set_t* present = hb_set_create();
    hb_set_add(present, 0);  // a character the font lacks
    for (hb_codepoint_t c = 0x20; c < kLatinEnd; ++c) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font, c, &glyph))
            hb_set_add(present, glyph);
    }
    if (plan) {
        AddSubstitutions(face, plan, present);
        // Digits: the words of a record that seldom come again (numbers, amounts, dates).
        // Each proof costs a walk of every lookup, and letters and signs seldom pass.
        for (unsigned char c = '0'; c <= '9'; ++c) {
            hb_codepoint_t glyph = 0;
            if (!hb_font_get_nominal_glyph(font, c, &glyph))
                continue;
            hb_ot_layout_glyph_class_t glyphClass = hb_ot_layout_get_glyph_class(face, glyph);
            if (glyphClass == HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED &&
                !hb_ot_layout_has_glyph_classes(face))
                glyphClass = HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH;
            if (glyphClass == HB_OT_LAYOUT_GLYPH_CLASS_MARK ||
                glyphClass == HB_OT_LAYOUT_GLYPH_CLASS_COMPONENT)
                continue;
            barrier[c] =
                LookupsPassOver(face, plan, HB_OT_TAG_GSUB, glyph, glyphClass, present) &&
                LookupsPassOver(face, plan, HB_OT_TAG_GPOS, glyph, glyphClass, present);
        }
    }
    hb_set_destroy(present);
    hb_shape_plan_destroy(plan);
}

void krWordShapes::BarriersOf(PangoFont* font, PangoScript script, PangoLanguage* language,
                              bool barrier[128])
{
    // Kept for the process, as the proof of spaces is.
    static std::map<std::tuple<PangoFont*, PangoScript, PangoLanguage*>, std::array<bool, 128>>
        proved;
    const auto key = std::make_tuple(font, script, language);
    auto found = proved.find(key);
    if (found == proved.end()) {
        std::array<bool, 128> barriers{};
        const HarfBuzzSetup setup(font, script, language);
        if (setup.ok && SpacesSeparate(font, script, language))
            Barriers(setup.font, setup.properties, setup.features, setup.featureCount,
                     barriers.data());
        g_object_ref(font);
        found = proved.emplace(key, barriers).first;
    }
    std::copy(found->second.begin(), found->second.end(), barrier);
}

bool krWordShapes::Shape(const char* utf8, int length, const PangoAnalysis& analysis,
                         PangoShapeFlags flags, PangoGlyphString* glyphs)
{
    return Shape(utf8, length, 0, length, analysis, flags, glyphs);
}

bool krWordShapes::Shape(const char* paragraph, int paragraphLength, int offset, int length,
                         const PangoAnalysis& analysis, PangoShapeFlags flags,
                         PangoGlyphString* glyphs)
{
    const char* const utf8 = paragraph + offset;
    const bool whole = offset == 0 && length == paragraphLength;
    // Only what the proof covers: one left-to-right item of Latin or common characters,
    // nothing on it but its font (no hyphen to add, no vertical text; the itemizing marks
    // its items with a flag of its own besides).
    constexpr guint8 kShapingFlags = PANGO_ANALYSIS_FLAG_CENTERED_BASELINE |
                                     PANGO_ANALYSIS_FLAG_IS_ELLIPSIS |
                                     PANGO_ANALYSIS_FLAG_NEED_HYPHEN;
    const bool split = std::memchr(utf8, ' ', static_cast<size_t>(length)) &&
                       analysis.level == 0 && analysis.gravity == PANGO_GRAVITY_SOUTH &&
                       (analysis.flags & kShapingFlags) == 0 && !analysis.extra_attrs &&
                       (analysis.script == PANGO_SCRIPT_LATIN ||
                        analysis.script == PANGO_SCRIPT_COMMON) &&
                       (whole || Latin(utf8, length)) &&
                       SpacesSeparate(analysis.font, static_cast<PangoScript>(analysis.script),
                                      analysis.language);
    if (!split) {
        pango_shape_with_flags(utf8, length, paragraph, paragraphLength, &analysis, glyphs, flags);
        return false;
    }
    if (m_pieceCount >= kMaxPieces) {
        for (auto& context : m_contexts) {
            context->pieces.clear();
            std::fill(context->slots.begin(), context->slots.end(), nullptr);
        }
        m_pieceCount = 0;
        m_glyphs.clear();
        m_clusters.clear();
        m_texts.resize(std::min<size_t>(m_texts.size(), 1));
        m_textUsed = 0;
        m_textSize = m_texts.empty() ? 0 : kTextBlock;
    }
    Context& context = ContextOf(analysis, flags);
    // Words, runs of spaces, and each digit that nothing reaches across by itself; such a
    // byte is never part of a longer character.
    const bool* barrier = context.barrier;
    const bool belowLatinEnd = BelowLatinEnd(utf8, length);
    const auto kind = [&](char c) {
        if (c == ' ')
            return 1;
        const unsigned char b = static_cast<unsigned char>(c);
        return belowLatinEnd && b < 0x80 && barrier[b] ? 2 : 0;
    };
    m_parts.clear();
    m_missing.clear();
    for (int start = 0; start < length;) {
        const int first = kind(utf8[start]);
        int end = start + 1;
        if (first != 2)
            while (end < length && kind(utf8[end]) == first)
                ++end;
        bool found = false;
        Piece* piece = Find(context, utf8 + start, end - start, &found);
        m_parts.push_back({piece, start, end - start});
        if (!found)
            m_missing.push_back(m_parts.back());
        start = end;
    }
    if (!m_missing.empty())
        ShapeMissing(utf8, analysis, flags);
    int count = 0;
    for (const Part& part : m_parts)
        count += static_cast<int>(part.piece->count);
    pango_glyph_string_set_size(glyphs, count);
    int at = 0;
    for (const Part& part : m_parts) {
        const Piece& piece = *part.piece;
        std::memcpy(glyphs->glyphs + at, m_glyphs.data() + piece.first,
                    piece.count * sizeof(PangoGlyphInfo));
        const int* clusters = m_clusters.data() + piece.first;
        for (unsigned i = 0; i < piece.count; ++i)
            glyphs->log_clusters[at + i] = clusters[i] + part.offset;
        at += static_cast<int>(piece.count);
    }
    return true;
}

// The pieces of the item's font, language, script and flags: a line or two has several.
krWordShapes::Context& krWordShapes::ContextOf(const PangoAnalysis& analysis,
                                               PangoShapeFlags flags)
{
    for (auto& context : m_contexts)
        if (context->font == analysis.font && context->language == analysis.language &&
            context->script == analysis.script && context->flags == flags)
            return *context;
    m_contexts.push_back(std::make_unique<Context>(
        Context{analysis.font, analysis.language, analysis.script, flags, {}, {}, {}}));
    Context& context = *m_contexts.back();
    BarriersOf(analysis.font, static_cast<PangoScript>(analysis.script), analysis.language,
               context.barrier);
    return context;
}

// The piece of the text, from the cache; a new one is added empty, for ShapeMissing.
krWordShapes::Piece* krWordShapes::Find(Context& context, const char* utf8, int length,
                                        bool* found)
{
    // FNV-1a: pieces are words of a few bytes.
    uint64_t hash = 0xcbf29ce484222325u;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(utf8[i])) * 0x100000001b3u;
    const unsigned size = static_cast<unsigned>(length);
    if (context.slots.empty())
        context.slots.assign(1024, nullptr);
    size_t mask = context.slots.size() - 1;
    size_t slot = hash & mask;
    for (Piece* piece; (piece = context.slots[slot]) != nullptr; slot = (slot + 1) & mask) {
        if (piece->hash == hash && piece->length == size &&
            std::memcmp(piece->text, utf8, size) == 0) {
            *found = true;
            return piece;
        }
    }
    *found = false;
    ++m_pieceCount;
    context.pieces.push_back(Piece{KeepText(utf8, length), size, hash});
    Piece* piece = &context.pieces.back();
    if (2 * context.pieces.size() > context.slots.size()) {
        std::vector<Piece*> slots(2 * context.slots.size(), nullptr);
        mask = slots.size() - 1;
        for (Piece& kept : context.pieces) {
            size_t at = kept.hash & mask;
            while (slots[at])
                at = (at + 1) & mask;
            slots[at] = &kept;
        }
        context.slots.swap(slots);
    } else {
        context.slots[slot] = piece;
    }
    return piece;
}

// A copy of a new piece's text that lives as long as its entry.
const char* krWordShapes::KeepText(const char* utf8, int length)
{
    const size_t size = static_cast<size_t>(length);
    if (m_textUsed + size > m_textSize) {
        const size_t block = std::max(size, kTextBlock);
        // Kept in front of the last block, which has room still.
        if (size > kTextBlock && !m_texts.empty()) {
            m_texts.insert(m_texts.end() - 1, std::make_unique<char[]>(block));
            char* text = m_texts[m_texts.size() - 2].get();
            std::memcpy(text, utf8, size);
            return text;
        }
        m_texts.push_back(std::make_unique<char[]>(block));
        m_textUsed = 0;
        m_textSize = block;
    }
    char* text = m_texts.back().get() + m_textUsed;
    std::memcpy(text, utf8, size);
    m_textUsed += size;
    return text;
}

// The pieces a line has that the cache has not, shaped in one go: a shaping costs far more
// to set up than a glyph does. Shaped with a space between them, which (as the proof has it)
// keeps them apart; each glyph goes back to the piece its cluster falls in.
void krWordShapes::ShapeMissing(const char* utf8, const PangoAnalysis& analysis,
                                PangoShapeFlags flags)
{
    m_batch.clear();
    for (Part& part : m_missing) {
        if (!m_batch.empty())
            m_batch.push_back(' ');
        const int offset = part.offset;
        part.offset = static_cast<int>(m_batch.size());
        m_batch.append(utf8 + offset, static_cast<size_t>(part.length));
    }
    if (!m_shaped)
        m_shaped.reset(pango_glyph_string_new());
    PangoGlyphString* shaped = m_shaped.get();
    const int length = static_cast<int>(m_batch.size());
    pango_shape_with_flags(m_batch.data(), length, m_batch.data(), length, &analysis, shaped, flags);
    int g = 0;
    for (const Part& part : m_missing) {
        while (g < shaped->num_glyphs && shaped->log_clusters[g] < part.offset)
            ++g;
        const int first = g;
        while (g < shaped->num_glyphs && shaped->log_clusters[g] < part.offset + part.length)
            ++g;
        Piece& piece = *part.piece;
        piece.first = static_cast<unsigned>(m_glyphs.size());
        piece.count = static_cast<unsigned>(g - first);
        m_glyphs.insert(m_glyphs.end(), shaped->glyphs + first, shaped->glyphs + g);
        for (int i = first; i < g; ++i)
            m_clusters.push_back(shaped->log_clusters[i] - part.offset);
    }
}
