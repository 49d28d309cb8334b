#pragma once
// The arithmetic of the layout preview: how a page in inches fits a bitmap in pixels, and
// where the margin box and a query's box land. No window and no database here.

#include <wx/gdicmn.h>
#include <wx/string.h>

namespace preview {

// The number a stored size text holds, when the whole text is one (C locale).
bool ParseWholeNumber(const wxString& text, double* value);

struct PageGeometry {
    double pixelsPerInch = 0;
    wxRect pagePx;  // the page outline
};

// The page of pageWidthIn x pageHeightIn inches scaled to fit a bitmap of bitmapPx,
// limited by whichever dimension is tighter, and centred.
PageGeometry FitPage(const wxSize& bitmapPx, double pageWidthIn, double pageHeightIn);

struct Margins {
    double leftIn = 0, rightIn = 0, topIn = 0, bottomIn = 0;
};

// The box inside the margins; width or height 0 or less when the margins overlap.
wxRect MarginBox(const PageGeometry& page, double pageWidthIn, double pageHeightIn,
                 const Margins& margins);

// A query's box, x/y measured from the margin corner.
wxRect QueryBox(const PageGeometry& page, const Margins& margins, double xIn, double yIn,
                double widthIn, double heightIn);

}  // namespace preview
