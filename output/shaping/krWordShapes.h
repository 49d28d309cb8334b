#pragma once
// A line's words shaped once each. Shaping is the largest cost of a page of Latin text, and
// most words come again on the next line. Where nothing in the font's shaping reaches across
// a space, the glyphs of the words and spaces shaped apart, side by side, are the glyphs of
// the whole line: that is proved once per font, script and language from the font's own
// tables, and a line is shaped whole wherever it is not.

#include <hb.h>
#include <pango/pango.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class krWordShapes {
public:
    // The glyphs pango_shape_with_flags gives for an item that is the whole paragraph.
    // True when they were put together from the pieces between spaces.
    bool Shape(const char* utf8, int length, const PangoAnalysis& analysis,
               PangoShapeFlags flags, PangoGlyphString* glyphs);
    // The same for the item at offset in a paragraph, shaped as in the paragraph. An item
    // that is not the whole paragraph is put together from pieces only where what surrounds
    // it cannot matter: Latin-1 and Latin Extended characters, no combining mark among them.
    bool Shape(const char* paragraph, int paragraphLength, int offset, int length,
               const PangoAnalysis& analysis, PangoShapeFlags flags, PangoGlyphString* glyphs);

    // Does shaping in the font, script and language as Pango shapes it (left to right) give
    // the same glyphs as shaping the pieces between spaces apart? Kept for the process.
    static bool SpacesSeparate(PangoFont* font, PangoScript script, PangoLanguage* language);
    // The same for a HarfBuzz font, the buffer's properties and the features asked for.
    static bool SpacesSeparate(hb_font_t* font, const hb_segment_properties_t& properties,
                               const hb_feature_t* features, unsigned featureCount);
    // The space and the digits that, as a space does, nothing in the font's shaping takes in
    // or reaches across, in a text of characters below U+0250: a line may be split on either
    // side of each. For a setup where spaces separate; BarriersOf gives all false where they
    // do not, and keeps what it found for the process.
    static void Barriers(hb_font_t* font, const hb_segment_properties_t& properties,
                         const hb_feature_t* features, unsigned featureCount, bool barrier[128]);
    static void BarriersOf(PangoFont* font, PangoScript script, PangoLanguage* language,
                           bool barrier[128]);

private:
    // A piece's text (kept in m_texts), and its glyphs and clusters (from its first byte)
    // in the flat tables below.
    struct Piece {
        const char* text;
        unsigned length;
        uint64_t hash;
        unsigned first = 0;
        unsigned count = 0;
    };
    struct Part {
        Piece* piece;
        int offset;  // in the text
        int length;
    };
    // The pieces shaped with one font, language, script and flags, found by their text alone
    // in a table of open addressing: most pieces of a line are found, and a node-based map
    // spends more on finding them than the line costs otherwise.
    struct Context {
        PangoFont* font;
        PangoLanguage* language;
        int script;
        PangoShapeFlags flags;
        std::deque<Piece> pieces;    // where they stay
        std::vector<Piece*> slots;   // a power of two, at most half of them taken
        bool barrier[128];           // BarriersOf
    };
    Context& ContextOf(const PangoAnalysis& analysis, PangoShapeFlags flags);
    Piece* Find(Context& context, const char* utf8, int length, bool* found);
    const char* KeepText(const char* utf8, int length);
    void ShapeMissing(const char* utf8, const PangoAnalysis& analysis, PangoShapeFlags flags);

    std::vector<std::unique_ptr<Context>> m_contexts;
    size_t m_pieceCount = 0;
    std::vector<PangoGlyphInfo> m_glyphs;
    std::vector<int> m_clusters;
    // The pieces' texts, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> m_texts;
    size_t m_textUsed = 0;
    size_t m_textSize = 0;
    std::vector<Part> m_parts;
    std::vector<Part> m_missing;
    std::string m_batch;
    struct FreeGlyphs {
        void operator()(PangoGlyphString* glyphs) const { pango_glyph_string_free(glyphs); }
    };
    std::unique_ptr<PangoGlyphString, FreeGlyphs> m_shaped;  // for every batch
};
