/*
 * Converts between page inches and preview pixels and works out how a dragged box changes. FitPage
 * yields the scale and page outline that MarginBox and QueryBox use to place their pixel boxes.
 * HitGrip names the part of such a box under the mouse, PullBox applies the movement in inches,
 * and FormatInches turns the result into text. The functions keep no state, so the caller holds
 * the box and the page between calls.
 */
#include "design/previewGeometry.h"

#include <algorithm>
#include <cmath>

namespace preview {

// Fractions are accepted despite the name: "8.5" gives 8.5, while "8.5 in" is refused for its
// trailing text. Use `value` only after a true result.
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
    // The result then has scale 0 and an empty outline, so boxes computed from it are empty too
    // and HitGrip finds nothing on them.
    if (pageWidthIn <= 0 || pageHeightIn <= 0 || W <= 0 || H <= 0)
        return g;
    // The side with more inches per pixel sets the scale, less 20 pixels in height or 40 in width
    // for a border. A 10 x 12 inch page on 600 x 620 pixels is limited by its height: 600 / 12
    // gives 50 pixels per inch, and the 500 x 600 outline starts at (50, 10).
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
    // A negative x or y is valid and places the box in the margin: at 50 pixels per inch, a 1 inch
    // margin and x of -0.5 give 25 pixels from the page's edge.
    return wxRect(static_cast<int>((m.leftIn + xIn) * s + page.pagePx.x),
                  static_cast<int>((m.topIn + yIn) * s + page.pagePx.y),
                  static_cast<int>(widthIn * s), static_cast<int>(heightIn * s));
}

}  // namespace preview

