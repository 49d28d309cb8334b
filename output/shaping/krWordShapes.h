#pragma once
// A line's words shaped once each. Shaping is the largest cost of a page of Latin text, and
// most words come again on the next line. A word is kept with the spaces after it; the
// glyphs of such pieces side by side are the glyphs of the whole line wherever HarfBuzz says
// so: a piece is shaped once, in the text around it, asking HarfBuzz to mark where joining
// text could change the shaping (HB_GLYPH_FLAG_UNSAFE_TO_CONCAT), and pieces are joined only
// where neither is marked. Pieces that may not be joined are shaped together; a line that
// cannot be split at all is shaped whole.

#include <hb.h>
#include <pango/pango.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class krWordShapes {
public:
    // Each digit a piece of its own (with the spaces after it), or numbers kept whole as
    // words are: apart, a line of new numbers is one of known pieces.
    explicit krWordShapes(bool digitsApart = true);
    ~krWordShapes();
    krWordShapes(const krWordShapes&) = delete;
    krWordShapes& operator=(const krWordShapes&) = delete;

    // The glyphs pango_shape_with_flags gives for an item that is the whole paragraph.
    // True when they were put together from pieces.
    bool Shape(const char* utf8, int length, const PangoAnalysis& analysis, PangoShapeFlags flags,
               PangoGlyphString* glyphs);
    // The same for the item at offset in a paragraph, shaped as in the paragraph.
    bool Shape(const char* paragraph, int paragraphLength, int offset, int length,
               const PangoAnalysis& analysis, PangoShapeFlags flags, PangoGlyphString* glyphs);

private:
    // A piece's text (kept in m_texts), its glyphs and clusters (from its first byte) in the
    // flat tables below, and where HarfBuzz lets it be joined to other text.
    struct Piece {
        const char* text;
        unsigned length;
        uint64_t hash;
        unsigned first = 0;
        unsigned count = 0;
        bool shaped = false;
        bool joinsBefore = false;  // text before it cannot change it, nor it that text
        bool joinsAfter = false;   // the same for text after it
        bool startsText = false;   // shaped at the paragraph's start
        bool endsText = false;     // shaped at the paragraph's end
    };
    struct Part {
        Piece* piece;
        int offset;  // in the item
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
        std::deque<Piece> pieces;            // where they stay
        std::vector<Piece*> slots;           // a power of two, at most half of them taken
        std::vector<hb_feature_t> features;  // the font's, as Pango shapes with them
        unsigned lines = 0;                  // split into pieces
        unsigned joined = 0;                 // of them, put together from pieces
    };
    Context& ContextOf(const PangoAnalysis& analysis, PangoShapeFlags flags);
    Piece* Find(Context& context, const char* utf8, int length, bool* found);
    const char* KeepText(const char* utf8, int length);
    void Split(const char* utf8, int length);
    void ShapeRun(const Context& context, const char* paragraph, int paragraphLength, int offset,
                  size_t firstPart, size_t endPart, const PangoAnalysis& analysis,
                  PangoShapeFlags flags);
    void Forget();

    const bool m_digitsApart;
    std::vector<std::unique_ptr<Context>> m_contexts;
    size_t m_pieceCount = 0;
    std::vector<PangoGlyphInfo> m_glyphs;
    std::vector<int> m_clusters;
    // The pieces' texts, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> m_texts;
    size_t m_textUsed = 0;
    size_t m_textSize = 0;
    std::vector<Part> m_parts;
    std::vector<Part> m_joined;
    hb_buffer_t* m_buffer;  // for every run that HarfBuzz marks
    struct FreeGlyphs {
        void operator()(PangoGlyphString* glyphs) const { pango_glyph_string_free(glyphs); }
    };
    std::unique_ptr<PangoGlyphString, FreeGlyphs> m_shaped;  // for every run
};
