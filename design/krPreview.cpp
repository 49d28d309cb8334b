#include "design/krPreview.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "design/previewGeometry.h"
#include "db/kcPicture.h"

#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

const wxSize kPreviewPx(170, 220);

// Reads a page size; a text that is not wholly a number is repaired in the database.
double PageSize(kcDatabase* db, unsigned reportId, const char* column, const wxString& stored,
                const char* fallback)
{
    double value = 0;
    if (preview::ParseWholeNumber(stored, &value))
        return value;
    db->SetField(tables::kReportLayouts, column, reportId, wxString("'") + fallback + "'");
    wxString(fallback).ToCDouble(&value);
    return value;
}

}  // namespace

krPreview::krPreview(wxWindow* parent, kcDatabase* db, unsigned reportId)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_db(db), m_reportId(reportId)
{
    if (parent) {
        SetFont(parent->GetFont());
        SetBackgroundColour(parent->GetBackgroundColour());
    }
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, _("Preview")), 0, wxALIGN_CENTER | wxALL, 2);
    box->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
    box->Add(10, 10);
    m_bitmap = new wxStaticBitmap(this, kBitmapId, wxBitmap(kPreviewPx.x, kPreviewPx.y));
    m_bitmap->SetMinSize(kPreviewPx);
    box->Add(m_bitmap, 0, wxALIGN_CENTER);
    SetSizer(box);
}

void krPreview::SetSelected(int queryId)
{
    m_selected = queryId;
    Redraw();
}

wxBitmap krPreview::GetPicture() const { return m_bitmap->GetBitmap(); }

void krPreview::Redraw()
{
    wxSize sizePx = m_bitmap->GetSize();
    if (sizePx.x <= 0 || sizePx.y <= 0)
        sizePx = kPreviewPx;
    wxBitmap bitmap(sizePx.x, sizePx.y);
    wxMemoryDC dc(bitmap);

    // The page's values in one statement; a report without a layout row reads as all empty.
    wxString widthText, heightText;
    preview::Margins margins;
    bool useImage = false, scaleImage = false;
    if (kcResult row = m_db->RunQuery(wxString::Format(
            "select width,height,mLeft,mRight,mTop,mBottom,useImage,imageScale from %s "
            "where id=%u",
            tables::kReportLayouts, m_reportId));
        row && row.Next()) {
        widthText = row.Field(0);
        heightText = row.Field(1);
        margins.leftIn = row.Double(2);
        margins.rightIn = row.Double(3);
        margins.topIn = row.Double(4);
        margins.bottomIn = row.Double(5);
        useImage = !row.Field(6).empty();
        scaleImage = !row.Field(7).empty();
    }
    const double pw = PageSize(m_db, m_reportId, "width", widthText, "7.9");
    const double ph = PageSize(m_db, m_reportId, "height", heightText, "10.45");

    const preview::PageGeometry page = preview::FitPage(sizePx, pw, ph);
    const double s = page.pixelsPerInch;
    m_pixelsPerInch = s;
    const wxRect& p = page.pagePx;

    dc.SetBackground(wxBrush(wxColour("LIGHT GREY")));
    dc.Clear();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (p.width > 0 && p.height > 0) {
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(p.x - 1, p.y - 1, p.width + 1, p.height + 1);
        dc.SetPen(*wxGREY_PEN);
        dc.DrawRectangle(p.x + 1, p.y + 1, p.width, p.height);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(p.x, p.y, p.width, p.height);
    }

    const wxRect m = preview::MarginBox(page, pw, ph, margins);
    // The dashed pen stays the current one: the query boxes are outlined with it too.
    dc.SetPen(*wxBLACK_DASHED_PEN);
    if (m.width > 0 && m.height > 0)
        dc.DrawRectangle(m);

    if (useImage && m.width > 0 && m.height > 0) {
        kcPicture image(m_db, tables::kReportPictures, m_reportId);
        image.Load();
        if (image.IsOk()) {
            if (scaleImage) {
                image.Rescale(m.width, m.height);
                dc.DrawBitmap(wxBitmap(image), m.x, m.y);
            } else {
                // The picture's pixels count as points.
                const int w = static_cast<int>(image.GetWidth() * s / 72);
                const int h = static_cast<int>(image.GetHeight() * s / 72);
                if (w > 0 && h > 0) {
                    image.Rescale(w, h);
                    dc.DrawBitmap(wxBitmap(image), m.x + m.width / 2 - w / 2,
                                  m.y + m.height / 2 - h / 2);
                }
            }
        }
    }

    // Every query's box and name in one statement; the first query is drawn last, on top.
    dc.SetFont(*wxNORMAL_FONT);
    if (kcResult rows = m_db->RunQuery(wxString::Format(
            "select q.id,l.x,l.y,l.width,l.height,q.name from %s q left join %s l on l.id=q.id "
            "where q.reportId=%u order by q.runOrder desc",
            tables::kReportQueries, tables::kReportQueryLayouts, m_reportId))) {
        while (rows.Next()) {
            const int id = std::atoi(rows.Field(0).utf8_str());
            if (id == 0)
                continue;
            const wxRect b = preview::QueryBox(
                page, margins, rows.Double(1),
                rows.Double(2), rows.Double(3),
                rows.Double(4));
            if (!(b.x < sizePx.x && b.y < sizePx.y && b.width > 0 && b.height > 0))
                continue;
            if (id == m_selected) {
                dc.SetBrush(wxBrush(wxColour("YELLOW")));
                dc.SetTextForeground(wxColour("FIREBRICK"));
            } else {
                dc.SetBrush(wxBrush(wxColour("LIGHT GREY")));
            }
            dc.DrawRectangle(b);
            dc.SetBrush(wxBrush(wxColour("LIGHT BLUE")));
            dc.DrawRectangle(b.x, b.y, 5, 5);
            dc.DrawRectangle(b.x, b.y + b.height - 5, 5, 5);
            dc.DrawRectangle(b.x + b.width - 5, b.y, 5, 5);
            dc.DrawRectangle(b.x + b.width - 5, b.y + b.height - 5, 5, 5);
            // A name longer than its box is cut at the box's edge.
            {
                wxDCClipper clip(dc, b);
                dc.DrawText(rows.Field(5), b.x, b.y);
            }
            dc.SetBrush(wxNullBrush);
            dc.SetTextForeground(*wxBLACK);
        }
    }

    dc.SelectObject(wxNullBitmap);
    m_bitmap->SetBitmap(bitmap);
}

void krPreview::Dump(std::ostream& out) const { out << "Dump : krPreview\n"; }
