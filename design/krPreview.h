#pragma once
// The small picture of a report's printed page: page outline, margin box, background
// picture and one box per query, the selected one highlighted. It shows the layout, not the
// data, and keeps nothing between redraws: other workstations edit the same report.

#include <wx/panel.h>

#include <iosfwd>

class kcDatabase;
class wxStaticBitmap;

class krPreview : public wxPanel {
public:
    enum { kBitmapId = 15763 };

    krPreview(wxWindow* parent, kcDatabase* db, unsigned reportId);

    // Draws the page again from the database and shows it.
    void Redraw();
    void SetSelected(int queryId);
    int GetSelected() const { return m_selected; }

    // What the last Redraw showed, and at what scale.
    wxBitmap GetPicture() const;
    double GetPixelsPerInch() const { return m_pixelsPerInch; }

    void Dump(std::ostream& out) const;

private:
    int m_selected = 0;
    kcDatabase* m_db;
    unsigned m_reportId;
    wxStaticBitmap* m_bitmap;
    double m_pixelsPerInch = 0;
};
