#include "design/previewGeometry.h"

namespace preview {

bool ParseWholeNumber(const wxString& text, double* value)
{
    if (text.empty())
        return false;
    return text.ToCDouble(value);
}

PageGeometry FitPage(const wxSize& bitmapPx, double pageWidthIn, double pageHeightIn)
{
    PageGeometry g;
    const double W = bitmapPx.x, H = bitmapPx.y;
    if (pageWidthIn <= 0 || pageHeightIn <= 0 || W <= 0 || H <= 0)
        return g;
    const double s = (pageHeightIn / H >= pageWidthIn / W) ? (H - 20) / pageHeightIn
                                                           : (W - 40) / pageWidthIn;
    g.pixelsPerInch = s;
    const int w = static_cast<int>(pageWidthIn * s);
    const int h = static_cast<int>(pageHeightIn * s);
    g.pagePx = wxRect(static_cast<int>((W - pageWidthIn * s) / 2),
                      static_cast<int>((H - pageHeightIn * s) / 2), w, h);
    return g;
}

wxRect MarginBox(const PageGeometry& page, double pageWidthIn, double pageHeightIn,
                 const Margins& m)
{
    const double s = page.pixelsPerInch;
    return wxRect(static_cast<int>(m.leftIn * s + page.pagePx.x),
                  static_cast<int>(m.topIn * s + page.pagePx.y),
                  static_cast<int>((pageWidthIn - m.rightIn - m.leftIn) * s),
                  static_cast<int>((pageHeightIn - m.bottomIn - m.topIn) * s));
}

wxRect QueryBox(const PageGeometry& page, const Margins& m, double xIn, double yIn,
                double widthIn, double heightIn)
{
    const double s = page.pixelsPerInch;
    return wxRect(static_cast<int>((m.leftIn + xIn) * s + page.pagePx.x),
                  static_cast<int>((m.topIn + yIn) * s + page.pagePx.y),
                  static_cast<int>(widthIn * s), static_cast<int>(heightIn * s));
}

}  // namespace preview