namespace preview {

Grip HitGrip(const wxRect& b, const wxPoint& p, int gripPx)
{
    if (b.width <= 0 || b.height <= 0)
        return Grip::kNone;
    // An outline is hard to hit exactly: a pixel or two outside still takes it.
    const int outsidePx = 2;
    if (p.x < b.x - outsidePx || p.x > b.GetRight() + outsidePx || p.y < b.y - outsidePx ||
        p.y > b.GetBottom() + outsidePx)
        return Grip::kNone;
    // A third of a small box at most for each edge, so that its middle still moves it.
    const int gx = std::max(0, std::min(gripPx, (b.width - 1) / 3));
    const int gy = std::max(0, std::min(gripPx, (b.height - 1) / 3));
    // Left and top are tested first and win where the zones meet, as on a box one pixel wide, so
    // opposite edges are never both held.
    const bool left = p.x <= b.x + gx;
    const bool right = !left && p.x >= b.GetRight() - gx;
    const bool top = p.y <= b.y + gy;
    const bool bottom = !top && p.y >= b.GetBottom() - gy;
    if (top)
        return left ? Grip::kTopLeft : right ? Grip::kTopRight : Grip::kTop;
    if (bottom)
        return left ? Grip::kBottomLeft : right ? Grip::kBottomRight : Grip::kBottom;
    return left ? Grip::kLeft : right ? Grip::kRight : Grip::kMove;
}

wxStockCursor GripCursor(Grip grip)
{
    switch (grip) {
    case Grip::kMove:
        return wxCURSOR_SIZING;
    case Grip::kLeft:
    case Grip::kRight:
        return wxCURSOR_SIZEWE;
    case Grip::kTop:
    case Grip::kBottom:
        return wxCURSOR_SIZENS;
    case Grip::kTopLeft:
    case Grip::kBottomRight:
        return wxCURSOR_SIZENWSE;
    case Grip::kTopRight:
    case Grip::kBottomLeft:
        return wxCURSOR_SIZENESW;
    case Grip::kNone:
        break;
    }
    return wxCURSOR_ARROW;
}

double SnapIn(double valueIn, double stepIn)
{
    // Written as a negation so that a NaN step is caught along with zero and negative ones; the
    // value then comes back unsnapped.
    if (!(stepIn > 0) || !std::isfinite(valueIn))
        return valueIn;
    // On the 0.05 grid, 0.12 is 2.4 steps and becomes 0.10, while 0.13 is 2.6 steps and becomes
    // 0.15.
    return std::round(valueIn / stepIn) * stepIn;
}

namespace {

// What a grip does along one axis. A corner becomes one pull for x and one for y, so PullAxis
// needs no knowledge of corners.
enum class Pull { kNone, kMove, kLowEdge, kHighEdge };

// One direction of a box: its start and size, pulled by d, between the page's lo and hi.
void PullAxis(double& pos, double& size, Pull how, double d, double lo, double hi, bool snap)
{
    const auto grid = [snap](double v) { return snap ? SnapIn(v) : v; };
    switch (how) {
    case Pull::kNone:
        return;
    case Pull::kMove: {
        // A box wider than the page keeps to its start edge.
        const double last = std::max(lo, hi - size);
        // The page limits come after the snap and win over it: with a left margin of 0.33, a box
        // pushed to the page's edge stops at -0.33, off the grid.
        pos = std::min(std::max(grid(pos + d), lo), last);
        return;
    }
    case Pull::kLowEdge: {
        const double end = pos + size;
        // The far end stays put, and the start stops one minimum size before it. A box from 1 to 3
        // pulled by 2.98 would start at 4, so it is held at 2.95 with size 0.05.
        const double first = std::min(std::max(grid(pos + d), lo), end - kMinimumSizeIn);
        pos = first;
        size = end - first;
        return;
    }
    case Pull::kHighEdge: {
        // Here the size is snapped, not the end, so a box starting off the grid also ends off it.
        // The minimum wins over the page edge when less room than that is left.
        const double most = std::max(hi - pos, kMinimumSizeIn);
        size = std::min(std::max(grid(size + d), kMinimumSizeIn), most);
        return;
    }
    }
}

Pull Horizontal(Grip g)
{
    switch (g) {
    case Grip::kMove:
        return Pull::kMove;
    case Grip::kLeft:
    case Grip::kTopLeft:
    case Grip::kBottomLeft:
        return Pull::kLowEdge;
    case Grip::kRight:
    case Grip::kTopRight:
    case Grip::kBottomRight:
        return Pull::kHighEdge;
    default:
        return Pull::kNone;
    }
}

Pull Vertical(Grip g)
{
    switch (g) {
    case Grip::kMove:
        return Pull::kMove;
    case Grip::kTop:
    case Grip::kTopLeft:
    case Grip::kTopRight:
        return Pull::kLowEdge;
    case Grip::kBottom:
    case Grip::kBottomLeft:
    case Grip::kBottomRight:
        return Pull::kHighEdge;
    default:
        return Pull::kNone;
    }
}

}  // namespace

BoxIn PullBox(const BoxIn& start, Grip grip, double dxIn, double dyIn, const PageIn& page,
              bool snap)
{
    // The movement is applied to `start`, so it must be the whole distance from there. Fed in
    // steps of 0.01 inch, a box on the grid would snap back each time.
    BoxIn b = start;
    const Margins& m = page.margins;
    // Positions count from the margin corner, so the page's edge lies at minus the margin: 8.5
    // inches with a left margin of 1 allow -1 to 7.5.
    PullAxis(b.xIn, b.widthIn, Horizontal(grip), dxIn, -m.leftIn, page.widthIn - m.leftIn, snap);
    PullAxis(b.yIn, b.heightIn, Vertical(grip), dyIn, -m.topIn, page.heightIn - m.topIn, snap);
    return b;
}

wxString FormatInches(double valueIn, bool snapped)
{
    const int decimals = snapped ? 2 : 3;
    const double unit = std::pow(10.0, -decimals);
    double rounded = std::round(valueIn / unit) * unit;
    if (std::fabs(rounded) < unit / 2)
        rounded = 0;  // never "-0"
    wxString text = wxString::FromCDouble(rounded, decimals);
    // Only zeros after the point may go: "1.50" becomes "1.5", and "10.00" stops at "10." before
    // losing the point, so the zero of 10 stays.
    if (text.Contains(".")) {
        while (text.EndsWith("0"))
            text.RemoveLast();
        if (text.EndsWith("."))
            text.RemoveLast();
    }
    return text;
}

}  // namespace preview
