// The table of output kinds: one row per kind, its sink defined in a file of its own.

#include "engine/krOutputSink.h"

// textSave.cpp, pdfSave.cpp, jpegSave.cpp, saveTable.cpp.
std::unique_ptr<krOutputSink> MakeTextSink(krRunner&, unsigned, const wxString&);
std::unique_ptr<krOutputSink> MakePdfSink(krRunner&, unsigned, const wxString&);
std::unique_ptr<krOutputSink> MakeJpegSink(krRunner&, unsigned, const wxString&);
std::unique_ptr<krOutputSink> MakeXlsxSink(krRunner&, unsigned, const wxString&);
std::unique_ptr<krOutputSink> MakeCsvSink(krRunner&, unsigned, const wxString&);

namespace {
constexpr krOutputKindRow kKinds[] = {
    {krOutputKind::kText, true, MakeTextSink},  {krOutputKind::kPdf, true, MakePdfSink},
    {krOutputKind::kJpeg, false, MakeJpegSink}, {krOutputKind::kXlsx, true, MakeXlsxSink},
    {krOutputKind::kCsv, true, MakeCsvSink},
};
}  // namespace

const krOutputKindRow& OutputKindRowOf(krOutputKind kind)
{
    for (const krOutputKindRow& row : kKinds)
        if (row.kind == kind)
            return row;
    // Every kind has its row; a path of no known kind is a picture.
    return kKinds[2];
}
