#pragma once
// The zoom of the screen viewer: the steps from 50 % to 400 %, the page fitted to the window
// or to its width, how a zoom is kept in the settings, and where the view scrolls to when
// the zoom changes. No window here: the viewer asks, composes the page at the size given and
// shows it.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

namespace viewer {

enum class ZoomMode { kFixed, kFitPage, kFitWidth };

struct Zoom {
    ZoomMode mode = ZoomMode::kFixed;
    double factor = 1.0;  // for kFixed: 1 is the page at the screen's resolution (100 %)
    bool operator==(const Zoom& o) const
    {
        return mode == o.mode && (mode != ZoomMode::kFixed || factor == o.factor);
    }
};

// The fixed zooms, in percent, smallest first: 50 to 400.
const std::vector<int>& ZoomStepsPercent();

// The step after `factor` upwards (or downwards); the last step stays.
double NextZoom(double factor, bool in);

// The zoom that shows all of a page of `pagePx` (at 100 %) in a view of `viewPx`.
double FitPageZoom(const wxSize& pagePx, const wxSize& viewPx);
// The zoom that fills the view's width; when the page is then taller than the view, a
// vertical scroll bar of `scrollBarPx` takes its share of the width.
double FitWidthZoom(const wxSize& pagePx, const wxSize& viewPx, int scrollBarPx);

// The factor `zoom` stands for in that view, between a tenth and 400 % and no larger than a
// picture of the page can be made.
double ZoomFactor(const Zoom& zoom, const wxSize& pagePx, const wxSize& viewPx, int scrollBarPx);
// The page of `pagePx` at `factor`, each side at least a pixel.
wxSize ZoomedSize(const wxSize& pagePx, double factor);

// As kept in the settings: "fit-page", "fit-width" or the percent ("150"). A text that is
// none of these (or a percent off the 50 to 400 range) is 100 %.
wxString ZoomText(const Zoom& zoom);
Zoom ParseZoom(const wxString& text);

// The view's new scroll position when the zoom goes from `from` to `to`, so that the point of
// the page at `anchorPx` (in the view's window) stays under it.
wxPoint ScrollAfterZoom(const wxPoint& viewStartPx, const wxPoint& anchorPx, double from,
                        double to);

// Whether a picture of that size can be made for the screen.
bool PageFitsBitmap(int widthPx, int heightPx);

}  // namespace viewer
