/*
 * Edits one query and its layout row, both found by the same id, in a dialog that writes each
 * change to the database as it happens. The constructor fills in missing defaults, builds the
 * bound controls, sizes the window to the screen and only then sets m_ready, which lets the event
 * handlers redraw and store choices. After that OnText and OnChoiceChanged carry the edits, while
 * ApplyType matches the controls to the layout type. The return value tells the caller whether to
 * refresh: Done gives a nonzero code, opening the sub-report gives 0.
 */
#include "design/krQueryEditor.h"

#include "db/kcShell.h"
#include "db/kcDatabase.h"
#include "report/storedCodes.h"
#include "report/tables.h"
#include "design/kcChoice.h"
#include "design/kcItem.h"
#include "design/kcQuery.h"
#include "design/kcSqlItem.h"
#include "design/kcSqlNames.h"
#include "design/krPreview.h"
#include "report/fontCodes.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/fontdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <ostream>

// kSubReportNameId has no entry: that field shows the result of a join and not a column of its
// own, so its text must not be sent to OnText for storing.
wxBEGIN_EVENT_TABLE(krQueryEditor, wxDialog)
    EVT_TEXT(krQueryEditor::kFieldId, krQueryEditor::OnText)
    EVT_TEXT(krQueryEditor::kQueryTextId, krQueryEditor::OnText)
    EVT_TEXT(krQueryEditor::kLineSpaceId, krQueryEditor::OnText)
    EVT_TEXT(krQueryEditor::kValueSeparatorId, krQueryEditor::OnText)
    EVT_TEXT(krQueryEditor::kRecordSeparatorId, krQueryEditor::OnText)
    EVT_TEXT(krQueryEditor::kImageWidthId, krQueryEditor::OnText)
    EVT_TEXT(krQueryEditor::kImageHeightId, krQueryEditor::OnText)
    EVT_CHOICE(krQueryEditor::kTypeId, krQueryEditor::OnChoiceChanged)
    EVT_CHOICE(krQueryEditor::kShowOnId, krQueryEditor::OnChoiceChanged)
    EVT_BUTTON(krQueryEditor::kFontId, krQueryEditor::OnFont)
    EVT_BUTTON(krQueryEditor::kChooseId, krQueryEditor::OnChooseSubReport)
    EVT_BUTTON(krQueryEditor::kOpenId, krQueryEditor::OnOpenSubReport)
wxEND_EVENT_TABLE()

namespace {
const char* const kLayouts = tables::kReportQueryLayouts;
const char* const kQueries = tables::kReportQueries;
}  // namespace

