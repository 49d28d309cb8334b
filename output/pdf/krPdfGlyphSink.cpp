#include "output/pdf/krPdfGlyphSink.h"

namespace {

krPdfWriter::Rgba WriterColour(const krGlyphSink::Rgba& c) { return {c.r, c.g, c.b, c.a}; }

krPdfWriter::PathOp::Kind WriterKind(krGlyphSink::PathOp::Kind kind)
{
    switch (kind) {
    case krGlyphSink::PathOp::kMove:
        return krPdfWriter::PathOp::kMove;
    case krGlyphSink::PathOp::kLine:
        return krPdfWriter::PathOp::kLine;
    case krGlyphSink::PathOp::kCurve:
        return krPdfWriter::PathOp::kCurve;
    case krGlyphSink::PathOp::kClose:
        break;
    }
    return krPdfWriter::PathOp::kClose;
}

}  // namespace

int krPdfGlyphSink::AddFont(hb_face_t* face) { return m_writer.AddFont(face); }

void krPdfGlyphSink::ShowGlyphs(const Run& run)
{
    m_glyphs.resize(run.count);
    for (size_t i = 0; i < run.count; ++i)
        m_glyphs[i] = {run.glyphs[i].id, run.glyphs[i].xPx, run.glyphs[i].yPx};
    m_clusters.resize(run.clusterCount);
    for (size_t i = 0; i < run.clusterCount; ++i)
        m_clusters[i] = {run.clusters[i].bytes, run.clusters[i].glyphs};
    m_writer.ShowGlyphs(run.font, run.fontMatrix, WriterColour(run.colour), m_glyphs.data(),
                        m_glyphs.size(), run.utf8, run.bytes, m_clusters.data(),
                        m_clusters.size(), run.backward, run.invisible, run.slackPx);
}

void krPdfGlyphSink::FillPath(const std::vector<PathOp>& path, const Rgba& colour)
{
    std::vector<krPdfWriter::PathOp> ops(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        ops[i].kind = WriterKind(path[i].kind);
        for (int p = 0; p < 6; ++p)
            ops[i].pts[p] = path[i].pts[p];
    }
    m_writer.FillPath(ops, WriterColour(colour));
}
