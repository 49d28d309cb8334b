#pragma once
// The reports page's Save dialog: where to save and as what kind, with the choices of a CSV
// file: a UTF-8 byte order mark (some spreadsheet programs read UTF-8 only with one), the
// separator of its fields and whether its queries' records start with their column names.

#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>

#include <string>

class kfSaveDialog : public wxFileDialog {
public:
    explicit kfSaveDialog(wxWindow* parent);

    // The CSV choices as they were when the dialog was accepted.
    bool ByteOrderMark() const { return m_csv.byteOrderMark; }
    const std::string& CsvSeparator() const { return m_csv.separator; }  // UTF-8
    bool CsvHeader() const { return m_csv.header; }

    static const char* const kByteOrderMarkLabel;
    static const char* const kNoHeaderLabel;
    // The separators offered, the comma first: what the choice shows and what it gives.
    struct SeparatorChoice {
        const char* label;
        const char* separator;
    };
    static const SeparatorChoice kSeparators[4];

private:
    class CsvChoices : public wxFileDialogCustomizeHook {
    public:
        void AddCustomControls(wxFileDialogCustomize& customizer) override;
        void TransferDataFromCustomControls() override;

        bool byteOrderMark = false;
        std::string separator = kSeparators[0].separator;
        bool header = true;

    private:
        wxFileDialogCheckBox* m_byteOrderMarkBox = nullptr;
        wxFileDialogChoice* m_separatorChoice = nullptr;
        wxFileDialogCheckBox* m_noHeaderBox = nullptr;
    };

    CsvChoices m_csv;
};