krQueryEditor::krQueryEditor(wxWindow* parent, kcDatabase* db, unsigned queryId,
                             krPreview* preview, kcSqlNames* names)
    : wxDialog(parent, wxID_ANY, _("Query Editor"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX),
      m_db(db), m_queryId(queryId), m_preview(preview)
{
    if (parent)
        SetFont(parent->GetFont());
    // These columns get an explicit 0 before any control is bound to them, so the choices and the
    // field below start from a stored value and not from an empty one.
    for (const char* column : {"type", "DisplayPage", "RecordsPerPage"})
        if (m_db->GetString(kLayouts, column, queryId).empty())
            m_db->SetField(kLayouts, column, queryId, "0");

    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
    // Binds a field to one layout column of this query. The small minimum width lets the growable
    // grid columns decide the real width.
    auto field = [this, db, queryId](int id, const char* column) {
        auto* item = new kcItem(this, id, kLayouts, column, db, queryId);
        item->SetMinSize(wxSize(50, -1));
        return item;
    };

    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(label(_("Name")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    head->Add(new kcItem(this, kFieldId, kQueries, "name", db, queryId), 1,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    head->Add(label(_("Type")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The order matters: ApplyType compares the selected index with the ChoiceIndex of each layout
    // type, so an entry moved here would switch on the wrong controls.
    const wxString types[] = {_("Text"), _("String"), _("Image"), _("Report")};
    m_type = new kcChoice(this, kTypeId, 4, types, kLayouts, "type", db, queryId);
    head->Add(m_type, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(head, 0, wxEXPAND);

    auto* body = new wxBoxSizer(wxVERTICAL);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);

    // Cells are filled left to right, three to a row, so the empty spacers are needed: leaving one
    // out would shift each later control by one cell.
    auto* box = new wxFlexGridSizer(3, 3, 3);
    box->AddSpacer(0);
    box->Add(label(_("Horizontal")), 0, wxALIGN_CENTER);
    box->Add(label(_("Vertical")), 0, wxALIGN_CENTER);
    const struct {
        const char* title;
        const char* first;
        const char* second;
    } pairs[] = {{wxTRANSLATE("Location"), "x", "y"},
                 {wxTRANSLATE("Size"), "width", "height"},
                 {wxTRANSLATE("Spacing"), "hSpacing", "vSpacing"}};
    // wxTRANSLATE only marks the titles for the message catalogue; the translation itself happens
    // here, when the label is made.
    for (const auto& p : pairs) {
        box->Add(label(wxGetTranslation(p.title)), 0, wxALIGN_CENTER_VERTICAL);
        box->Add(field(kFieldId, p.first), 1, wxEXPAND);
        box->Add(field(kFieldId, p.second), 1, wxEXPAND);
    }
    box->Add(label(_("Columns")), 0, wxALIGN_CENTER_VERTICAL);
    box->Add(field(kFieldId, "recordsPerRow"), 1, wxEXPAND);
    box->AddSpacer(0);
    box->Add(label(_("Records Per Page")), 0, wxALIGN_CENTER_VERTICAL);
    box->Add(field(kFieldId, "RecordsPerPage"), 1, wxEXPAND);
    box->Add(label(_("[0=unlimited]")), 0, wxALIGN_CENTER_VERTICAL);
    box->Add(label(_("Show On")), 0, wxALIGN_CENTER_VERTICAL);
    const wxString pages[] = {_("All Pages"), _("1st Page"), _("All but 1st Page")};
    auto* showOn = new kcChoice(this, kShowOnId, 3, pages, kLayouts, "DisplayPage", db, queryId);
    // At least 75 pixels, but never narrower than the longest translated entry needs.
    showOn->SetMinSize(wxSize(std::max(75, showOn->GetBestSize().x), -1));
    box->Add(showOn, 0, wxEXPAND);
    box->AddSpacer(0);
    box->AddGrowableCol(1);
    box->AddGrowableCol(2);
    upper->Add(box, 1, wxEXPAND | wxALL, 5);
    upper->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL),
               0, wxEXPAND | wxTOP | wxBOTTOM, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    // Also three cells to a row: line spacing, the font button with two blanks, the Horiz and Vert
    // headings, separators, image size, then the two sub-report buttons with one blank.
    auto* kind = new wxFlexGridSizer(3, 3, 3);
    m_lineSpaceLabel = label(_("Line Spacing"));
    m_lineSpace = field(kLineSpaceId, "lineSpace");
    kind->Add(m_lineSpaceLabel, 0, wxALIGN_CENTER_VERTICAL);
    kind->Add(m_lineSpace, 1, wxEXPAND);
    kind->AddSpacer(0);
    m_font = new wxButton(this, kFontId, _("Font"));
    kind->Add(m_font, 0, wxEXPAND);
    kind->AddSpacer(0);
    kind->AddSpacer(0);
    kind->AddSpacer(0);
    kind->Add(label(_("Horiz")), 0, wxALIGN_CENTER);
    kind->Add(label(_("Vert")), 0, wxALIGN_CENTER);
    kind->Add(label(_("Separator")), 0, wxALIGN_CENTER_VERTICAL);
    m_separators[0] = field(kValueSeparatorId, "valueSeparator");
    m_separators[1] = field(kRecordSeparatorId, "recordSeparator");
    kind->Add(m_separators[0], 1, wxEXPAND);
    kind->Add(m_separators[1], 1, wxEXPAND);
    kind->Add(label(_("Img Size")), 0, wxALIGN_CENTER_VERTICAL);
    m_imageSize[0] = field(kImageWidthId, "imageWidth");
    m_imageSize[1] = field(kImageHeightId, "imageHeight");
    kind->Add(m_imageSize[0], 1, wxEXPAND);
    kind->Add(m_imageSize[1], 1, wxEXPAND);
    m_choose = new wxButton(this, kChooseId, _("Choose..."));
    m_open = new wxButton(this, kOpenId, _("&Open"));
    kind->Add(m_choose, 0, wxEXPAND | wxTOP, 7);
    kind->Add(m_open, 0, wxEXPAND | wxTOP, 7);
    kind->AddSpacer(0);
    kind->AddGrowableCol(1);
    kind->AddGrowableCol(2);
    right->Add(kind, 0, wxEXPAND);
    // Read-only and bound to a statement instead of a column. SetSubReport runs it again after
    // storing a new id; with no sub-report the left join yields a null name.
    m_subReportName = new kcQuery(
        this, kSubReportNameId, "",
        wxString::Format("select r.name from %s l left join %s r on l.subreportId=r.id "
                         "where l.id=%u",
                         kLayouts, tables::kReports, queryId),
        db, wxTE_READONLY | wxTE_MULTILINE | wxTE_RICH);
    m_subReportName->SetMinSize(wxSize(100, 25));
    right->Add(m_subReportName, 0, wxEXPAND | wxTOP, 3);
    upper->Add(right, 1, wxEXPAND | wxALL, 5);
    body->Add(upper, 0, wxEXPAND);

    body->Add(label(_("Query")), 0, wxALIGN_CENTER | wxTOP, 5);
    // The report's parameters, offered as %name% and given sample values by Check.
    const long reportId = db->GetInteger(kQueries, "reportId", queryId);
    m_queryText = new kcSqlEditor(this, kQueryTextId, kQueries, "query", db, queryId, names,
                                  ReportParameters(*db, static_cast<unsigned>(reportId)));
    // Room for a few lines at least; more as the screen allows, below.
    const int lineHeightPx = m_queryText->Field()->TextHeight(0);
    // Five text lines plus three character heights of the dialog's font as extra room.
    m_queryText->SetMinSize(wxSize(-1, kQueryMinLines * lineHeightPx + 3 * GetCharHeight()));
    body->Add(m_queryText, 1, wxEXPAND | wxALL, 5);
    top->Add(body, 1, wxEXPAND);

    top->Add(new wxButton(this, wxID_CANCEL, _("&Done")), 0, wxALIGN_CENTER | wxALL, 5);
    // Fits the dialog around the minimum sizes set above, so it has to come after the last control
    // is added and before the position and growth are worked out.
    SetSizerAndFit(top);
    top->SetSizeHints(this);

    // Over the notebook, as wide as the page up to the right edge of the queries panel.
    if (kcShell* shell = kcShell::Get(); shell && parent) {
        const wxPoint at = shell->PagesScreenRect().GetPosition();
        // The panel's right edge within its own parent: a panel at x=300 that is 400 wide gives
        // 700. The fitted width wins if it is larger, so no control is cut off.
        const int width = parent->GetPosition().x + parent->GetSize().x;
        SetSize(at.x, at.y, std::max(width, GetSize().x), GetSize().y);
    } else {
        CentreOnParent();
    }
    // The query text grows to show more lines while the dialog stays on the screen.
    const int display = wxDisplay::GetFromWindow(this);
    // The dialog may lie on no display at all; the first one is used then, as wxNOT_FOUND is no
    // valid index.
    const wxRect screen =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxRect at = GetScreenRect();
    // At most 24-5=19 more lines. With lines of 16 pixels that is 304, but with only 200 pixels
    // left below the dialog it grows by 200. A dialog already past the bottom edge gives a
    // negative number and keeps its size.
    const int grow = std::min((kQueryLines - kQueryMinLines) * lineHeightPx,
                              screen.GetBottom() - at.GetBottom());
    if (grow > 0)
        SetSize(at.width, at.height + grow);

    // From here on the handlers act in full. The first ApplyType is called by hand, since
    // OnChoiceChanged ignores whatever arrives during construction.
    m_ready = true;
    const int type = m_type->GetSelection();
    ApplyType(type);
    if (type == storedCodes::ChoiceIndex(storedCodes::LayoutType::kText))
        m_font->SetFont(LoadFont());
}

// Runs at start and after each change of type. The line spacing and the sub-report name are
// hidden, the other controls only greyed, so Layout is needed at the end to give the space of
// hidden ones away or back. A choice that matches no type, such as -1 for no selection, turns all
// of them off.
void krQueryEditor::ApplyType(int choice)
{
    using storedCodes::ChoiceIndex;
    using storedCodes::LayoutType;
    const bool text = choice == ChoiceIndex(LayoutType::kText);
    const bool strings = choice == ChoiceIndex(LayoutType::kString);
    const bool images = choice == ChoiceIndex(LayoutType::kImage);
    const bool subReport = choice == ChoiceIndex(LayoutType::kReport);
    m_font->Enable(text);
    m_lineSpaceLabel->Show(text);
    m_lineSpace->Show(text);
    for (kcItem* separator : m_separators)
        separator->Enable(strings);
    for (kcItem* size : m_imageSize)
        size->Enable(images);
    m_choose->Enable(subReport);
    m_open->Enable(subReport);
    m_subReportName->Show(subReport);
    Layout();
}

void krQueryEditor::OnText(wxCommandEvent& event)
{
    // Storing comes before the redraw, so that the preview finds the new value in the database.
    // Changes to the SQL text are stored but not redrawn on each keystroke; the queries panel
    // redraws once the dialog is done.
    SaveSendingItem(event);
    if (m_ready && event.GetId() != kQueryTextId && m_preview)
        m_preview->Redraw();
}

void krQueryEditor::OnChoiceChanged(wxCommandEvent& event)
{
    // Unlike OnText, nothing is stored before the dialog is ready, so filling a choice cannot
    // write back to its column.
    if (!m_ready)
        return;
    StoreSendingChoice(event);
    if (event.GetId() == kTypeId)
        ApplyType(m_type->GetSelection());
}

wxFont krQueryEditor::LoadFont()
{
    auto cell = [this](const char* column) {
        return m_db->GetString(kLayouts, column, m_queryId);
    };
    // The cells are passed as stored, empty ones included, and in this order: name, size, style,
    // weight, underline.
    return fontCodes::LayoutFont({cell("fontName"), cell("fontSize"), cell("fontStyle"),
                                  cell("fontWeight"), cell("fontUnderline")});
}

void krQueryEditor::SaveFont(const wxFont& font)
{
    // Checked before the first write, so a font without a name leaves the stored one whole and not
    // half replaced.
    if (font.GetFaceName().empty())
        return;
    // SetField takes an SQL expression, hence the Quote around the face name and the bare numbers
    // and NULL below.
    m_db->SetField(kLayouts, "fontName", m_queryId, m_db->Quote(font.GetFaceName()));
    m_db->SetField(kLayouts, "fontSize", m_queryId, wxString::Format("%d", font.GetPointSize()));
    m_db->SetField(kLayouts, "fontStyle", m_queryId,
                   wxString::Format("%d", fontCodes::StyleToCode(font.GetStyle())));
    m_db->SetField(kLayouts, "fontWeight", m_queryId,
                   wxString::Format("%d", fontCodes::WeightToCode(font.GetNumericWeight())));
    m_db->SetField(kLayouts, "fontUnderline", m_queryId, font.GetUnderlined() ? "1" : "NULL");
}

void krQueryEditor::OnFont(wxCommandEvent&)
{
    wxFontData data;
    data.SetInitialFont(LoadFont());
    // On Windows this hides the dialog's colour, strikeout and underline controls.
    data.EnableEffects(false);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    if (!chosen.IsOk())
        return;
    // The button wears the chosen font as a sample of it.
    m_font->SetFont(chosen);
    SaveFont(chosen);
}

void krQueryEditor::SetSubReport(unsigned reportId)
{
    m_db->SetUnsigned(kLayouts, "subReportId", m_queryId, reportId);
    m_subReportName->Run();
}

void krQueryEditor::OnChooseSubReport(wxCommandEvent&)
{
    // Stays 0 when there is no shell or nothing was chosen, and the stored sub-report is then left
    // alone.
    unsigned chosen = 0;
    {
        if (kcShell* shell = kcShell::Get())
            chosen = shell->ChooseFromClass(this, m_db, "Reports", true);
    }
    if (chosen > 0)
        SetSubReport(chosen);
}

void krQueryEditor::OnOpenSubReport(wxCommandEvent&)
{
    const wxString subReport = m_db->GetString(kLayouts, "subReportId", m_queryId);
    // With no sub-report stored there is nothing to open: the bell sounds and the dialog stays.
    if (subReport.empty()) {
        wxBell();
        return;
    }
    if (kcShell* shell = kcShell::Get())
        shell->OpenReport(wxAtoi(subReport));
    // The 0 tells krQuery to skip refilling its list and redrawing its preview, now that another
    // report has been opened.
    EndModal(0);
}

void krQueryEditor::Dump(std::ostream& out) const { out << "Dump : krQueryEditor\n"; }
