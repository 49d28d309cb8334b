/*
 * Draws a scaled report page and lets mouse and keys place the query boxes on it. Redraw() reads
 * page and boxes from the database, paints the page into m_backdrop and fills m_boxes; ShowBoxes()
 * paints the boxes over that from memory. A drag runs from BeginDrag() through DragTo() to
 * EndDrag() or CancelDrag(), with its state in m_drag, and Nudge() does the same in one step.
 * Changes are stored through hidden fields, and those of the last stored change stay in
 * m_undoFields for Undo(). Redraw() has to come first, since it sets the scale, page and boxes the
 * rest uses.
 */
#include "design/krPreview.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/previewGeometry.h"
#include "db/kcPicture.h"

#include "db/kcBell.h"
#include "design/kcItem.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <ostream>
#include <vector>

using preview::BoxIn;
using preview::Grip;

namespace {

const wxSize kPreviewPx(170, 220);
// The order is fixed: FieldsBox() and Store() take index 0 to 3 as x, y, width, height.
const char* const kBoxColumns[4] = {"x", "y", "width", "height"};

// Reads a page size; a text that is not wholly a number is repaired in the database.
double PageSize(kcDatabase* db, unsigned reportId, const char* column, const wxString& stored,
                const char* fallback)
{
    // Called from Redraw(), so merely showing a report can write to its layout row.
    double value = 0;
    if (preview::ParseWholeNumber(stored, &value))
        return value;
    db->SetField(tables::kReportLayouts, column, reportId, wxString("'") + fallback + "'");
    // ToCDouble() takes a point as the decimal sign in any locale, so "7.9" also reads as 7.9
    // where a comma is usual.
    wxString(fallback).ToCDouble(&value);
    return value;
}

}  // namespace

// Shows the picture and takes the mouse and the keys (a static bitmap takes neither).
class krPreviewCanvas : public wxWindow {
public:
    // wxWANTS_CHARS keeps the arrow keys for this window; otherwise the panel could use them to
    // move the focus.
    krPreviewCanvas(wxWindow* parent, wxWindowID id, const wxSize& sizePx)
        : wxWindow(parent, id, wxDefaultPosition, sizePx, wxWANTS_CHARS | wxBORDER_NONE)
    {
        // wxAutoBufferedPaintDC requires this style. Nothing is erased beforehand, so OnPaint()
        // has to fill the whole area.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetMinSize(sizePx);
        m_bitmap = wxBitmap(sizePx.x, sizePx.y);
        Bind(wxEVT_PAINT, &krPreviewCanvas::OnPaint, this);
        // The dotted frame depends on the focus, so gaining or losing it needs a repaint. Skip()
        // leaves the default focus handling in place.
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            Refresh(false);
            e.Skip();
        });
        Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            Refresh(false);
            e.Skip();
        });
    }
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
    void SetBitmap(const wxBitmap& bitmap)
    {
        m_bitmap = bitmap;
        Refresh(false);
    }
    const wxBitmap& GetBitmap() const { return m_bitmap; }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
        dc.Clear();
        if (m_bitmap.IsOk())
            dc.DrawBitmap(m_bitmap, 0, 0);
        // The keys go to the picture while it has the focus: say so, outside the picture.
        if (HasFocus()) {
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.SetPen(
                wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 1, wxPENSTYLE_DOT));
            dc.DrawRectangle(GetClientRect());
        }
    }
    wxBitmap m_bitmap;
};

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
    m_bitmap = new krPreviewCanvas(this, kBitmapId, kPreviewPx);
    m_bitmap->SetToolTip(
        _("Drag a box to move it, its edges and corners to size it (Alt: "
          "off the grid). Arrow keys move the selected box, Shift+arrows "
          "size it, Ctrl+Z takes the last change back."));
    box->Add(m_bitmap, 0, wxALIGN_CENTER);
    SetSizer(box);

    // The handlers belong to the panel but are bound on the canvas. The picture is drawn at 0,0
    // there, so event positions are picture pixels as they come.
    m_bitmap->Bind(wxEVT_LEFT_DOWN, &krPreview::OnLeftDown, this);
    m_bitmap->Bind(wxEVT_MOTION, &krPreview::OnMotion, this);
    m_bitmap->Bind(wxEVT_LEFT_UP, &krPreview::OnLeftUp, this);
    m_bitmap->Bind(wxEVT_MOUSE_CAPTURE_LOST, &krPreview::OnCaptureLost, this);
    m_bitmap->Bind(wxEVT_CHAR_HOOK, &krPreview::OnCharHook, this);
    m_bitmap->Bind(wxEVT_KEY_DOWN, &krPreview::OnKeyDown, this);
    // Edit > Undo of the main frame is handed to the focused window.
    m_bitmap->Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            if (CanUndo())
                Undo();
            else
                event.Skip();
        },
        wxID_UNDO);
    // The box fields store themselves as a typed key does.
    Bind(wxEVT_TEXT, &SaveSendingItem, kBoxFieldId);
}

