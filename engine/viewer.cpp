// The screen output: one composed page in the modal "Report Viewer".

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "engine/headless.h"
#include "engine/layoutMath.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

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
    if (IsHeadless()) {
        wxLogWarning("Screen output of report \"%s\" skipped: a batch run has no screen",
                     m_db->GetString(tables::kReports, "name", reportId));
        return true;
    }
    if (!AskParameters(reportId))
        return false;
    const int w = layout::ToPx(m_db->GetDouble(tables::kReportLayouts, "width", reportId) *
                               m_screenPPI);
    const int h = layout::ToPx(m_db->GetDouble(tables::kReportLayouts, "height", reportId) *
                               m_screenPPI);

    wxBitmap bitmap;
    if (w > 0 && h > 0) {
        if (viewer::PageFitsBitmap(w, h))
            bitmap.Create(w, h);
        if (!bitmap.IsOk()) {
            wxMessageBox(wxString::Format("The page is too large to show: %d x %d pixels.", w, h),
                         "Report Viewer", wxOK | wxICON_ERROR, m_parent);
            return true;
        }
        wxMemoryDC dc(bitmap);
        ComposePage(reportId, dc, wxRect(0, 0, w, h), page);
        dc.SelectObject(wxNullBitmap);
    }
    // A run that ended has said why; its page would only show what is missing.
    if (m_failed)
        return false;

    wxDialog dialog(m_parent, wxID_ANY, "Report Viewer", wxDefaultPosition, wxDefaultSize,
                    wxCAPTION | wxSYSTEM_MENU);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* close = new wxButton(&dialog, wxID_OK, "&Close");
    sizer->Add(close, 0, wxALIGN_CENTER | wxALL, 5);
    auto* scroller = new wxScrolledWindow(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxHSCROLL | wxVSCROLL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(new wxStaticBitmap(scroller, wxID_ANY, bitmap.IsOk() ? bitmap : wxNullBitmap));
    scroller->SetSizer(inner);
    scroller->SetScrollbars(1, 1, bitmap.IsOk() ? w : 0, bitmap.IsOk() ? h : 0);
    sizer->Add(scroller, 1, wxEXPAND | wxALL, 5);
    dialog.SetSizerAndFit(sizer);
    if (m_parent)
        dialog.SetSize(m_parent->GetSize());
    dialog.Centre(wxBOTH);
    close->SetFocus();
    dialog.ShowModal();
    return true;
}
