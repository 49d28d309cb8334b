#include "output/krOutputKind.h"

wxString PageFilePath(const wxString& path, int page)
{
    if (page <= 1)
        return path;
    const wxString suffix = wxString::Format("-%d", page);
    const size_t slash = path.find_last_of("/");
    const size_t nameStart = slash == wxString::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A leading dot names a hidden file; it is not an extension.
    if (dot == wxString::npos || dot <= nameStart)
        return path + suffix;
    return path.Left(dot) + suffix + path.Mid(dot);
}

namespace {
// One row per kind: the extension that asks for it and the one a file of it is given.
struct KindRow {
    krOutputKind kind;
    const char* extension;  // lower case, without the dot
};
constexpr KindRow kKinds[] = {
    {krOutputKind::kText, "txt"},
    {krOutputKind::kPdf, "pdf"},
    {krOutputKind::kXlsx, "xlsx"},
    {krOutputKind::kCsv, "csv"},
};
}  // namespace

krOutputKind OutputKindOf(const wxString& path)
{
    const wxString name = path.AfterLast('/');
    // A name without any "." has no extension (AfterLast would give the whole name).
    if (!name.Contains("."))
        return krOutputKind::kJpeg;
    const wxString extension = name.AfterLast('.').Lower();
    for (const KindRow& row : kKinds)
        if (extension == row.extension)
            return row.kind;
    return krOutputKind::kJpeg;
}

krOutputKind OutputKindOf(const wxString& path, bool textOnly)
{
    return textOnly ? krOutputKind::kText : OutputKindOf(path);
}

wxString ExtensionOf(krOutputKind kind)
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind)
            return wxString(".") + row.extension;
    return wxString();
}

bool IsTextOutputPath(const wxString& path) { return OutputKindOf(path) == krOutputKind::kText; }

bool IsPdfOutputPath(const wxString& path) { return OutputKindOf(path) == krOutputKind::kPdf; }