void krPreview::SetSelected(int queryId)
{
    m_selected = queryId;
    Redraw();
}

wxBitmap krPreview::GetPicture() const { return m_bitmap->GetBitmap(); }

wxWindow* krPreview::GetCanvas() const { return m_bitmap; }

wxRect krPreview::GetBoxPx(unsigned queryId) const
{
    // During a drag this is still the place the last Redraw() read, not where the box is shown
    // pulled to.
    for (const Box& b : m_boxes)
        if (b.id == queryId)
            return b.px;
    return wxRect();
}

void krPreview::Redraw()
{
    // A bitmap needs a positive size, so a canvas without one falls back to the default.
    wxSize sizePx = m_bitmap->GetSize();
    if (sizePx.x <= 0 || sizePx.y <= 0)
        sizePx = kPreviewPx;
    wxBitmap backdrop(sizePx.x, sizePx.y);
    wxMemoryDC dc(backdrop);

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
        // The flags go by whether the field holds text, not by its value.
        useImage = !row.Field(6).empty();
        scaleImage = !row.Field(7).empty();
    }
    const double pw = PageSize(m_db, m_reportId, "width", widthText, "7.9");
    const double ph = PageSize(m_db, m_reportId, "height", heightText, "10.45");

    const preview::PageGeometry page = preview::FitPage(sizePx, pw, ph);
    const double s = page.pixelsPerInch;
    // Kept for DragTo() and ShowBoxes(), which must use the same scale and page as this picture.
    m_pixelsPerInch = s;
    m_geometry = page;
    m_page = preview::PageIn{pw, ph, margins};
    const wxRect& p = page.pagePx;

    dc.SetBackground(wxBrush(wxColour("LIGHT GREY")));
    dc.Clear();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (p.width > 0 && p.height > 0) {
        // Black is drawn last and covers the overlap. For a page from 10 to 109 across, white
        // stays visible at 9 and grey at 110, like a light edge and a shadow.
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(p.x - 1, p.y - 1, p.width + 1, p.height + 1);
        dc.SetPen(*wxGREY_PEN);
        dc.DrawRectangle(p.x + 1, p.y + 1, p.width, p.height);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(p.x, p.y, p.width, p.height);
    }

    const wxRect m = preview::MarginBox(page, pw, ph, margins);
    dc.SetPen(*wxBLACK_DASHED_PEN);
    if (m.width > 0 && m.height > 0)
        dc.DrawRectangle(m);

    if (useImage && m.width > 0 && m.height > 0) {
        kcPicture image(m_db, tables::kReportPictures, m_reportId);
        image.Load();
        if (image.IsOk()) {
            if (scaleImage) {
                // Stretched to the margin box on both axes, so the picture's proportions are not
                // kept.
                image.Rescale(m.width, m.height);
                dc.DrawBitmap(wxBitmap(image), m.x, m.y);
            } else {
                // The picture's pixels count as points.
                const int w = static_cast<int>(image.GetWidth() * s / 72);
                // At 20 pixels per inch, 360 picture pixels count as 5 inches and become 100
                // pixels here.
                const int h = static_cast<int>(image.GetHeight() * s / 72);
                // A very small picture can be cut to 0 pixels, a size Rescale() cannot take.
                if (w > 0 && h > 0) {
                    image.Rescale(w, h);
                    dc.DrawBitmap(wxBitmap(image), m.x + m.width / 2 - w / 2,
                                  m.y + m.height / 2 - h / 2);
                }
            }
        }
    }
    // A bitmap must be released from its DC before it is drawn from elsewhere, as ShowBoxes() does
    // with this one.
    dc.SelectObject(wxNullBitmap);
    m_backdrop = backdrop;

    // Every query's box and name in one statement; the first query is drawn last, on top.
    m_boxes.clear();
    // The left join also returns queries that have no layout row.
    if (kcResult rows = m_db->RunQuery(wxString::Format(
            "select q.id,l.x,l.y,l.width,l.height,q.name from %s q left join %s l on l.id=q.id "
            "where q.reportId=%u order by q.runOrder desc",
            tables::kReportQueries, tables::kReportQueryLayouts, m_reportId))) {
        while (rows.Next()) {
            const int id = std::atoi(rows.Field(0).utf8_str());
            if (id == 0)
                continue;
            const wxRect b = preview::QueryBox(page, margins, rows.Double(1), rows.Double(2),
                                               rows.Double(3), rows.Double(4));
            // A box without area, or starting beyond the right or bottom edge, is not kept. It is
            // then neither drawn nor found by BoxAt().
            if (!(b.x < sizePx.x && b.y < sizePx.y && b.width > 0 && b.height > 0))
                continue;
            m_boxes.push_back(Box{static_cast<unsigned>(id), rows.Field(5), b});
        }
    }
    ShowBoxes();
}

