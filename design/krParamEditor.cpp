/*
 * Builds a dialog over one parameter row and shows it until it is closed, all within the
 * constructor. Each input is bound at creation to a table, a column and the row id, so there is no
 * OK step: text events go to SaveSendingItem() and choice events to the control's own OnChoice().
 * The quick pick class can be chosen only while the type is quick pick, which is checked before
 * the dialog is shown and after each change of type.
 */
#include "design/krParamEditor.h"

#include "db/kcDatabase.h"
#include "report/storedCodes.h"
#include "report/tables.h"
#include "design/kcChoice.h"
#include "design/kcItem.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <ostream>

// Name and prompt share kFieldId, so one entry serves both, and the event itself has to tell which
// of them sent it.
wxBEGIN_EVENT_TABLE(krParamEditor, wxDialog)
    EVT_TEXT(krParamEditor::kFieldId, krParamEditor::OnText)
    EVT_CHOICE(krParamEditor::kTypeId, krParamEditor::OnType)
    EVT_CHOICE(krParamEditor::kClassId, krParamEditor::OnClass)
wxEND_EVENT_TABLE()

krParamEditor::krParamEditor(wxWindow* parent, kcDatabase* db, unsigned parameterId)
    : wxDialog(parent, wxID_ANY, _("Parameter Editor"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_db(db), m_id(parameterId)
{
    // Set before the controls are created, because a child window takes its parent's font at
    // creation.
    if (parent)
        SetFont(parent->GetFont());
    const char* const table = tables::kReportParameters;

    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, _("Name")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 5);
    nameRow->Add(new kcItem(this, kFieldId, table, "name", db, parameterId), 1,
                 wxALIGN_CENTER_VERTICAL);
    box->Add(nameRow, 0, wxEXPAND | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The positions matter: they are compared with storedCodes::ChoiceIndex(), and the parameter
    // list's SQL names the same codes 0 to 3.
    const wxString types[] = {_("Date"), _("Money"), _("Number"), _("QuickPick")};
    m_type = new kcChoice(this, kTypeId, 4, types, table, "paramType", db, parameterId);
    m_class = new kcStringChoice(this, kClassId, 0, nullptr, table, "paramClass", db,
                                 parameterId);
    m_class->SetMinSize(wxSize(110, -1));
    auto* prompt = new kcItem(this, kFieldId, table, "prompt", db, parameterId,
                              wxDefaultValidator, wxTE_MULTILINE);
    prompt->SetMinSize(wxSize(220, 60));
    // Each control under its label.
    auto column = [this, row](const wxString& label, wxWindow* control, int proportion) {
        auto* labelled = new wxBoxSizer(wxVERTICAL);
        labelled->Add(new wxStaticText(this, wxID_ANY, label), 0, wxBOTTOM, 3);
        labelled->Add(control, proportion, wxEXPAND);
        // The proportion counts in both sizers: Prompt, with 1, takes the spare width and height,
        // while the two choices, with 0, keep their height.
        row->Add(labelled, proportion, wxEXPAND | wxALL, 5);
    };
    column(_("Type"), m_type, 0);
    column(_("Quick pick class"), m_class, 0);
    column(_("Prompt"), prompt, 1);
    box->Add(row, 1, wxEXPAND);
    // wxDialog closes on wxID_CANCEL by itself, so the button needs no handler. Nothing is taken
    // back on closing.
    box->Add(new wxButton(this, wxID_CANCEL, _("Done")), 0, wxALIGN_CENTER | wxALL, 5);

    if (kcResult classes = db->RunQuery(
            wxString::Format("select class from %s group by class;", tables::kQuickPicks))) {
        while (classes.Next())
            if (!classes.Field(0).empty())
                m_class->Append(classes.Field(0));
    }
    // The control was created without entries, so it is reloaded now that they exist.
    m_class->Reload();
    m_class->Enable(m_type->GetSelection() ==
                    storedCodes::ChoiceIndex(storedCodes::ParameterType::kQuickPick));

    SetSizerAndFit(box);
    box->SetSizeHints(this);
    CentreOnScreen(wxBOTH);
    // Returns only when the dialog is closed, so all set-up has to come before it.
    ShowModal();
}

void krParamEditor::OnText(wxCommandEvent& event) { SaveSendingItem(event); }

void krParamEditor::OnType(wxCommandEvent& event)
{
    // The control handles the event first, so the test below sees the selection it ends up with.
    // Only the enabled state follows; a class chosen earlier is not cleared here.
    m_type->OnChoice(event);
    m_class->Enable(m_type->GetSelection() ==
                    storedCodes::ChoiceIndex(storedCodes::ParameterType::kQuickPick));
}

void krParamEditor::OnClass(wxCommandEvent& event) { m_class->OnChoice(event); }

void krParamEditor::Dump(std::ostream& out) const { out << "Dump : krParamEditor\n"; }
