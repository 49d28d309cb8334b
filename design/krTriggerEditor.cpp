/*
 * Edits one trigger row in a modal dialog in which each control writes its own column, so there is
 * no final save and closing cannot undo anything. The constructor builds the rows, lets ApplyStyle
 * enable those the stored output style uses, and then blocks until the dialog is closed. Later
 * events go to small handlers: text changes are saved through the sending field, a new style is
 * stored before the rows are enabled again, and check boxes write 1 or NULL. ApplyStyle uses
 * nearly every control, so it may run only after all of them exist.
 */
#include "design/krTriggerEditor.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/kcChoice.h"
#include "design/kcItem.h"
#include "report/krTriggerRules.h"
#include "db/settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cmndata.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/printdlg.h>
#include "report/storedCodes.h"

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <ostream>

wxBEGIN_EVENT_TABLE(krTriggerEditor, wxDialog)
    EVT_TEXT(krTriggerEditor::kFieldId, krTriggerEditor::OnText)
    EVT_TEXT(krTriggerEditor::kServerId, krTriggerEditor::OnText)
    EVT_TEXT(krTriggerEditor::kPathId, krTriggerEditor::OnText)
    EVT_TEXT(krTriggerEditor::kAttachmentId, krTriggerEditor::OnText)
    EVT_TEXT(krTriggerEditor::kUsernameId, krTriggerEditor::OnText)
    EVT_TEXT(krTriggerEditor::kPasswordId, krTriggerEditor::OnText)
    EVT_CHOICE(krTriggerEditor::kStyleId, krTriggerEditor::OnStyle)
    EVT_CHECKBOX(krTriggerEditor::kTextOnlyId, krTriggerEditor::OnCheck)
    EVT_CHECKBOX(krTriggerEditor::kPassiveId, krTriggerEditor::OnCheck)
    EVT_BUTTON(krTriggerEditor::kPrintSetupId, krTriggerEditor::OnPrintSetup)
    EVT_BUTTON(krTriggerEditor::kBrowseId, krTriggerEditor::OnBrowse)
wxEND_EVENT_TABLE()