// Draws the boxes over what Redraw read; a box being dragged is drawn where it is pulled to,
// on top. No statement runs here: this is what a drag redraws.
void krPreview::ShowBoxes()
{
    // The boxes go on a fresh copy, so the backdrop stays free of them and a dragged box leaves no
    // trail.
    wxBitmap bitmap(m_backdrop.GetWidth(), m_backdrop.GetHeight());
    wxMemoryDC dc(bitmap);
    dc.DrawBitmap(m_backdrop, 0, 0);
    // The query boxes are outlined with the margin box's dashed pen.
    dc.SetPen(*wxBLACK_DASHED_PEN);
    dc.SetFont(*wxNORMAL_FONT);
    const wxBrush selectedBrush(wxColour("YELLOW")), otherBrush(wxColour("LIGHT GREY")),
        cornerBrush(wxColour("LIGHT BLUE"));
    const wxColour selectedText("FIREBRICK");
    const auto draw = [&](const Box& box, const wxRect& b) {
        // A selection of 0 highlights nothing, because Redraw() keeps no box with id 0.
        if (static_cast<int>(box.id) == m_selected) {
            dc.SetBrush(selectedBrush);
            dc.SetTextForeground(selectedText);
        } else {
            dc.SetBrush(otherBrush);
        }
        dc.DrawRectangle(b);
        // Squares of 5 pixels mark the corners: for a box at x 20, 100 wide, the right ones start
        // at 115. They are only a sign; preview::HitGrip() decides what takes hold.
        dc.SetBrush(cornerBrush);
        dc.DrawRectangle(b.x, b.y, 5, 5);
        dc.DrawRectangle(b.x, b.y + b.height - 5, 5, 5);
        dc.DrawRectangle(b.x + b.width - 5, b.y, 5, 5);
        dc.DrawRectangle(b.x + b.width - 5, b.y + b.height - 5, 5, 5);
        // A name longer than its box is cut at the box's edge.
        {
            wxDCClipper clip(dc, b);
            dc.DrawText(box.name, b.x, b.y);
        }
        dc.SetBrush(wxNullBrush);
        // Only the selected box sets a text colour, so it is reset here or the names drawn after
        // it would be red too.
        dc.SetTextForeground(*wxBLACK);
    };
    const Box* dragged = nullptr;
    for (const Box& box : m_boxes) {
        if (m_drag.active && box.id == m_drag.id) {
            dragged = &box;
            continue;
        }
        draw(box, box.px);
    }
    if (dragged) {
        // The pulled box is held in inches and goes through the same QueryBox() as in Redraw(), so
        // it appears where it will be once stored.
        const BoxIn& n = m_drag.now;
        draw(*dragged,
             preview::QueryBox(m_geometry, m_page.margins, n.xIn, n.yIn, n.widthIn, n.heightIn));
    }
    dc.SelectObject(wxNullBitmap);
    m_bitmap->SetBitmap(bitmap);
}

