// The table of output kinds: one row per kind, its sink defined in a file of its own.

#include "engine/krOutputSink.h"

// textSave.cpp, jpegSave.cpp, pdfSave.cpp, saveTable.cpp.
const krOutputSink& TextSink();
const krOutputSink& JpegSink();
const krOutputSink& PdfSink();
const krOutputSink& XlsxSink();
const krOutputSink& CsvSink();

namespace {
struct SinkRow {
    krOutputKind kind;
    const krOutputSink& (*sink)();
};
constexpr SinkRow kSinks[] = {
    {krOutputKind::kText, TextSink}, {krOutputKind::kPdf, PdfSink},
    {krOutputKind::kJpeg, JpegSink}, {krOutputKind::kXlsx, XlsxSink},
    {krOutputKind::kCsv, CsvSink},
};
}  // namespace

const krOutputSink& OutputSinkOf(krOutputKind kind)
{
    for (const SinkRow& row : kSinks)
        if (row.kind == kind)
            return row.sink();
    // Every kind has its row; a path of no known kind is a picture.
    return JpegSink();
}
