#pragma once
// The reports page's Save dialog: where to save and as what kind, with a check box for CSV
// files that spreadsheet programs read only with a UTF-8 byte order mark.

#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>

class kfSaveDialog : public wxFileDialog {
public:
    explicit kfSaveDialog(wxWindow* parent);

    // The check box as it was when the dialog was accepted.
    bool ByteOrderMark() const { return m_byteOrderMark.IsChecked(); }

    static const char* const kByteOrderMarkLabel;

private:
    class ByteOrderMarkChoice : public wxFileDialogCustomizeHook {
    public:
        void AddCustomControls(wxFileDialogCustomize& customizer) override;
        void TransferDataFromCustomControls() override;
        bool IsChecked() const { return m_checked; }

    private:
        wxFileDialogCheckBox* m_box = nullptr;
        bool m_checked = false;
    };

    ByteOrderMarkChoice m_byteOrderMark;
};
