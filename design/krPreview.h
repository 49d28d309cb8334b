#pragma once
// The small picture of a report's printed page: page outline, margin box, background
// picture and one box per query, the selected one highlighted. It shows the layout, not the
// data, and keeps nothing between redraws: other workstations edit the same report.
//
// Boxes are placed with the mouse on it: a box is dragged to move it, its corners and edges
// resize it, and with the picture focused the arrow keys move the selected box by a grid
// step (Shift: resize). What the mouse or a key sets goes in through bound fields of the
// query's layout (kcItem, hidden here), the same way typing into the query editor does, once
// the mouse is released; so a value another workstation stored meanwhile still wins.
// Escape during a drag puts the box back; Ctrl+Z takes back the last move or resize.

#include "design/previewGeometry.h"

#include <wx/panel.h>

#include <array>
#include <functional>
#include <iosfwd>
#include <vector>

class kcDatabase;
class kcItem;
class krPreviewCanvas;

class krPreview : public wxPanel {
public:
    enum { kBitmapId = 15763, kBoxFieldId = 15764 };

    krPreview(wxWindow* parent, kcDatabase* db, unsigned reportId);

    // Draws the page again from the database and shows it.
    void Redraw();
    void SetSelected(int queryId);
    int GetSelected() const { return m_selected; }
    // Told the id of a query whose box was clicked, before the box is highlighted: the owner
    // selects the query in its list.
    void SetClickHandler(std::function<void(unsigned queryId)> handler)
    {
        m_onClick = std::move(handler);
    }

    // What the last Redraw showed, and at what scale.
    wxBitmap GetPicture() const;
    double GetPixelsPerInch() const { return m_pixelsPerInch; }
    // Where the box of `queryId` is in the picture shown (empty when it is not drawn).
    wxRect GetBoxPx(unsigned queryId) const;
    // The window showing the picture; it takes the mouse and the keys.
    wxWindow* GetCanvas() const;

    // Placing a box, in the picture's pixels; the mouse and the keys come here. BeginDrag
    // takes hold of the box under the point (false when there is none), DragTo shows it
    // pulled there (stores nothing), EndDrag stores what changed, CancelDrag puts it back.
    bool BeginDrag(const wxPoint& pointPx);
    void DragTo(const wxPoint& pointPx, bool snap);
    void EndDrag();
    void CancelDrag();
    bool IsDragging() const { return m_drag.active; }
    // Moves (or resizes) the selected box by whole grid steps and stores it.
    void Nudge(int dxSteps, int dySteps, bool resize);
    // Takes back the last move or resize and stores the values it replaced.
    bool CanUndo() const;
    void Undo();

    void Dump(std::ostream& out) const;

private:
    struct Box {
        unsigned id = 0;
        wxString name;
        wxRect px;
    };
    // The four bound fields of a query's box: x, y, width, height.
    using Fields = std::array<kcItem*, 4>;

    void ShowBoxes();
    Fields MakeFields(unsigned queryId);
    static void DropFields(Fields& fields);
    static preview::BoxIn FieldsBox(const Fields& fields);
    // Stores the values of `to` that differ from `from`; true when one was written.
    bool Store(Fields& fields, const preview::BoxIn& from, const preview::BoxIn& to,
               bool snapped);
    // The box a point falls on: the selected box's grips first, then the box on top.
    const Box* BoxAt(const wxPoint& pointPx, preview::Grip* grip) const;

    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void EndCapture();

    int m_selected = 0;
    kcDatabase* m_db;
    unsigned m_reportId;
    krPreviewCanvas* m_bitmap;
    double m_pixelsPerInch = 0;
    std::function<void(unsigned)> m_onClick;

    // What the last Redraw read: everything but the boxes, the boxes bottom first, the page.
    wxBitmap m_backdrop;
    std::vector<Box> m_boxes;
    preview::PageGeometry m_geometry;
    preview::PageIn m_page;

    struct Drag {
        bool active = false;
        bool moved = false;  // past the few pixels a click may wobble
        bool snap = true;
        unsigned id = 0;
        preview::Grip grip = preview::Grip::kNone;
        wxPoint fromPx;
        preview::BoxIn start, now;
        Fields fields{};
    } m_drag;
    // The fields of the last stored move or resize, for Undo.
    Fields m_undoFields{};
};
