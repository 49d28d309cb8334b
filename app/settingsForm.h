#pragma once
// The form of a settings dialog: a label and its control a row, in two columns whose second
// grows with the dialog, and Save and Cancel in the last row.

#include <wx/string.h>

class wxDialog;
class wxFlexGridSizer;
class wxTextCtrl;

class SettingsForm {
public:
    SettingsForm(wxDialog* dialog, int fieldWidthPx);

    // A text field named after its settings key, so that tests and diagnostics can find it.
    wxTextCtrl* AddField(const wxString& label, const char* key, const wxString& value,
                         long style = 0);
    // The label of a row whose control the dialog adds to Grid() itself.
    void AddLabel(const wxString& label);
    wxFlexGridSizer* Grid() const { return m_grid; }
    // Save (the default button: Enter in any field saves, as in every settings dialog of the
    // desktop) and Cancel (Escape), then the dialog laid out and centred on its parent.
    void Finish(int saveId, int cancelId);

private:
    wxDialog* m_dialog;
    int m_fieldWidthPx;
    wxFlexGridSizer* m_grid;
};
