// Composition of one report page: the white page, the background picture and every query in
// its box, drawn by the query's layout.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunHost.h"
#include "engine/layoutMath.h"
#include "engine/krCancelStatements.h"
#include "db/kcPicture.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>

using layout::ToPx;

krRunner::krRunner(wxWindow* parent, kcDatabase* db, unsigned /*reportId*/, krRunHost* host)
    : m_db(db), m_parent(parent), m_host(host)
{
}

krRunHost& krRunner::Host() const { return m_host ? *m_host : krRunHost::Get(); }

krRunner::~krRunner() { ClearParameters(); }

void krRunner::Dump(std::ostream& out) const { out << "Dump : krRunner\n"; }

void krRunner::EndRun(const wxString& message)
{
    if (m_failed)
        return;
    m_failed = true;
    wxLogError("%s", message);
}

bool krRunner::CheckConnection()
{
    if (!m_db->IsLost())
        return !m_failed;
    EndRun("Lost the connection to the database: " + m_db->LostReason());
    return false;
}

void krRunner::QueryFailed(const wxString& queryName, bool named)
{
    // A statement stopped by Cancel is no failure.
    if (!CheckConnection() || m_cancelled)
        return;
    m_queryFailed = true;
    if (named)
        wxLogMessage("Query Error - %s - %s", queryName, m_db->GetError());
    else
        wxLogMessage("%s", m_db->GetError());
}

void krRunner::TakeOutcome(const krRunner& nested)
{
    m_cancelled = m_cancelled || nested.m_cancelled;
    m_failed = m_failed || nested.m_failed;
    m_queryFailed = m_queryFailed || nested.m_queryFailed;
}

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

    const ComposingScope composing(m_composing, reportId);
    RunReport* report = ReadRunReport(reportId);
    if (!report)
        return;
    if (report->useImage)
        DrawBackground(reportId, *report, dc, rectPx);

    // A page without a usable size has no room for queries; dividing by it would hand
    // infinities to the toolkit.
    const double widthIn = report->widthIn, heightIn = report->heightIn;
    const double leftIn = report->leftIn, topIn = report->topIn;
    if (!(widthIn > 0) || !(heightIn > 0) || !std::isfinite(widthIn) ||
        !std::isfinite(heightIn) || rectPx.width <= 0 || rectPx.height <= 0)
        return;
    const double pxPerInchX = rectPx.width / widthIn;
    const double pxPerInchY = rectPx.height / heightIn;

    SetParameter("PAGE", wxString::Format("%d", page));

    // Every query's layout, name and text in one statement, on the run's first page.
    if (!report->queriesRead) {
        if (!ReadQueryLayouts(reportId, report->queries, report->queryRows)) {
            // Without its queries the page would pass for an empty one.
            if (CheckConnection())
                EndRun(wxString::Format("Cannot read the queries of report %u: %s", reportId,
                                        m_db->GetError()));
            return;
        }
        report->queriesRead = true;
    }
    const std::vector<krQueryLayout>& queries = report->queries;
    const long count = report->queryRows;

    const std::unique_ptr<kcProgress> progress =
        Host().MakeProgress(m_parent, _("Gathering Data"), _("Starting"),
                            static_cast<int>(std::clamp(count, 0L, 1000000L)) + 1);
    krCancelStatements cancelStatements(*m_db, *progress, m_cancelled);
    int step = 0;
    for (const krQueryLayout& query : queries) {
        if (m_cancelled || !CheckConnection())
            break;
        ++step;
        const wxString message = wxString::Format("Gathering Data '%s'", query.name);
        cancelStatements.SetStep(step, message);
        if (!progress->Update(step, message))
            m_cancelled = true;

        const wxRect box(ToPx((query.xIn + leftIn) * pxPerInchX + rectPx.x),
                         ToPx((query.yIn + topIn) * pxPerInchY + rectPx.y),
                         ToPx(std::floor(query.widthIn * pxPerInchX)),
                         ToPx(std::floor(query.heightIn * pxPerInchY)));
        if (box.width > 0 && box.height > 0 && !(box.x < 0 && box.x + box.width < 0) &&
            !(box.y < 0 && box.y + box.height < 0) && box.x < rectPx.x + rectPx.width &&
            box.y < rectPx.y + rectPx.height && !m_cancelled)
            DrawQuery(query, dc, box, page);
    }
    if (!progress->Update(step + 1, _("Closing")))
        m_cancelled = true;
    CheckConnection();
}