krTriggerEditor::krTriggerEditor(wxWindow* parent, kcDatabase* db, unsigned triggerId)
    : wxDialog(parent, wxID_ANY, _("Trigger Editor"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_db(db), m_id(triggerId)
{
    // Set before any child is made, so that the controls take over this font and are measured with
    // it.
    if (parent)
        SetFont(parent->GetFont());
    const char* const table = tables::kReportTriggers;
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
    // Ties a text field to one column of this trigger's row. The minimum width is fixed, while -1
    // leaves the height to the control.
    auto field = [&](int id, const char* column, long style = 0) {
        auto* item = new kcItem(this, id, table, column, db, triggerId, wxDefaultValidator,
                                style);
        // Paths and server names are long; the toolkit's default width shows little of them.
        item->SetMinSize(wxSize(FromDIP(240), -1));
        return item;
    };
    // One grid for every row, so that labels and fields line up in two columns.
    auto* grid = new wxFlexGridSizer(3, 4, 6);
    grid->AddGrowableCol(1);
    const int labelFlags = wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT;
    const int extraFlags = wxALIGN_CENTER_VERTICAL | wxALIGN_LEFT;
    // The grid fills its cells from left to right, so each row has to add exactly three. Without
    // the spacer, the next row's label would land in this row's third column.
    auto addRow = [&](wxStaticText* text, wxWindow* control, wxWindow* extra) {
        grid->Add(text, 0, labelFlags);
        grid->Add(control, 1, wxEXPAND);
        if (extra)
            grid->Add(extra, 0, extraFlags);
        else
            grid->AddSpacer(0);
    };

    addRow(label(_("Trigger Name")), field(kFieldId, "name"), nullptr);
    auto* textOnly = new wxCheckBox(this, kTextOnlyId, _("Text Only"));
    // Any stored text ticks the box, even "0"; unticked therefore has to be stored as NULL, as
    // OnCheck does.
    textOnly->SetValue(!db->GetString(table, "textOnly", triggerId).empty());
    addRow(label(_("Copies")), field(kFieldId, "runAmount"), textOnly);

    // ApplyStyle compares the selected position with storedCodes::ChoiceIndex, so the order here
    // must agree with that mapping. Moving an entry would enable the wrong rows for it.
    const wxString styles[] = {_("Screen"), _("Printer"), _("My Computer"), _("Another Computer"),
                               _("E-mail")};
    m_style = new kcChoice(this, kStyleId, WXSIZEOF(styles), styles, table, "outputStyle", db,
                           triggerId);
    // No style stored means the screen (as a run reads it): show it so, without writing.
    if (m_style->GetSelection() == wxNOT_FOUND &&
        db->GetString(table, "outputStyle", triggerId).empty())
        m_style->SetSelection(storedCodes::ChoiceIndex(storedCodes::OutputStyle::kScreen));
    m_printSetup = new wxButton(this, kPrintSetupId, _("Print Setup"));
    addRow(label(_("Output")), m_style, m_printSetup);

    // Label and field are kept together as a Row because ApplyStyle switches both, and renames
    // this label for e-mail.
    m_path = {label(_("File Path")), field(kPathId, "path")};
    m_browse = new wxButton(this, kBrowseId, _("&Browse"));
    addRow(m_path.label, m_path.field, m_browse);

    // E-mail: the recipients go in the path, the attachment's file name (and kind) here.
    m_attachment = {label(_("Attachment")), field(kAttachmentId, "device")};
    addRow(m_attachment.label, m_attachment.field, nullptr);

    m_server = {label(_("Server")), field(kServerId, "server")};
    m_passive = new wxCheckBox(this, kPassiveId, _("Passive Mode"));
    m_passive->SetValue(!db->GetString(table, "passive", triggerId).empty());
    addRow(m_server.label, m_server.field, m_passive);

    m_username = {label(_("Username")), field(kUsernameId, "username")};
    addRow(m_username.label, m_username.field, nullptr);
    m_password = {label(_("Password")), field(kPasswordId, "password", wxTE_PASSWORD)};
    addRow(m_password.label, m_password.field, nullptr);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 1, wxEXPAND | wxALL, 10);
    box->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
    // With wxID_CANCEL, the Escape key and the close box end the dialog in the same way as this
    // button. Nothing is lost by that, as the changes are already stored.
    box->Add(new wxButton(this, wxID_CANCEL, _("&Done")), 0, wxALIGN_CENTER | wxALL, 5);

    // Runs before the sizer is set, so that the fit below measures the final label, "Recipients"
    // for a stored e-mail trigger.
    ApplyStyle();
    SetSizerAndFit(box);
    Centre(wxBOTH);
    // Blocks until the dialog is closed, so code after the constructor call in the caller sees the
    // edited row.
    ShowModal();
}

void krTriggerEditor::ApplyStyle()
{
    using storedCodes::ChoiceIndex;
    using storedCodes::OutputStyle;
    // A position in the list, or wxNOT_FOUND when nothing is selected. That matches no style
    // below, so all the route settings are then disabled, as they are for the screen.
    const int style = m_style->GetSelection();
    const bool email = style == ChoiceIndex(OutputStyle::kEmail);
    // E-mail counts as a file style because it uses the path field too. Choosing it enables the
    // path and attachment rows but leaves Browse and the server rows disabled.
    const bool file = style == ChoiceIndex(OutputStyle::kSaveFile) ||
                      style == ChoiceIndex(OutputStyle::kSendFtp) || email;
    const bool ftp = style == ChoiceIndex(OutputStyle::kSendFtp);
    m_printSetup->Enable(style == ChoiceIndex(OutputStyle::kPrinter));
    m_browse->Enable(style == ChoiceIndex(OutputStyle::kSaveFile));
    for (const Row& r : {m_path})
        r.label->Enable(file), r.field->Enable(file);
    // E-mail keeps its recipients in the path column: the row says what it holds.
    const wxString pathLabel = email ? _("Recipients") : _("File Path");
    // Only a changed label needs a new layout. The sizer is still null when the constructor makes
    // the first call, and the fit is then left to SetSizerAndFit.
    if (m_path.label->GetLabel() != pathLabel) {
        m_path.label->SetLabel(pathLabel);
        if (GetSizer())
            Fit();
    }
    m_path.field->SetToolTip(email ? _("The recipients' addresses, separated by commas")
                                   : wxString());
    m_attachment.label->Enable(email);
    m_attachment.field->Enable(email);
    m_attachment.field->SetToolTip(
        _("The attached file's name; its extension (.pdf, .txt, ...) "
          "says what it holds"));
    for (const Row& r : {m_server, m_username, m_password})
        r.label->Enable(ftp), r.field->Enable(ftp);
    m_passive->Enable(ftp);
}

// One handler serves every text field, and the name and copies fields even share an id, so the
// column must be found from the sending control and not from the id.
void krTriggerEditor::OnText(wxCommandEvent& event) { SaveSendingItem(event); }

void krTriggerEditor::OnStyle(wxCommandEvent& event)
{
    // The dialog's event table takes the choice event, so it is handed on to the control first.
    // ApplyStyle then reads the new selection; without it the previous route's fields would stay
    // enabled.
    m_style->OnChoice(event);
    ApplyStyle();
}

void krTriggerEditor::OnCheck(wxCommandEvent& event)
{
    // Only two boxes are routed here, and any id but kTextOnlyId means the passive column. A third
    // box needs its own case, or it would overwrite that setting.
    const char* column = event.GetId() == kTextOnlyId ? "textOnly" : "passive";
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(event.GetId()));
    const bool ticked = box ? box->GetValue() : event.IsChecked();
    m_db->SetField(tables::kReportTriggers, column, m_id, ticked ? "1" : "NULL");
}

