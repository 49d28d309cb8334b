#include "app/kfSaveDialog.h"

#include "db/settings.h"

const char* const kfSaveDialog::kByteOrderMarkLabel = "CSV with a UTF-8 byte order mark";
// Short: the row of extra controls sets the dialog's narrowest width, which must fit a small
// screen.
const char* const kfSaveDialog::kNoHeaderLabel = "CSV without column names";
const kfSaveDialog::SeparatorChoice kfSaveDialog::kSeparators[4] = {
    {"CSV: commas", ","},
    {"CSV: semicolons", ";"},
    {"CSV: tabs", "\t"},
    {"CSV: vertical bars", "|"},
};

kfSaveDialog::kfSaveDialog(wxWindow* parent)
    : wxFileDialog(parent, "Save report to where ?", settings::StartFolder(), "KAVO_Report.txt",
                   "Text File|*.txt|Jpeg Image|*.jpg|PDF Document|*.pdf|"
                   "Excel Workbook|*.xlsx|CSV File|*.csv",
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT)
{
    SetCustomizeHook(m_csv);
}

void kfSaveDialog::CsvChoices::AddCustomControls(wxFileDialogCustomize& customizer)
{
    m_byteOrderMarkBox = customizer.AddCheckBox(kByteOrderMarkLabel);
    wxString labels[WXSIZEOF(kSeparators)];
    for (size_t i = 0; i < WXSIZEOF(kSeparators); ++i)
        labels[i] = kSeparators[i].label;
    m_separatorChoice = customizer.AddChoice(WXSIZEOF(kSeparators), labels);
    m_separatorChoice->SetSelection(0);
    m_noHeaderBox = customizer.AddCheckBox(kNoHeaderLabel);
}

void kfSaveDialog::CsvChoices::TransferDataFromCustomControls()
{
    byteOrderMark = m_byteOrderMarkBox && m_byteOrderMarkBox->GetValue();
    const int chosen = m_separatorChoice ? m_separatorChoice->GetSelection() : 0;
    separator = kSeparators[chosen >= 0 && chosen < static_cast<int>(WXSIZEOF(kSeparators))
                                ? chosen
                                : 0]
                    .separator;
    header = !(m_noHeaderBox && m_noHeaderBox->GetValue());
}
