#pragma once
// The reports page's Save dialog: where to save and as what kind, with the choices of a CSV
// file: a UTF-8 byte order mark (some spreadsheet programs read UTF-8 only with one), the
// separator of its fields and whether its queries' records start with their column names.
// The file type and the name's extension always agree: choosing a type rewrites the
// extension, typing a known extension chooses its type. It is kept small enough for a small
// screen.

#include "output/krOutputKind.h"

#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/gdicmn.h>

// The dialog's file types, in the order it offers them.
struct kfSaveType {
    const char* label;      // "PDF Document"
    const char* extension;  // "pdf"
    krOutputKind kind;
};
extern const kfSaveType kSaveTypes[];
extern const int kSaveTypeCount;

// The type whose extension `name` ends in (in any letter case); -1 when it ends in none of
// them, as while an extension is still being typed.
int SaveTypeOfName(const wxString& name);
// `name` made to agree with type `typeIndex`: a name of another type gets that type's
// extension in place of its own, a name without one of the types' extensions gets it added.
// An empty name, or a name of that type already, is kept.
wxString NameForSaveType(const wxString& name, int typeIndex);
// The path a Save writes to: the name's own type wins when it has one (OutputKindOf reads
// it from the path); otherwise the chosen type's extension is added.
wxString PathForSaveType(const wxString& path, int typeIndex);
// The dialog's size on a screen whose free area is `area`: its natural size, cut down so
// that it fits there with room for the window's title bar.
wxSize SaveDialogSize(const wxSize& natural, const wxSize& area);

// The first native widget below `widget` whose toolkit type is `typeName` (and which
// `accept`, when given, takes), depth first; null when there is none.
void* FindNativeWidget(void* widget, const char* typeName, bool (*accept)(void*) = nullptr);

#include <string>

class kfSaveDialog : public wxFileDialog {
public:
    explicit kfSaveDialog(wxWindow* parent);

    int ShowModal() override;

    // The CSV choices as they were when the dialog was accepted.
    bool ByteOrderMark() const { return m_csv.byteOrderMark; }
    const std::string& CsvSeparator() const { return m_csv.separator; }  // UTF-8
    bool CsvHeader() const { return m_csv.header; }
    // The file name as it stands in the dialog's name field.
    wxString CurrentName() const;
    // The dialog's size on screen in pixels (the toolkit's own figures say nothing while
    // the native dialog is open).
    wxSize ShownSize() const;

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

    void ConnectNameAndType();
    void FitToScreen();
    static void OnTypeChanged(void* chooser, void* property, void* self);
    static void OnNameChanged(void* entry, void* self);

    CsvChoices m_csv;
    bool m_syncing = false;
};
