/*
 * Shows the native save dialog for a report and keeps the chosen file type and the extension of
 * the typed name in step. Two GTK signals drive this: a change of type rewrites the name, a change
 * of name picks the type, and m_syncing is held meanwhile so that the change made by one handler
 * is not answered by the other. The GTK calls are looked up by name while running, so each user of
 * them tests the pointers first and gives up quietly when one is absent. The CSV choices reach
 * m_csv when the dialog is accepted, so they are read after ShowModal.
 */
#include "app/kfSaveDialog.h"

#include "db/settings.h"

#include <wx/display.h>
#include <wx/translation.h>

#include <dlfcn.h>

#include <algorithm>

const char* const kfSaveDialog::kByteOrderMarkLabel = wxTRANSLATE(
    "CSV with a UTF-8 byte order mark");
// Short: the row of extra controls sets the dialog's narrowest width, which must fit a small
// screen.
const char* const kfSaveDialog::kNoHeaderLabel = wxTRANSLATE("CSV without column names");
// The first entry is also the default and the fallback, so the comma must stay in front.
const kfSaveDialog::SeparatorChoice kfSaveDialog::kSeparators[4] = {
    {wxTRANSLATE("CSV: commas"), ","},
    {wxTRANSLATE("CSV: semicolons"), ";"},
    {wxTRANSLATE("CSV: tabs"), "\t"},
    {wxTRANSLATE("CSV: vertical bars"), "|"},
};

// An index into this table is also the dialog's filter index, because Wildcard lists the types in
// this order. Extensions are in lower case, as SaveTypeOfName lowers the name's before comparing.
const kfSaveType kSaveTypes[] = {
    {wxTRANSLATE("Text File"), "txt", krOutputKind::kText},
    {wxTRANSLATE("Jpeg Image"), "jpg", krOutputKind::kJpeg},
    {wxTRANSLATE("PDF Document"), "pdf", krOutputKind::kPdf},
    {wxTRANSLATE("Excel Workbook"), "xlsx", krOutputKind::kXlsx},
    {wxTRANSLATE("CSV File"), "csv", krOutputKind::kCsv},
};
const int kSaveTypeCount = static_cast<int>(std::size(kSaveTypes));

