// Composition of one report page: the white page, the background picture and every query in
// its box, drawn by the query's layout.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "engine/layoutMath.h"
#include "engine/progress.h"
#include "tools/kcPicture.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <ostream>

using layout::ToPx;

krRunner::krRunner(wxWindow* parent, kcDatabase* db, unsigned /*reportId*/)
    : m_db(db), m_parent(parent)
{
}

krRunner::~krRunner() { ClearParameters(); }

void krRunner::Dump(std::ostream& out) const { out << "Dump : krRunner\n"; }

void krRunner::ComposePage(unsigned reportId, wxDC& dc, const wxRect& rectPx, int page)
{
    dc.SetMapMode(wxMM_TEXT);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetDeviceOrigin(0, 0);
    dc.SetUserScale(1.0, 1.0);
    if (rectPx.width > 0 && rectPx.height > 0)
        dc.DrawRectangle(rectPx);
    dc.SetBrush(wxNullBrush);
    dc.SetPen(wxNullPen);

    m_composing.push_back(reportId);
    if (!m_db->GetString(tables::kReportLayouts, "if(useImage,1,NULL)", reportId).empty())
        DrawBackground(reportId, dc, rectPx);

    const double widthIn = m_db->GetDouble(tables::kReportLayouts, "width", reportId);
    const double heightIn = m_db->GetDouble(tables::kReportLayouts, "height", reportId);
    const double leftIn = m_db->GetDouble(tables::kReportLayouts, "mLeft", reportId);
    const double topIn = m_db->GetDouble(tables::kReportLayouts, "mTop", reportId);
    // A page without a usable size has no room for queries; dividing by it would hand
    // infinities to the toolkit.
    if (!(widthIn > 0) || !(heightIn > 0) || !std::isfinite(widthIn) ||
        !std::isfinite(heightIn) || rectPx.width <= 0 || rectPx.height <= 0) {
        m_composing.pop_back();
        return;
    }
    const double sx = rectPx.width / widthIn;
    const double sy = rectPx.height / heightIn;

    SetParameter("PAGE", wxString::Format("%d", page));

    long count = 0;
    m_db->QueryValue(wxString::Format("select count(id) from %s where \t\treportId=%u",
                                      tables::kReportQueries, reportId))
        .ToLong(&count);
    kcResult queries = m_db->RunQuery(
        wxString::Format("select id from %s where \t\treportId=%u order by runOrder desc",
                         tables::kReportQueries, reportId));
    if (!queries) {
        m_composing.pop_back();
        return;
    }

    krProgress progress(m_parent, "Gathering Data", "Starting",
                        static_cast<int>(std::clamp(count, 0L, 1000000L)) + 1);
    int n = 0;
    while (!m_cancelled && queries.Next()) {
        unsigned long id = 0;
        if (!queries.Field(0).ToULong(&id) || id == 0)
            continue;
        ++n;
        const wxString name = m_db->GetString(tables::kReportQueries, "name", id);
        if (!progress.Update(n, wxString::Format("Gathering Data '%s'", name)))
            m_cancelled = true;

        const double x = m_db->GetDouble(tables::kReportQueryLayouts, "x", id);
        const double y = m_db->GetDouble(tables::kReportQueryLayouts, "y", id);
        const double w = m_db->GetDouble(tables::kReportQueryLayouts, "width", id);
        const double h = m_db->GetDouble(tables::kReportQueryLayouts, "height", id);
        const wxRect box(ToPx((x + leftIn) * sx + rectPx.x), ToPx((y + topIn) * sy + rectPx.y),
                         ToPx(std::floor(w * sx)), ToPx(std::floor(h * sy)));
        if (box.width > 0 && box.height > 0 && !(box.x < 0 && box.x + box.width < 0) &&
            !(box.y < 0 && box.y + box.height < 0) && box.x < rectPx.x + rectPx.width &&
            box.y < rectPx.y + rectPx.height && !m_cancelled)
            DrawQuery(static_cast<unsigned>(id), dc, box, page);
    }
    queries.Free();
    if (!progress.Update(n + 1, "Closing"))
        m_cancelled = true;
    m_composing.pop_back();
}

void krRunner::DrawBackground(unsigned reportId, wxDC& dc, const wxRect& rectPx)
{
    kcPicture picture(m_db, tables::kReportPictures, reportId);
    picture.Load();
    if (!picture.IsOk())
        return;
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    if (!m_db->GetString(tables::kReportLayouts, "imageScale", reportId).empty()) {
        DrawImagePart(picture, dc, wxRect(0, 0, w, h), rectPx);
        return;
    }
    const int x = rectPx.x + (rectPx.width - w) / 2;
    const int y = rectPx.y + (rectPx.height - h) / 2;
    DrawImagePart(picture, dc, wxRect(0, 0, w, h), wxRect(x, y, w, h));
}

void krRunner::DrawQuery(unsigned queryId, wxDC& dc, const wxRect& boxPx, int page)
{
    const wxString typeText = m_db->GetString(tables::kReportQueryLayouts, "type", queryId);
    if (typeText.empty())
        return;
    long display = 0;
    m_db->GetString(tables::kReportQueryLayouts, "DisplayPage", queryId).ToLong(&display);
    if (display == 1 && page != 1)
        return;
    if (display == 2 && page == 1)
        return;
    long type = -1;
    if (!typeText.ToLong(&type))
        return;

    wxBusyCursor busy;
    switch (type) {
    case 0:
        DrawTextQuery(queryId, dc, boxPx, page);
        break;
    case 1:
        DrawStrings(queryId, dc, boxPx, page);
        break;
    case 2:
        DrawImages(queryId, dc, boxPx, page);
        break;
    case 3:
        DrawSubReports(queryId, dc, boxPx, page);
        break;
    default:
        break;
    }
}

void krRunner::DrawImagePart(const wxImage& image, wxDC& dc, const wxRect& sourcePx,
                             const wxRect& destPx)
{
    if (!image.IsOk() || sourcePx.width <= 0 || sourcePx.height <= 0 || destPx.width <= 0 ||
        destPx.height <= 0)
        return;
    // Only the part of the source that lies inside the image can be cut out.
    const wxRect source = sourcePx.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    if (source.IsEmpty())
        return;
    dc.SetDeviceOrigin(destPx.x, destPx.y);
    dc.SetUserScale(static_cast<double>(destPx.width) / sourcePx.width,
                    static_cast<double>(destPx.height) / sourcePx.height);
    for (const wxRect& tile : layout::ImageTiles(source.width, source.height)) {
        const wxRect cut(tile.x + source.x, tile.y + source.y, tile.width, tile.height);
        const wxBitmap bitmap(image.GetSubImage(cut));
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, tile.x + source.x - sourcePx.x, tile.y + source.y - sourcePx.y,
                          false);
    }
}

wxString krRunner::GetPagedQueryText(unsigned queryId, long recordsPerPage, int page)
{
    wxString text;
    GetQueryText(queryId, text);
    return text + layout::PageLimitClause(recordsPerPage, page);
}

wxString krRunner::RecordText(const kcResult& result)
{
    wxString text;
    const unsigned columns = result.FieldCount();
    for (unsigned i = 0; i < columns; ++i)
        text += result.Field(i);
    return text;
}
