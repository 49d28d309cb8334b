/*
 * Lays out a caller's dialog as a grid of label and control pairs, filled left to right in the
 * order of the calls. The closing call must come once and last: it adds the buttons, hands the
 * grid to the dialog and sizes it.
 */
#include "app/settingsForm.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

SettingsForm::SettingsForm(wxDialog* dialog, int fieldWidthPx)
    : m_dialog(dialog), m_fieldWidthPx(fieldWidthPx), m_grid(new wxFlexGridSizer(2, 5, 5))
{
    m_grid->AddGrowableCol(1);
}

wxTextCtrl* SettingsForm::AddField(const wxString& label, const char* key, const wxString& value,
                                   long style)
{
    AddLabel(label);
    auto* field = new wxTextCtrl(m_dialog, wxID_ANY, value, wxDefaultPosition,
                                 wxSize(m_fieldWidthPx, -1), style, wxDefaultValidator, key);
    m_grid->Add(field, 1, wxEXPAND);
    return field;
}

void SettingsForm::AddLabel(const wxString& label)
{
    m_grid->Add(new wxStaticText(m_dialog, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
}

void SettingsForm::Finish(int saveId, int cancelId)
{
    auto* save = new wxButton(m_dialog, saveId, _("&Save"));
    m_grid->Add(save, 0, wxALIGN_LEFT);
    m_grid->Add(new wxButton(m_dialog, cancelId, _("&Cancel")), 0, wxALIGN_RIGHT);
    save->SetDefault();
    m_dialog->SetAffirmativeId(saveId);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_grid, 1, wxEXPAND | wxALL, 10);
    // The fitted size also becomes the dialog's minimum, so the rows must be in by now. Centring
    // comes after because it depends on that size.
    m_dialog->SetSizerAndFit(box);
    m_dialog->SetEscapeId(cancelId);
    m_dialog->CentreOnParent();
}