const krPreview::Box* krPreview::BoxAt(const wxPoint& pointPx, Grip* grip) const
{
    // The selected box may lie under another: its corners and edges still take hold of it.
    for (const Box& box : m_boxes) {
        if (static_cast<int>(box.id) != m_selected)
            continue;
        const Grip g = preview::HitGrip(box.px, pointPx);
        // The inside of the selected box does not count here: a click there falls through to the
        // loop below and goes to whichever box is on top.
        if (g != Grip::kNone && g != Grip::kMove) {
            *grip = g;
            return &box;
        }
    }
    // m_boxes is ordered bottom first, so the search runs backwards to meet the topmost box first.
    // The pointer returned holds only until the next Redraw() refills the vector.
    for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it) {
        const Grip g = preview::HitGrip(it->px, pointPx);
        if (g != Grip::kNone) {
            *grip = g;
            return &*it;
        }
    }
    *grip = Grip::kNone;
    return nullptr;
}

krPreview::Fields krPreview::MakeFields(unsigned queryId)
{
    Fields fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        // The shared id matters: the constructor binds text events of kBoxFieldId to
        // SaveSendingItem(), which is how a SetValue() on these fields gets stored. The caller has
        // to drop the fields or hand them to m_undoFields, or they stay as hidden children of the
        // panel.
        fields[i] = new kcItem(this, kBoxFieldId, tables::kReportQueryLayouts, kBoxColumns[i],
                               m_db, queryId);
        fields[i]->Hide();
    }
    return fields;
}

void krPreview::DropFields(Fields& fields)
{
    for (kcItem*& field : fields) {
        // Entries may be null, as in m_undoFields before the first change. They are cleared after
        // Destroy(), so dropping the same array twice does nothing.
        if (field)
            field->Destroy();
        field = nullptr;
    }
}

BoxIn krPreview::FieldsBox(const Fields& f)
{
    return BoxIn{kcDatabase::TextToDouble(f[0]->GetValue()),
                 kcDatabase::TextToDouble(f[1]->GetValue()),
                 kcDatabase::TextToDouble(f[2]->GetValue()),
                 kcDatabase::TextToDouble(f[3]->GetValue())};
}

bool krPreview::Store(Fields& fields, const BoxIn& from, const BoxIn& to, bool snapped)
{
    const double before[4] = {from.xIn, from.yIn, from.widthIn, from.heightIn};
    const double after[4] = {to.xIn, to.yIn, to.widthIn, to.heightIn};
    bool wrote = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        // A side that was not changed is left alone. Moving a box to the right writes x only, so a
        // stored width keeps its exact text.
        if (before[i] == after[i])
            continue;
        const wxString text = preview::FormatInches(after[i], snapped);
        // A change too small to show in the formatted text is not a write.
        if (text == fields[i]->GetValue())
            continue;
        // As a key typed into the field: the text event stores it (SaveSendingItem).
        fields[i]->SetValue(text);
        // Asked after SetValue(): the result tells whether at least one field now has something to
        // take back, which decides if the caller keeps the fields for Undo().
        wrote = wrote || fields[i]->CanUndo();
    }
    return wrote;
}

