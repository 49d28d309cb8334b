#pragma once
// Where shaped text goes when a page is not drawn by cairo itself: runs of glyphs of
// embedded fonts, with the text they stand for, and outlines filled where a font's own
// glyphs would not look as the screen shows them. Positions are the page's device pixels.
// A document format implements it; the shaping never knows which one.

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class krGlyphSink {
public:
    struct Rgba {
        double r, g, b, a;
    };  // 0..1 each
    struct Glyph {
        uint32_t id;
        double xPx, yPx;
    };  // glyph id; its origin on the baseline
    struct Cluster {
        int bytes;
        int glyphs;
    };  // as cairo_text_cluster_t
    struct PathOp {
        enum Kind { kMove, kLine, kCurve, kClose } kind;
        double pts[6];
    };

    // One run of glyphs of one font. fontMatrix {xx, yx, xy, yy} maps the em square (1 unit
    // = 1 em, y down) to device pixels. utf8 and clusters, in logical order (`backward` when
    // the glyphs run right to left), say which characters the glyphs stand for; both may be
    // empty when the glyphs alone tell. `invisible` glyphs are found by a reader, not painted.
    // A glyph within slackPx of where the previous one's natural advance puts it may land
    // there instead.
    struct Run {
        int font = -1;
        double fontMatrix[4] = {1, 0, 0, 1};
        Rgba colour{0, 0, 0, 1};
        const Glyph* glyphs = nullptr;
        size_t count = 0;
        const char* utf8 = nullptr;
        size_t bytes = 0;
        const Cluster* clusters = nullptr;
        size_t clusterCount = 0;
        bool backward = false;
        bool invisible = false;
        double slackPx = 0;
    };

    virtual ~krGlyphSink() = default;

    // The sink's font for a face (made from a font file's blob, as Pango's are); -1 when
    // the face cannot be embedded.
    virtual int AddFont(hb_face_t* face) = 0;
    virtual void ShowGlyphs(const Run& run) = 0;
    // A closed shape (glyph outlines, an underline) filled in the colour, non-zero winding.
    virtual void FillPath(const std::vector<PathOp>& path, const Rgba& colour) = 0;
};
