/*
 * Works out how large the viewer shows a page: it turns a fixed or fitted zoom into a factor, the
 * factor into a pixel size, and back-computes the scroll position after a change. ZoomFactor ties
 * the parts together, choosing the fit, bounding it and trying sizes from ZoomedSize against
 * PageFitsBitmap. A factor of 1 is the page at its given pixel size. Nothing is kept between
 * calls.
 */
#include "engine/viewerZoom.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {
constexpr double kSmallestFit = 0.1;
constexpr double kLargest = 4.0;
const char* const kFitPageText = "fit-page";
const char* const kFitWidthText = "fit-width";
}  // namespace

const std::vector<int>& ZoomStepsPercent()
{
    // The ascending order matters: NextZoom takes the first match from either end, and ParseZoom
    // uses front and back as its range.
    static const std::vector<int> steps = {50,  67,  75,  90,  100, 110, 125,
                                           150, 175, 200, 250, 300, 400};
    return steps;
}

double NextZoom(double factor, bool in)
{
    const std::vector<int>& steps = ZoomStepsPercent();
    // Half a percent either way is the step itself: a fitted 99.8 % goes on to 110 %.
    const double percent = factor * 100;
    if (in) {
        for (int step : steps)
            if (step > percent + 0.5)
                return step / 100.0;
        return steps.back() / 100.0;
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < percent - 0.5)
            return *it / 100.0;
    return steps.front() / 100.0;
}

double FitPageZoom(const wxSize& pagePx, const wxSize& viewPx)
{
    if (pagePx.x <= 0 || pagePx.y <= 0 || viewPx.x <= 0 || viewPx.y <= 0)
        return 1.0;
    return std::min(static_cast<double>(viewPx.x) / pagePx.x,
                    static_cast<double>(viewPx.y) / pagePx.y);
}

double FitWidthZoom(const wxSize& pagePx, const wxSize& viewPx, int scrollBarPx)
{
    if (pagePx.x <= 0 || pagePx.y <= 0 || viewPx.x <= 0 || viewPx.y <= 0)
        return 1.0;
    // A page of 800 x 1000 in a view of 1000 x 700 with a 20 pixel bar: full width gives 1.25, so
    // the height of 1250 needs the bar, and the result is 980 / 800 = 1.225.
    const double full = static_cast<double>(viewPx.x) / pagePx.x;
    if (pagePx.y * full <= viewPx.y)
        return full;
    return std::max(1, viewPx.x - std::max(scrollBarPx, 0)) / static_cast<double>(pagePx.x);
}

double ZoomFactor(const Zoom& zoom, const wxSize& pagePx, const wxSize& viewPx, int scrollBarPx)
{
    double f = zoom.factor;
    if (zoom.mode == ZoomMode::kFitPage)
        f = FitPageZoom(pagePx, viewPx);
    else if (zoom.mode == ZoomMode::kFitWidth)
        f = FitWidthZoom(pagePx, viewPx, scrollBarPx);
    // This has to come before the clamp, which would let a NaN through.
    if (!std::isfinite(f))
        f = 1.0;
    f = std::clamp(f, kSmallestFit, kLargest);
    // A huge page at a large zoom would be more pixels than a picture may have.
    while (f > kSmallestFit) {
        const wxSize s = ZoomedSize(pagePx, f);
        if (PageFitsBitmap(s.x, s.y))
            break;
        // A page of 10000 x 10000 at 1.0 exceeds 64 million pixels, as it does at 0.9 and 0.81;
        // 0.729 fits.
        f *= 0.9;
    }
    return f;
}

wxSize ZoomedSize(const wxSize& pagePx, double factor)
{
    return wxSize(std::max(1, static_cast<int>(std::lround(pagePx.x * factor))),
                  std::max(1, static_cast<int>(std::lround(pagePx.y * factor))));
}

wxString ZoomText(const Zoom& zoom)
{
    switch (zoom.mode) {
    case ZoomMode::kFitPage:
        return kFitPageText;
    case ZoomMode::kFitWidth:
        return kFitWidthText;
    case ZoomMode::kFixed:
        break;
    }
    return wxString::Format("%d", static_cast<int>(std::lround(zoom.factor * 100)));
}

Zoom ParseZoom(const wxString& text)
{
    Zoom zoom;
    if (text == kFitPageText) {
        zoom.mode = ZoomMode::kFitPage;
    } else if (text == kFitWidthText) {
        zoom.mode = ZoomMode::kFitWidth;
    } else {
        long percent = 0;
        const std::vector<int>& steps = ZoomStepsPercent();
        // A percent between the steps is accepted too: "120" gives 1.2, while "40" leaves the
        // default of 1.0.
        if (text.ToLong(&percent) && percent >= steps.front() && percent <= steps.back())
            zoom.factor = percent / 100.0;
    }
    return zoom;
}

wxPoint ScrollAfterZoom(const wxPoint& viewStartPx, const wxPoint& anchorPx, double from,
                        double to)
{
    // Written as negations so that a NaN is caught as well as zero and negative factors.
    if (!(from > 0) || !(to > 0))
        return viewStartPx;
    const double k = to / from;
    const auto one = [k](int start, int anchor) {
        // With start 100, anchor 50 and a zoom doubled, the point at 150 moves to 300, so the view
        // starts at 250. Only the lower end is bounded here.
        return std::max(0, static_cast<int>(std::lround((start + anchor) * k - anchor)));
    };
    return wxPoint(one(viewStartPx.x, anchorPx.x), one(viewStartPx.y, anchorPx.y));
}

}  // namespace viewer
