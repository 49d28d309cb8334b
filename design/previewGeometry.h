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

// Placing a query's box with the mouse and the arrow keys.
namespace preview {

// Values placed with the mouse or the keys land on this grid.
constexpr double kSnapIn = 0.05;
// A box is never made smaller than this in either direction.
constexpr double kMinimumSizeIn = kSnapIn;

// What a point on a box takes hold of: the whole box, an edge or a corner.
enum class Grip {
    kNone,
    kMove,
    kLeft,
    kRight,
    kTop,
    kBottom,
    kTopLeft,
    kTopRight,
    kBottomLeft,
    kBottomRight
};

// The grip under `pointPx` on `boxPx`: corners and edges within `gripPx` of the outline
// (inside or out; the drawn corner squares are 5 pixels), the rest of the box moves it. A
// small box keeps a middle to move by.
Grip HitGrip(const wxRect& boxPx, const wxPoint& pointPx, int gripPx = 4);

// The cursor that says what a grip does.
wxStockCursor GripCursor(Grip grip);

// A query's box in inches, x and y from the margin corner as stored.
struct BoxIn {
    double xIn = 0, yIn = 0, widthIn = 0, heightIn = 0;
    bool operator==(const BoxIn& o) const
    {
        return xIn == o.xIn && yIn == o.yIn && widthIn == o.widthIn && heightIn == o.heightIn;
    }
    bool operator!=(const BoxIn& o) const { return !(*this == o); }
};

// The page a box must stay on, in the box's own terms.
struct PageIn {
    double widthIn = 0, heightIn = 0;
    Margins margins;
};

// `valueIn` on the grid of `stepIn`.
double SnapIn(double valueIn, double stepIn = kSnapIn);

// The box after its grip was pulled by (dxIn, dyIn): each value it changes snapped to the
// grid (unless `snap` is false), no smaller than kMinimumSizeIn and inside the page.
BoxIn PullBox(const BoxIn& start, Grip grip, double dxIn, double dyIn, const PageIn& page,
              bool snap);

// An inch value as it is stored and as the server reads it back: at most two decimals on
// the grid, three off it, no trailing zeros ("1.5", "2", "-0.25").
wxString FormatInches(double valueIn, bool snapped = true);

}  // namespace preview