bool krPreview::BeginDrag(const wxPoint& pointPx)
{
    // Replacing m_drag while a drag is open would lose track of its hidden fields, so that drag is
    // ended first.
    if (m_drag.active)
        CancelDrag();
    Grip grip = Grip::kNone;
    const Box* box = BoxAt(pointPx, &grip);
    if (!box)
        return false;
    Drag drag;
    drag.active = true;
    drag.id = box->id;
    drag.grip = grip;
    drag.fromPx = pointPx;
    // The fields read the box now: what is stored on release is measured against this.
    drag.fields = MakeFields(box->id);
    // With both equal, a release without any pull stores nothing.
    drag.start = drag.now = FieldsBox(drag.fields);
    m_drag = drag;
    return true;
}

void krPreview::DragTo(const wxPoint& pointPx, bool snap)
{
    // The scale is 0 until the first Redraw(), and it is divided by below.
    if (!m_drag.active || !(m_pixelsPerInch > 0))
        return;
    const double s = m_pixelsPerInch;
    m_drag.snap = snap;
    // The pull is measured from where the drag began, not from the last motion, so rounding and
    // snapping do not add up. At 20 pixels per inch, 30 pixels to the right are 1.5 inches.
    m_drag.now = preview::PullBox(m_drag.start, m_drag.grip, (pointPx.x - m_drag.fromPx.x) / s,
                                  (pointPx.y - m_drag.fromPx.y) / s, m_page, snap);
    ShowBoxes();
}

void krPreview::EndDrag()
{
    if (!m_drag.active)
        return;
    Drag drag = m_drag;
    // Cleared before storing, so Redraw() below draws the box from what it reads and not as one
    // still being dragged. The local copy now holds the fields.
    m_drag = Drag();
    if (drag.now != drag.start && Store(drag.fields, drag.start, drag.now, drag.snap)) {
        // The new fields replace the older ones only when something was written; a drag that
        // stores nothing leaves the earlier undo step in place.
        DropFields(m_undoFields);
        m_undoFields = drag.fields;
    } else {
        DropFields(drag.fields);
    }
    // What the database holds now, a value another workstation stored meanwhile included.
    Redraw();
}

void krPreview::CancelDrag()
{
    if (!m_drag.active)
        return;
    DropFields(m_drag.fields);
    m_drag = Drag();
    // Nothing was stored, so drawing the boxes from memory is enough to put the box back.
    ShowBoxes();
}

void krPreview::Nudge(int dxSteps, int dySteps, bool resize)
{
    // The page width is 0 until the first Redraw(), and without a page there is nothing to place
    // the box against.
    if (m_drag.active || m_selected <= 0 || !(m_page.widthIn > 0)) {
        RingBell();
        return;
    }
    Fields fields = MakeFields(static_cast<unsigned>(m_selected));
    const BoxIn start = FieldsBox(fields);
    // One key press is treated as a finished pull of one grid step: on the bottom right corner to
    // resize, on the whole box to move.
    const BoxIn moved = preview::PullBox(start, resize ? Grip::kBottomRight : Grip::kMove,
                                         dxSteps * preview::kSnapIn, dySteps * preview::kSnapIn,
                                         m_page, true);
    if (moved != start && Store(fields, start, moved, true)) {
        DropFields(m_undoFields);
        m_undoFields = fields;
    } else {
        DropFields(fields);
    }
    Redraw();
}

bool krPreview::CanUndo() const
{
    for (kcItem* field : m_undoFields)
        if (field && field->CanUndo())
            return true;
    return false;
}

void krPreview::Undo()
{
    // A drag measures its change from values read at its start, so the stored box is not altered
    // from here while one is open.
    if (m_drag.active)
        return;
    // Each field stores the value it replaced as typing would; a value another workstation
    // stored since wins over it. One step back only: the fields go with it.
    for (kcItem* field : m_undoFields)
        if (field && field->CanUndo())
            field->Undo();
    DropFields(m_undoFields);
    Redraw();
}

