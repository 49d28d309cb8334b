#pragma once
// A line's words shaped once each. Shaping is the largest cost of a page of Latin text, and
// most words come again on the next line. Where nothing in the font's shaping reaches across
// a space, the glyphs of the words and spaces shaped apart, side by side, are the glyphs of
// the whole line: that is proved once per font, script and language from the font's own
// tables, and a line is shaped whole wherever it is not.

#include <hb.h>
#include <pango/pango.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class krWordShapes {
public:
    // The glyphs pango_shape_with_flags gives for an item that is the whole paragraph.
    // True when they were put together from the pieces between spaces.
    bool Shape(const char* utf8, int length, const PangoAnalysis& analysis,
               PangoShapeFlags flags, PangoGlyphString* glyphs);

    // Does shaping in the font, script and language as Pango shapes it (left to right) give
    // the same glyphs as shaping the pieces between spaces apart? Kept for the process.
    static bool SpacesSeparate(PangoFont* font, PangoScript script, PangoLanguage* language);
    // The same for a HarfBuzz font, the buffer's properties and the features asked for.
    static bool SpacesSeparate(hb_font_t* font, const hb_segment_properties_t& properties,
                               const hb_feature_t* features, unsigned featureCount);

private:
    struct Piece {
        std::vector<PangoGlyphInfo> glyphs;
        std::vector<int> clusters;  // from the piece's first byte
    };
    struct Part {
        Piece* piece;
        int offset;  // in the text
        int length;
    };
    Piece* Find(const char* utf8, int length, const PangoAnalysis& analysis,
                PangoShapeFlags flags, bool* found);
    void ShapeMissing(const char* utf8, const PangoAnalysis& analysis, PangoShapeFlags flags);

    std::unordered_map<std::string, Piece> m_pieces;
    std::string m_key;
    std::vector<Part> m_parts;
    std::vector<Part> m_missing;
    std::string m_batch;
    struct FreeGlyphs {
        void operator()(PangoGlyphString* glyphs) const { pango_glyph_string_free(glyphs); }
    };
    std::unique_ptr<PangoGlyphString, FreeGlyphs> m_shaped;  // for every batch
};
