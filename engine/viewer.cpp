// The screen output: one composed page, shown by the host (the windowed one shows it in the
// modal "Report Viewer").

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunHost.h"
#include "engine/layoutMath.h"
#include "engine/viewerZoom.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <cmath>

namespace {
// The X server refuses pixmaps wider or higher than this, and a page bigger than this many
// pixels would take gigabytes; such a page is refused with a message instead.
constexpr int kMaxViewSidePx = 32000;
constexpr double kMaxViewPixels = 64e6;
}  // namespace

namespace viewer {
bool PageFitsBitmap(int widthPx, int heightPx)
{
    return widthPx <= kMaxViewSidePx && heightPx <= kMaxViewSidePx &&
           static_cast<double>(widthPx) * heightPx <= kMaxViewPixels;
}
}  // namespace viewer

bool krRunner::View(unsigned reportId, int page)
{
    m_morePages = false;
    if (!Host().OffersScreen(*m_db, reportId))
        return true;
    if (!AskParameters(reportId))
        return false;
    const int w = layout::ToPx(m_db->GetDouble(tables::kReportLayouts, "width", reportId) *
                               m_screenPPI);
    const int h = layout::ToPx(m_db->GetDouble(tables::kReportLayouts, "height", reportId) *
                               m_screenPPI);

    // The person may go back to earlier pages and forth again up to `page`; from there the
    // caller's page loop goes on, so the more-pages flag must be that of `page` on return.
    krPageView view;
    view.page = page;
    view.naturalPx = wxSize(w, h);
    // A zoom composes the page again at its own size: text and lines stay sharp.
    view.compose = [this, reportId, &view](const wxSize& sizePx) {
        wxBitmap bitmap;
        if (sizePx.x > 0 && sizePx.y > 0 && viewer::PageFitsBitmap(sizePx.x, sizePx.y))
            bitmap.Create(sizePx.x, sizePx.y);
        if (bitmap.IsOk()) {
            m_morePages = false;
            wxMemoryDC dc(bitmap);
            ComposePage(reportId, dc, wxRect(sizePx), view.page);
            dc.SelectObject(wxNullBitmap);
        }
        return bitmap;
    };
    for (;;) {
        m_morePages = false;
        wxBitmap bitmap;
        if (w > 0 && h > 0) {
            wxSize shownPx = view.naturalPx;
            if (viewer::PageFitsBitmap(w, h)) {
                shownPx = Host().ScreenPageSize(m_parent, view.naturalPx);
                if (!viewer::PageFitsBitmap(shownPx.x, shownPx.y) || shownPx.x <= 0 ||
                    shownPx.y <= 0)
                    shownPx = view.naturalPx;
                bitmap.Create(shownPx.x, shownPx.y);
            }
            if (!bitmap.IsOk()) {
                Host().ShowError(
                    m_parent,
                    wxString::Format("The page is too large to show: %d x %d pixels.", w, h),
                    "Report Viewer");
                return true;
            }
            wxMemoryDC dc(bitmap);
            ComposePage(reportId, dc, wxRect(shownPx), view.page);
            dc.SelectObject(wxNullBitmap);
        }
        // A run that ended has said why; its page would only show what is missing.
        if (m_failed)
            return false;
        if (!m_morePages)
            view.lastPage = view.page;

        const krPageStep step = Host().ShowReportPage(m_parent, bitmap, view);
        // A page composed again for a zoom may have ended the run; it has said why.
        if (m_failed)
            return false;
        switch (step) {
        case krPageStep::kClose:
            m_morePages = false;
            return true;
        case krPageStep::kPrevious:
            if (view.page > 1)
                --view.page;
            break;
        case krPageStep::kNext:
            if (view.page >= page)
                return true;
            ++view.page;
            break;
        }
    }
}
