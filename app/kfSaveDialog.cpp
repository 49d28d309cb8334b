#include "app/kfSaveDialog.h"

#include "db/settings.h"

const char* const kfSaveDialog::kByteOrderMarkLabel = "CSV with a UTF-8 byte order mark";

kfSaveDialog::kfSaveDialog(wxWindow* parent)
    : wxFileDialog(parent, "Save report to where ?", settings::StartFolder(), "KAVO_Report.txt",
                   "Text File|*.txt|Jpeg Image|*.jpg|PDF Document|*.pdf|"
                   "Excel Workbook|*.xlsx|CSV File|*.csv",
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT)
{
    SetCustomizeHook(m_byteOrderMark);
}

void kfSaveDialog::ByteOrderMarkChoice::AddCustomControls(wxFileDialogCustomize& customizer)
{
    m_box = customizer.AddCheckBox(kByteOrderMarkLabel);
}

void kfSaveDialog::ByteOrderMarkChoice::TransferDataFromCustomControls()
{
    m_checked = m_box && m_box->GetValue();
}