namespace {

bool ValidType(int typeIndex) { return typeIndex >= 0 && typeIndex < kSaveTypeCount; }

wxString Wildcard()
{
    wxString wildcard;
    for (const kfSaveType& type : kSaveTypes) {
        // A bar goes between the pairs but not before the first: "Text File|*.txt|Jpeg
        // Image|*.jpg" and so on.
        if (!wildcard.empty())
            wildcard += "|";
        wildcard += wxString::Format("%s|*.%s", wxGetTranslation(type.label), type.extension);
    }
    return wildcard;
}

// The native dialog's own calls. The toolkit gives no way to follow its type choice and name
// field, so they are reached by name in the libraries already loaded; without them the
// dialog still works, and the path is put right when it is accepted.
template <class F>
F Native(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Laid out as GLib's GList, whose nodes are read directly: the order of the three pointers must
// not change.
struct NativeList {
    void* data;
    NativeList* next;
    NativeList* prev;
};

}  // namespace

void* FindNativeWidget(void* widget, const char* typeName, bool (*accept)(void*))
{
    auto typeOf = Native<const char* (*)(void*)>("g_type_name_from_instance");
    auto containerType = Native<unsigned long (*)()>("gtk_container_get_type");
    auto isA = Native<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    auto children = Native<NativeList* (*)(void*)>("gtk_container_get_children");
    auto freeList = Native<void (*)(NativeList*)>("g_list_free");
    if (!widget || !typeOf || !containerType || !isA || !children || !freeList)
        return nullptr;
    // The widget itself is tested before its children. One of the right type that `accept` refuses
    // is still searched below.
    if (wxString(typeOf(widget)) == typeName && (!accept || accept(widget)))
        return widget;
    if (!isA(widget, containerType()))
        return nullptr;
    void* found = nullptr;
    NativeList* list = children(widget);
    for (NativeList* i = list; i && !found; i = i->next)
        found = FindNativeWidget(i->data, typeName, accept);
    // The list's nodes belong to the caller and are freed here; the widgets they point to stay
    // with their container.
    freeList(list);
    return found;
}

int SaveTypeOfName(const wxString& name)
{
    // Looks behind the last slash only, so that a dot in a folder's name is not taken for an
    // extension: "/a.pdf/report" gives -1.
    const wxString file = name.AfterLast('/');
    if (!file.Contains("."))
        return -1;
    const wxString extension = file.AfterLast('.').Lower();
    for (int i = 0; i < kSaveTypeCount; ++i)
        if (extension == kSaveTypes[i].extension)
            // The engine's rule decides what the name is written as.
            return OutputKindOf(name) == kSaveTypes[i].kind ? i : -1;
    return -1;
}

wxString NameForSaveType(const wxString& name, int typeIndex)
{
    if (name.empty() || !ValidType(typeIndex))
        return name;
    const int own = SaveTypeOfName(name);
    if (own == typeIndex)
        return name;
    // Only a known extension is replaced. With the PDF type "sales.csv" becomes "sales.pdf", while
    // "sales.v2" keeps its ending and becomes "sales.v2.pdf".
    const wxString base = own >= 0 ? name.BeforeLast('.') : name;
    return base + "." + kSaveTypes[typeIndex].extension;
}

wxString PathForSaveType(const wxString& path, int typeIndex)
{
    if (SaveTypeOfName(path) >= 0)
        return path;
    return NameForSaveType(path, typeIndex);
}

// Each side is cut by itself: in an area of 1000 by 600 the limits are 900 and 480, so 950 by 400
// becomes 900 by 400.
wxSize SaveDialogSize(const wxSize& natural, const wxSize& area)
{
    // A tenth of the width and a fifth of the height stay free for the title bar, the
    // desktop's panels and a margin.
    return wxSize(std::min(natural.x, area.x * 9 / 10), std::min(natural.y, area.y * 4 / 5));
}

kfSaveDialog::kfSaveDialog(wxWindow* parent)
    : wxFileDialog(parent, _("Save report to where ?"), settings::StartFolder(),
                   "KAVO_Report.txt", Wildcard(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT)
{
    // The hook is called while the dialog runs, so it has to live that long; as a member it does.
    SetCustomizeHook(m_csv);
    ConnectNameAndType();
}

void kfSaveDialog::ConnectNameAndType()
{
    using SignalConnect = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    auto connect = Native<SignalConnect>("g_signal_connect_data");
    void* chooser = GetHandle();
    if (!connect || !chooser)
        return;
    // "notify::filter" passes the chooser, the property and the user data, "changed" only the
    // entry and the user data. The handlers' parameters must match, as the casts hide any
    // difference from the compiler.
    connect(chooser, "notify::filter", reinterpret_cast<void*>(&kfSaveDialog::OnTypeChanged),
            this, nullptr, 0);
    if (void* entry = FindNativeWidget(chooser, "GtkFileChooserEntry"))
        connect(entry, "changed", reinterpret_cast<void*>(&kfSaveDialog::OnNameChanged), this,
                nullptr, 0);
}

wxString kfSaveDialog::CurrentName() const
{
    auto currentName = Native<char* (*)(void*)>("gtk_file_chooser_get_current_name");
    auto freeText = Native<void (*)(void*)>("g_free");
    // Both calls are required, since the text GTK returns is a copy that the caller must free.
    if (!currentName || !freeText || !GetHandle())
        return GetFilename();
    char* text = currentName(GetHandle());
    const wxString name = text ? wxString::FromUTF8(text) : wxString();
    freeText(text);
    return name;
}

void kfSaveDialog::OnTypeChanged(void*, void*, void* self)
{
    auto* dialog = static_cast<kfSaveDialog*>(self);
    auto setName = Native<void (*)(void*, const char*)>("gtk_file_chooser_set_current_name");
    if (dialog->m_syncing || !setName)
        return;
    const wxString name = dialog->CurrentName();
    const wxString wanted = NameForSaveType(name, dialog->GetFilterIndex());
    if (wanted == name)
        return;
    // Setting the name makes the entry report a change; the flag keeps OnNameChanged from acting
    // on it.
    dialog->m_syncing = true;
    setName(dialog->GetHandle(), wanted.utf8_str());
    dialog->m_syncing = false;
}

void kfSaveDialog::OnNameChanged(void*, void* self)
{
    auto* dialog = static_cast<kfSaveDialog*>(self);
    if (dialog->m_syncing)
        return;
    // An unfinished "report.pd" has no type and leaves the filter alone; "report.pdf" selects
    // index 2.
    const int type = SaveTypeOfName(dialog->CurrentName());
    if (type < 0 || type == dialog->GetFilterIndex())
        return;
    dialog->m_syncing = true;
    dialog->SetFilterIndex(type);
    dialog->m_syncing = false;
}

wxSize kfSaveDialog::ShownSize() const
{
    auto windowSize = Native<void (*)(void*, int*, int*)>("gtk_window_get_size");
    int width = 0, height = 0;
    if (windowSize && GetHandle())
        windowSize(GetHandle(), &width, &height);
    // Stays 0 by 0 when the size cannot be asked for, which FitToScreen takes as nothing to fit.
    return wxSize(width, height);
}

void kfSaveDialog::FitToScreen()
{
    auto resize = Native<void (*)(void*, int, int)>("gtk_window_resize");
    auto move = Native<void (*)(void*, int, int)>("gtk_window_move");
    const wxSize natural = ShownSize();
    if (!resize || !move || natural.x <= 0)
        return;
    const int display = GetParent() ? wxDisplay::GetFromWindow(GetParent()) : wxNOT_FOUND;
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const wxSize fitted = SaveDialogSize(natural, area.GetSize());
    if (fitted == natural)
        return;
    resize(GetHandle(), fitted.x, fitted.y);
    // Centres within the free area, whose origin need not be 0: with x 1920, width 1000 and a
    // fitted width of 900 the left edge is at 1970.
    move(GetHandle(), area.x + (area.width - fitted.x) / 2,
         area.y + (area.height - fitted.y) / 2);
}

int kfSaveDialog::ShowModal()
{
    // The native dialog takes its size from its font when it is shown; it is cut down once
    // it stands.
    CallAfter(&kfSaveDialog::FitToScreen);
    // Blocks until the dialog closes, so the fitting has to be queued beforehand; the dialog's
    // event loop then runs it.
    return wxFileDialog::ShowModal();
}

void kfSaveDialog::CsvChoices::AddCustomControls(wxFileDialogCustomize& customizer)
{
    m_byteOrderMarkBox = customizer.AddCheckBox(wxGetTranslation(kByteOrderMarkLabel));
    wxString labels[WXSIZEOF(kSeparators)];
    for (size_t i = 0; i < WXSIZEOF(kSeparators); ++i)
        labels[i] = wxGetTranslation(kSeparators[i].label);
    m_separatorChoice = customizer.AddChoice(WXSIZEOF(kSeparators), labels);
    // Shows the comma as chosen from the start, in agreement with the default of `separator`.
    m_separatorChoice->SetSelection(0);
    m_noHeaderBox = customizer.AddCheckBox(wxGetTranslation(kNoHeaderLabel));
}

void kfSaveDialog::CsvChoices::TransferDataFromCustomControls()
{
    byteOrderMark = m_byteOrderMarkBox && m_byteOrderMarkBox->GetValue();
    // With nothing selected the index is -1; the range test below turns that into the comma.
    const int chosen = m_separatorChoice ? m_separatorChoice->GetSelection() : 0;
    separator =
        kSeparators[chosen >= 0 && chosen < static_cast<int>(WXSIZEOF(kSeparators)) ? chosen : 0]
            .separator;
    // The box asks for the opposite of the field: ticked means no column names.
    header = !(m_noHeaderBox && m_noHeaderBox->GetValue());
}