bool krRunner::PageSizeIn(unsigned reportId, double& widthIn, double& heightIn)
{
    const RunReport* report = ReadRunReport(reportId);
    if (!report)
        return false;
    widthIn = report->widthIn;
    heightIn = report->heightIn;
    return true;
}

krRunner::RunReport* krRunner::ReadRunReport(unsigned reportId)
{
    const auto known = m_runReports.find(reportId);
    if (known != m_runReports.end())
        return &known->second;
    // The page's values in one statement, once a run. A report without a layout row reads
    // as all empty.
    RunReport report;
    kcResult row = m_db->RunQuery(
        wxString::Format("select if(useImage,1,NULL),imageScale,width,height,mLeft,mTop "
                         "from %s where ID=%u",
                         tables::kReportLayouts, reportId));
    if (!row && m_db->HasError() && CheckConnection())
        EndRun(wxString::Format("Cannot read the page of report %u: %s", reportId,
                                m_db->GetError()));
    if (m_failed)
        return nullptr;
    if (row.Next()) {
        report.useImage = !row.Field(0).empty();
        report.scaleImage = !row.Field(1).empty();
        report.widthIn = row.Double(2);
        report.heightIn = row.Double(3);
        report.leftIn = row.Double(4);
        report.topIn = row.Double(5);
    }
    return &m_runReports.emplace(reportId, std::move(report)).first->second;
}

void krRunner::DrawBackground(unsigned reportId, RunReport& report, wxDC& dc,
                              const wxRect& rectPx)
{
    // Read and decoded on the first page, drawn from the decoded picture on every page.
    if (!report.backgroundRead) {
        kcPicture picture(m_db, tables::kReportPictures, reportId);
        picture.Load();
        if (picture.IsOk())
            report.background = picture;
        report.backgroundRead = true;
    }
    const wxImage& picture = report.background;
    if (!picture.IsOk())
        return;
    const wxRect picturePx(0, 0, picture.GetWidth(), picture.GetHeight());
    if (report.scaleImage) {
        DrawImagePart(picture, dc, picturePx, rectPx);
        return;
    }
    // At its own size, centred: a picture larger than the page overhangs it evenly.
    const int left = rectPx.x + (rectPx.width - picturePx.width) / 2;
    const int top = rectPx.y + (rectPx.height - picturePx.height) / 2;
    DrawImagePart(picture, dc, picturePx, wxRect(left, top, picturePx.width, picturePx.height));
}

void krRunner::DrawQuery(const krQueryLayout& query, wxDC& dc, const wxRect& boxPx, int page)
{
    using storedCodes::LayoutType;
    if (query.type == LayoutType::kNone || !storedCodes::ShowsOnPage(query.showOn, page))
        return;

    wxBusyCursor busy;
    switch (query.type) {
    case LayoutType::kText:
        DrawTextQuery(query, dc, boxPx, page);
        break;
    case LayoutType::kString:
        DrawStrings(query, dc, boxPx, page);
        break;
    case LayoutType::kImage:
        DrawImages(query, dc, boxPx, page);
        break;
    case LayoutType::kReport:
        DrawSubReports(query, dc, boxPx, page);
        break;
    case LayoutType::kNone:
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
    const unsigned columns = result.FieldCount();
    wxString text;
    if (columns == 1) {
        text = result.Field(0);
    } else {
        for (unsigned i = 0; i < columns; ++i)
            text += result.Field(i);
    }
    // A NUL is no character to draw, and the text drawing stops at one: what follows it is
    // drawn, as the text output keeps it.
    if (text.find(wxUniChar(0)) != wxString::npos)
        text.Replace(wxString(wxUniChar(0)), wxString());
    return text;
}