void krPreview::EndCapture()
{
    // ReleaseMouse() may only be called by the window that has the capture, and Escape may already
    // have ended it.
    if (m_bitmap->HasCapture())
        m_bitmap->ReleaseMouse();
}

void krPreview::OnLeftDown(wxMouseEvent& event)
{
    m_bitmap->SetFocus();
    Grip grip = Grip::kNone;
    if (const Box* box = BoxAt(event.GetPosition(), &grip)) {
        // The id is copied because SetSelected() redraws and refills m_boxes, after which the box
        // pointer no longer holds.
        const unsigned id = box->id;
        if (m_onClick)
            m_onClick(id);
        SetSelected(static_cast<int>(id));
        // BeginDrag() looks the box up again in the refilled list. The capture keeps motion and
        // release coming when the pointer leaves the canvas.
        if (BeginDrag(event.GetPosition()) && !m_bitmap->HasCapture())
            m_bitmap->CaptureMouse();
    }
    event.Skip();
}

void krPreview::OnMotion(wxMouseEvent& event)
{
    if (m_drag.active && event.LeftIsDown()) {
        const wxPoint d = event.GetPosition() - m_drag.fromPx;
        // A pull of 2 by 2 pixels still counts as a click; 3 on either axis starts the move. After
        // that the flag stays set, so the box can also be pulled back close to its start.
        if (!m_drag.moved && std::abs(d.x) < 3 && std::abs(d.y) < 3)
            return;
        m_drag.moved = true;
        DragTo(event.GetPosition(), !event.AltDown());
        return;
    }
    Grip grip = Grip::kNone;
    // Without a drag the motion only sets the cursor, and kNone away from the boxes resets it.
    BoxAt(event.GetPosition(), &grip);
    m_bitmap->SetCursor(wxCursor(preview::GripCursor(grip)));
    event.Skip();
}

void krPreview::OnLeftUp(wxMouseEvent& event)
{
    EndCapture();
    if (m_drag.active) {
        if (m_drag.moved)
            EndDrag();
        else
            CancelDrag();  // a click selects; it moves nothing
    }
    event.Skip();
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// gone, so it is not released here.
void krPreview::OnCaptureLost(wxMouseCaptureLostEvent&) { CancelDrag(); }

void krPreview::OnCharHook(wxKeyEvent& event)
{
    // Escape during a drag is the drag's: the page does not close under it.
    if (event.GetKeyCode() == WXK_ESCAPE && m_drag.active) {
        CancelDrag();
        EndCapture();
        return;
    }
    event.Skip();
}

void krPreview::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // While the mouse is held GTK hands Escape over as a plain key, without the hook.
    if (key == WXK_ESCAPE && m_drag.active) {
        CancelDrag();
        EndCapture();
        return;
    }
    // The modifiers must be Ctrl alone; Ctrl+Shift+Z falls through to the next test and is passed
    // on.
    if (key == 'Z' && event.GetModifiers() == wxMOD_CONTROL) {
        if (CanUndo())
            Undo();
        else
            RingBell();
        return;
    }
    if (event.GetModifiers() != wxMOD_NONE && event.GetModifiers() != wxMOD_SHIFT) {
        event.Skip();
        return;
    }
    // Pixel y grows downwards, so Up is -1. Shift+Right gives 1, 0 with resize, which pulls the
    // corner one step to the right.
    int dx = 0, dy = 0;
    switch (key) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        dx = -1;
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        dx = 1;
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        dy = -1;
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        dy = 1;
        break;
    default:
        // Keys not used here are passed on, so others can still act on them.
        event.Skip();
        return;
    }
    Nudge(dx, dy, event.ShiftDown());
}

void krPreview::Dump(std::ostream& out) const { out << "Dump : krPreview\n"; }
