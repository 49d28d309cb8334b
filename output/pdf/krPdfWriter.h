#pragma once
// A PDF file written directly, page by page: filled rectangles, clip rectangles, pictures,
// filled and stroked paths and text as the glyphs of embedded font subsets. Coordinates are device
// pixels of 96 per inch from a page's top-left corner, y growing downwards, as the report's
// pages are composed.
#include "output/shaping/krGlyphSink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class krPdfWriter {
public:
    // Receives the file's bytes in order; false stops the writer (later calls do nothing, Finish fails).
    using Sink = std::function<bool(const void* data, size_t bytes)>;
    // Colours (0..1 each; a < 1 uses an ExtGState /ca), glyphs, clusters and path steps are
    // those of the shaping's sink, so shaped text reaches the page without a copy.
    using Rgba = krGlyphSink::Rgba;
    using Glyph = krGlyphSink::Glyph;
    using Cluster = krGlyphSink::Cluster;
    using PathOp = krGlyphSink::PathOp;
    // A line along a path: its width, its ends (0 butt, 1 round, 2 square, as PDF's J), its
    // corners (0 miter, 1 round, 2 bevel, as PDF's j) and its dashes (on, off, ...; none for
    // a solid line), all in device pixels.
    struct Stroke {
        double widthPx = 1;
        int cap = 0, join = 0;
        std::vector<double> dashesPx;
    };

    // zlib's level for every stream. Deflating is the largest single cost of a page of
    // text: level 3 takes a third of the default level's time for files about a seventh
    // larger (measured on 162 pages of records).
    static constexpr int kDeflateLevel = 3;

    explicit krPdfWriter(Sink sink, const std::string& creator = "VEXA SQL Reports");
    ~krPdfWriter();
    krPdfWriter(const krPdfWriter&) = delete;
    krPdfWriter& operator=(const krPdfWriter&) = delete;

    // A font for ShowGlyphs. The face (made from a font file's blob, as Pango's and
    // hb_face_create give it; possibly one face of a collection) is referenced, and subset at
    // Finish to the glyphs shown, keeping glyph ids (HB_SUBSET_FLAGS_RETAIN_GIDS, so the ids
    // in the page contents stay valid: Identity-H, CIDToGIDMap /Identity). The same face gives
    // the same id. -1 when the face cannot be embedded: no 'glyf' nor 'CFF ' table (a Type 1
    // or bitmap font), a colour font (COLR, CBDT, sbix, SVG), or hb-subset refuses it.
    int AddFont(hb_face_t* face);
    // Advance of a glyph in em units (hmtx / upem), for callers that place glyphs.
    double AdvanceEm(int font, uint32_t glyph) const;

    void BeginPage(double widthPt, double heightPt);
    void EndPage();

    void FillRect(double xPx, double yPx, double widthPx, double heightPx, Rgba colour);
    // Clips what follows to the rectangle (intersected with any clip already pushed) until PopClip.
    void PushClipRect(double xPx, double yPx, double widthPx, double heightPx);
    void PopClip();
    // rgb: width*height*3 bytes, rows top down; alpha: width*height bytes or nullptr (an SMask when
    // given and not all 255). Drawn stretched into the device rectangle. Identical pictures
    // (same size and bytes) drawn again reuse one image object in the file.
    void DrawImage(const unsigned char* rgb, const unsigned char* alpha, int width, int height,
                   double xPx, double yPx, double widthPx, double heightPx, bool interpolate);
    void FillPath(const std::vector<PathOp>& path, Rgba colour, bool evenOdd = false);
    void StrokePath(const std::vector<PathOp>& path, Rgba colour, const Stroke& stroke);

    // One run of glyphs of one font. fontMatrix {xx, yx, xy, yy} maps the em square (cairo's font
    // space: 1 unit = 1 em, y down) to device pixels, so {12, 0, 0, 12} is 12 px text.
    // utf8 and clusters (logical order; `backward` when the glyphs run right to left, as cairo's
    // CAIRO_TEXT_CLUSTER_FLAG_BACKWARD) say which characters the glyphs stand for: a cluster of one
    // glyph whose text is the first the glyph stood for in this font goes into the font's ToUnicode
    // map; any other cluster (ligatures, several glyphs, a glyph seen with another text) gets a
    // marked-content span with /ActualText, so pdftotext reads the right text. utf8 may be empty
    // (clusters then empty too): the glyphs then map by the font's own character map (lowest code point).
    // Each size of a font (the matrix's length along the baseline) is a font dictionary of its
    // own whose widths are the advances its glyphs were first placed at (the way to the glyph
    // after them), so that text placed at the toolkit's advances, which are not the font's
    // widths, needs no move between glyphs; past a number of sizes, the font's own widths.
    // A glyph that lies within slackPx (along x; same y) of where the previous glyph's
    // advance puts the pen is written without a position adjustment and so lands there;
    // otherwise it gets a TJ adjustment (or a new Tm for a y change) to its exact place.
    // `invisible` writes it with text render mode 3 (text a reader finds, nothing painted).
    void ShowGlyphs(int font, const double fontMatrix[4], Rgba colour, const Glyph* glyphs,
                    size_t count, const char* utf8, size_t bytes, const Cluster* clusters,
                    size_t clusterCount, bool backward = false, bool invisible = false,
                    double slackPx = 0);

    // Writes fonts, page tree, info (/Creator and /Producer = creator), xref and trailer.
    // False with a reason when the sink failed or a font could not be subset.
    bool Finish(std::string* error = nullptr);
    bool Failed() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
