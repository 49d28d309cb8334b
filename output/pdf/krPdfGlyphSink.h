#pragma once
// Shaped text onto a page of our PDF writer: glyph runs as text in embedded fonts, outlines
// as filled paths.

#include "output/pdf/krPdfWriter.h"
#include "output/shaping/krGlyphSink.h"

#include <vector>

class krPdfGlyphSink : public krGlyphSink {
public:
    explicit krPdfGlyphSink(krPdfWriter& writer) : m_writer(writer) {}

    int AddFont(hb_face_t* face) override;
    void ShowGlyphs(const Run& run) override;
    void FillPath(const std::vector<PathOp>& path, const Rgba& colour) override;

private:
    krPdfWriter& m_writer;
};
