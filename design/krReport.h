#pragma once
// The report layout editor: the report's name, page size, margins and background picture,
// every value stored the moment it is typed, the preview redrawn after each change that
// alters the drawing.

#include <wx/panel.h>

#include <iosfwd>

class kcDatabase;
class kcItem;
class krPreview;
class wxCheckBox;

class krReport : public wxPanel {
public:
    enum {
        kLayoutFieldId = 13045,
        kChooseImageId = 13046,
        kUseImageId = 13047,
        kScaleImageId = 13048,
        kNameId = 13049,
    };

    krReport(wxWindow* parent, kcDatabase* db, unsigned reportId, krPreview* preview);

    // Shows the stored values again: the preview writes a default page size into a new
    // report's layout when it first draws it.
    void ShowStoredValues();

    // Stores the picture file at `path` as the report's background (JPEG).
    void StoreBackground(const wxString& path);

    void Dump(std::ostream& out) const;

private:
    void OnText(wxCommandEvent& event);
    void OnChooseImage(wxCommandEvent& event);
    void OnUseImage(wxCommandEvent& event);
    void OnScaleImage(wxCommandEvent& event);
    void RedrawPreview();

    bool m_ready = false;
    kcDatabase* m_db;
    unsigned m_reportId;
    krPreview* m_preview;

    wxDECLARE_EVENT_TABLE();
};
