/*
 * Edits one report's name and its layout row, which shares the report's id, and stores each change
 * straight away. The constructor makes sure the layout row exists, then binds a field to each
 * column. Typing reaches OnText, which stores first and then either redraws the preview or passes
 * a name change on to the page. The two checkboxes and the image button write their own columns or
 * picture row and redraw in the same way; m_ready holds back redraws while the panel is being
 * built.
 */
#include "design/krReport.h"

#include "db/kcShell.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/kcItem.h"
#include "design/krPreview.h"
#include "db/kcPicture.h"
#include "db/settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <ostream>

wxBEGIN_EVENT_TABLE(krReport, wxPanel)
    EVT_TEXT(krReport::kLayoutFieldId, krReport::OnText)
    EVT_TEXT(krReport::kNameId, krReport::OnText)
    EVT_BUTTON(krReport::kChooseImageId, krReport::OnChooseImage)
    EVT_CHECKBOX(krReport::kUseImageId, krReport::OnUseImage)
    EVT_CHECKBOX(krReport::kScaleImageId, krReport::OnScaleImage)
wxEND_EVENT_TABLE()

krReport::krReport(wxWindow* parent, kcDatabase* db, unsigned reportId, krPreview* preview)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_db(db), m_reportId(reportId), m_preview(preview)
{
    if (parent) {
        SetBackgroundColour(parent->GetBackgroundColour());
        SetFont(parent->GetFont());
    }
    // A report that has no layout row yet gets one here, before the fields and checkboxes below
    // read from it and write to it.
    if (m_db->GetString(tables::kReportLayouts, "id", reportId).empty())
        m_db->NewRowWithId(tables::kReportLayouts, reportId);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, _("Layout")), 0, wxALIGN_CENTER | wxALL, 2);
    box->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);

    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, _("Report Name")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);
    nameRow->Add(new kcItem(this, kNameId, tables::kReports, "name", db, reportId), 1,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);
    box->Add(nameRow, 0, wxEXPAND);

    auto* grid = new wxFlexGridSizer(3, 2, 2);
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
    // All layout fields share one id and so one handler; which column to write is known to the
    // item itself, found through the event.
    auto field = [this, db, reportId](const char* column) {
        auto* item = new kcItem(this, kLayoutFieldId, tables::kReportLayouts, column, db,
                                reportId);
        item->SetMinSize(wxSize(70, -1));
        return item;
    };
    grid->AddSpacer(0);
    grid->Add(label(_("Horizontal")), 0, wxALIGN_CENTER);
    grid->Add(label(_("Vertical")), 0, wxALIGN_CENTER);
    const struct {
        const char* title;
        const char* first;
        const char* second;
    } rows[] = {{wxTRANSLATE("Page Size"), "width", "height"},
                {wxTRANSLATE("Upper Margin"), "mLeft", "mRight"},
                {wxTRANSLATE("Lower Margin"), "mTop", "mBottom"}};
    for (const auto& r : rows) {
        grid->Add(label(wxGetTranslation(r.title)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
        grid->Add(field(r.first), 1, wxEXPAND);
        grid->Add(field(r.second), 1, wxEXPAND);
    }
    auto* useImage = new wxCheckBox(this, kUseImageId, _("Use Image"));
    auto* scaleImage = new wxCheckBox(this, kScaleImageId, _("Scale to fit"));
    // Null means off and any stored value means on, so the test is for an empty string and not for
    // a particular number.
    useImage->SetValue(!m_db->GetString(tables::kReportLayouts, "useImage", reportId).empty());
    scaleImage->SetValue(
        !m_db->GetString(tables::kReportLayouts, "imageScale", reportId).empty());
    grid->Add(useImage, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxButton(this, kChooseImageId, _("Choose Image")), 0, wxEXPAND);
    grid->Add(scaleImage, 0, wxALIGN_CENTER_VERTICAL);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(2);
    box->Add(grid, 0, wxEXPAND | wxALL, 5);

    // No fixed minimum: the fields learn their real height only once they are on screen.
    SetSizer(box);
    Fit();
    // Set last: text events from filling the fields would otherwise redraw the preview once for
    // each field.
    m_ready = true;
}

void krReport::ShowStoredValues()
{
    // Sizers do not become parents, so the fields are direct children of the panel and one flat
    // pass finds them. The cast passes over labels, buttons and checkboxes, so the checkboxes keep
    // their present state.
    for (wxWindow* child : GetChildren())
        if (auto* item = dynamic_cast<kcItem*>(child))
            item->ShowStored();
}

void krReport::RedrawPreview()
{
    // The preview is optional; without one the values are still stored.
    if (m_preview)
        m_preview->Redraw();
}

void krReport::OnText(wxCommandEvent& event)
{
    SaveSendingItem(event);
    // Skip lets the command event travel up to the parent windows. The name is stored by then, and
    // it causes no redraw here.
    if (event.GetId() == kNameId)
        event.Skip();  // the page shows the name in its tab
    else if (m_ready)
        RedrawPreview();
}

void krReport::OnUseImage(wxCommandEvent&)
{
    // Flipped in the database, whatever the box shows.
    m_db->SetField(tables::kReportLayouts, "useImage", m_reportId,
                   "if(useImage is not null,NULL,1)");
    RedrawPreview();
}

void krReport::OnScaleImage(wxCommandEvent&)
{
    m_db->SetField(tables::kReportLayouts, "imageScale", m_reportId,
                   "if(imageScale is not null,NULL,1)");
    RedrawPreview();
}

void krReport::StoreBackground(const wxString& path)
{
    // Comes first so that the picture has a row under the report's id to be saved into.
    m_db->NewRowWithId(tables::kReportPictures, m_reportId);
    kcPicture picture(m_db, tables::kReportPictures, m_reportId);
    // A file that is no picture (or claims too many pixels) stores an empty one, drawn as
    // none.
    picture.LoadPictureFile(path);
    picture.Save();
}

void krReport::OnChooseImage(wxCommandEvent&)
{
    wxWindow* frame = kcShell::Get() ? kcShell::Get()->MainWindow() : nullptr;
    // The main window is disabled while the file dialog is open. No return may be put between here
    // and the matching Enable(true), or the window would stay locked after a cancel.
    if (frame)
        frame->Enable(false);
    const wxString path = wxFileSelector(_("Locate the background image :"),
                                         settings::StartFolder(), "", "", _("Jpeg Images|*.jpg"),
                                         wxFD_OPEN, this);
    settings::RememberFolder(path);
    if (frame)
        frame->Enable(true);
    // An empty path means the dialog was cancelled, and the stored picture is kept. Choosing a
    // picture does not change useImage, which only the checkbox sets.
    if (!path.empty())
        StoreBackground(path);
    RedrawPreview();
}

void krReport::Dump(std::ostream& out) const { out << "Dump : krReport\n"; }