void krTriggerEditor::OnPrintSetup(wxCommandEvent&)
{
    wxPrintDialogData dialogData;
    // The dialog's own defaults serve twice: as the base for reading the stored setup and as the
    // replacement when that setup is not usable, for instance as judged by PrintDataUsable for
    // this workstation.
    const wxPrintData fresh = dialogData.GetPrintData();
    const wxPrintData stored = triggerRules::TriggerPrintData(*m_db, m_id, fresh);
    dialogData.SetPrintData(triggerRules::PrintDataUsable(stored) ? stored : fresh);
    wxPrintDialog dialog(this, &dialogData);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Read from the dialog, which works on its own copy of the data; `dialogData` still holds the
    // values from before. Cancel has returned above, so the stored setup is then unchanged.
    triggerRules::StorePrintData(*m_db, m_id, dialog.GetPrintDialogData().GetPrintData());
}

void krTriggerEditor::OnBrowse(wxCommandEvent&)
{
    // Split so that the file dialog opens where the current path points: "reports/a.pdf" starts in
    // "reports" with "a.pdf" filled in. A bare file name or an empty field has no folder and
    // starts in settings::StartFolder().
    const wxFileName current(m_path.field->GetValue());
    const wxString path = wxFileSelector(_("Save report to where ?"),
                                         current.GetPath().empty() ? settings::StartFolder()
                                                                   : current.GetPath(),
                                         current.GetFullName(), wxEmptyString,
                                         _("Text File|*.txt|Jpeg Image|*.jpg|PDF Document|*.pdf|"
                                           "Excel Workbook|*.xlsx|CSV File|*.csv"),
                                         wxFD_SAVE, this);
    // Setting the text stores it, as typing would.
    settings::RememberFolder(path);
    // An empty result means the dialog was cancelled, and writing it would erase the stored path.
    // SetValue is needed here because it sends a text event, which ChangeValue would not.
    if (!path.empty())
        m_path.field->SetValue(path);
}

void krTriggerEditor::Dump(std::ostream& out) const { out << "Dump : krTriggerEditor\n"; }
