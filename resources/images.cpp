/*
 * Renders compiled-in SVG pictures as bitmaps, and icons by way of those bitmaps. A name without a
 * picture gives an invalid object rather than an error.
 */
#include "resources/images.h"

#include "resources/embedded.h"

#include <wx/bmpbndl.h>

namespace {
const EmbeddedResource* FindPicture(const wxString& name)
{
    // The full name is tried first, so a picture whose own name ends in "mask" is still found.
    if (const EmbeddedResource* res = FindEmbeddedResource(name.utf8_str()))
        return res;
    if (name.Lower().EndsWith("mask")) {
        // "SaveMask" becomes "Save".
        const wxString base = name.Left(name.length() - 4);
        return FindEmbeddedResource(base.utf8_str());
    }
    return nullptr;
}
}  // namespace

wxBitmap GetBuiltinBitmap(const wxString& name, const wxSize& sizePx)
{
    const EmbeddedResource* res = FindPicture(name);
    if (!res)
        return wxBitmap();
    // The embedded bytes end with a zero, as the SVG parser wants.
    const wxBitmapBundle bundle =
        wxBitmapBundle::FromSVG(reinterpret_cast<const char*>(res->data), sizePx);
    return bundle.GetBitmap(sizePx);
}

wxIcon GetBuiltinIcon(const wxString& name, const wxSize& sizePx)
{
    wxIcon icon;
    const wxBitmap bitmap = GetBuiltinBitmap(name, sizePx);
    if (bitmap.IsOk())
        icon.CopyFromBitmap(bitmap);
    return icon;
}
