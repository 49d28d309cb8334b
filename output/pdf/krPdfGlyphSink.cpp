/*
 * Passes shaped text straight to the PDF writer it refers to: AddFont returns the writer's own
 * font number, which later runs carry into ShowGlyphs.
 */
#include "output/pdf/krPdfGlyphSink.h"

int krPdfGlyphSink::AddFont(hb_face_t* face) { return m_writer.AddFont(face); }

void krPdfGlyphSink::ShowGlyphs(const Run& run)
{
    m_writer.ShowGlyphs(run.font, run.fontMatrix, run.colour, run.glyphs, run.count, run.utf8,
                        run.bytes, run.clusters, run.clusterCount, run.backward, run.invisible,
                        run.slackPx);
}

void krPdfGlyphSink::FillPath(const std::vector<PathOp>& path, const Rgba& colour)
{
    m_writer.FillPath(path, colour);
}
