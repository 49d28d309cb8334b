// The Save dialog under a user's hands: the file type chosen with the mouse and keys rewrites
// the name's extension, a name typed with an extension chooses its type, what is written is
// what they say, and the dialog fits the screen (scripts/test with VEXA_SCREEN=900x600 gives
// the small one). VEXA_SCREENSHOT_DIR, when set, gets a picture of the dialog as it stands.

#include "app/kfReport.h"
#include "app/kfSaveDialog.h"
#include "app/myConfig.h"
#include "db/settings.h"
#include "report/tables.h"
#include "tests/design/designFixture.h"
#include "tests/support/modal.h"

#include <wx/display.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using testing_support::PumpEvents;

namespace {

template <class F>
F Native(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// The dialog's list of file types, not the CSV separator's beside it: the one that shows a
// type.
bool ShowsASaveType(void* combo)
{
    auto activeText = Native<char* (*)(void*)>("gtk_combo_box_text_get_active_text");
    auto freeText = Native<void (*)(void*)>("g_free");
    if (!activeText || !freeText)
        return false;
    char* text = activeText(combo);
    bool type = false;
    for (int i = 0; text && i < kSaveTypeCount; ++i)
        type = type || wxString::FromUTF8(text) == kSaveTypes[i].label;
    freeText(text);
    return type;
}

// Where a native widget of the dialog stands on the screen.
wxRect NativeScreenRect(void* dialog, void* widget)
{
    auto translate = Native<int (*)(void*, void*, int, int, int*, int*)>(
        "gtk_widget_translate_coordinates");
    auto window = Native<void* (*)(void*)>("gtk_widget_get_window");
    auto origin = Native<int (*)(void*, int*, int*)>("gdk_window_get_origin");
    auto width = Native<int (*)(void*)>("gtk_widget_get_allocated_width");
    auto height = Native<int (*)(void*)>("gtk_widget_get_allocated_height");
    if (!translate || !window || !origin || !width || !height || !widget || !window(dialog))
        return wxRect();
    int x = 0, y = 0, ox = 0, oy = 0;
    translate(widget, dialog, 0, 0, &x, &y);
    origin(window(dialog), &ox, &oy);
    return wxRect(ox + x, oy + y, width(widget), height(widget));
}

// Where the whole dialog stands on the screen, its title bar not counted.
wxRect NativeWindowRect(void* dialog)
{
    auto window = Native<void* (*)(void*)>("gtk_widget_get_window");
    auto origin = Native<int (*)(void*, int*, int*)>("gdk_window_get_origin");
    auto width = Native<int (*)(void*)>("gtk_widget_get_allocated_width");
    auto height = Native<int (*)(void*)>("gtk_widget_get_allocated_height");
    if (!window || !origin || !width || !height || !window(dialog))
        return wxRect();
    int ox = 0, oy = 0;
    origin(window(dialog), &ox, &oy);
    return wxRect(ox, oy, width(dialog), height(dialog));
}

bool ClickAt(const wxRect& rect)
{
    if (rect.IsEmpty())
        return false;
    wxUIActionSimulator mouse;
    mouse.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    PumpEvents(100);
    mouse.MouseClick();
    PumpEvents(400);
    return true;
}

// The Save dialog of the page, caught as it starts to run modally: the native dialog is
// not among the toolkit's top-level windows, but it passes through the modal hook.
class SaveDialogCatcher : public wxModalDialogHook {
public:
    SaveDialogCatcher() { Register(); }
    ~SaveDialogCatcher() override { Unregister(); }
    kfSaveDialog* Open() const { return m_open; }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* save = dynamic_cast<kfSaveDialog*>(dialog))
            m_open = save;
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_open)
            m_open = nullptr;
    }

private:
    kfSaveDialog* m_open = nullptr;
};

// Closes the Save dialog when it is still open after `seconds` and fails the test, so that
// keys that went astray cannot hang the suite.
class SaveDialogGuard : public wxTimer {
public:
    SaveDialogGuard(const SaveDialogCatcher& catcher, int seconds) : m_catcher(catcher)
    {
        StartOnce(seconds * 1000);
    }
    void Notify() override
    {
        if (kfSaveDialog* dialog = m_catcher.Open()) {
            ADD_FAILURE() << "the Save dialog was still open; closing it";
            dialog->EndModal(wxID_CANCEL);
        }
    }

private:
    const SaveDialogCatcher& m_catcher;
};

class SaveDialogTest : public design_testing::DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        notebook = new wxNotebook(panel, wxID_ANY);
        Place(notebook);
        report = db().NewRow(tables::kReports);
        db().SetField(tables::kReports, "name", report, "'Greeting'");
        db().NewRowWithId(tables::kReportLayouts, report);
        db().SetField(tables::kReportLayouts, "width", report, "2");
        db().SetField(tables::kReportLayouts, "height", report, "1");
        const unsigned q = db().NewRow(tables::kReportQueries);
        db().SetUnsigned(tables::kReportQueries, "reportId", q, report);
        db().SetField(tables::kReportQueries, "query", q, "'select ''hello'', ''world'''");
        db().SetField(tables::kReportQueries, "runOrder", q, "1");
        db().NewRowWithId(tables::kReportQueryLayouts, q);
        db().SetField(tables::kReportQueryLayouts, "type", q, "1");
        ASSERT_TRUE(testing_support::Written(db()));
        page = new kfReport(notebook, &db(), report);
        notebook->AddPage(page, page->GetName(), true);
        notebook->Layout();
        PumpEvents(30);
    }
    wxNotebook* notebook = nullptr;
    kfReport* page = nullptr;
    unsigned report = 0;
};

}  // namespace

TEST_F(SaveDialogTest, TypeAndNameFollowEachOtherAndTheDialogFitsTheScreen)
{
    testing_support::ResetSettings();
    myConfig::Get();  // the store the last folder is kept in
    const std::string dir = testing_support::TestDir("save-dialog");
    settings::RememberFolder(wxString::FromUTF8(dir + "/x"));
    ASSERT_EQ(settings::StartFolder(), wxString::FromUTF8(dir));
    const char* shots = std::getenv("VEXA_SCREENSHOT_DIR");

    SaveDialogCatcher catcher;
    SaveDialogGuard guard(catcher, 30);
    wxString named, afterType, afterName;
    int typeAfterType = -1, typeAfterName = -1;
    wxRect shown;
    bool driven = false;
    testing_support::WhenShownTimer driver([&] {
        kfSaveDialog* dialog = catcher.Open();
        if (!dialog || NativeWindowRect(dialog->GetHandle()).IsEmpty())
            return false;
        // Its size is put right once it stands.
        PumpEvents(800);
        void* handle = dialog->GetHandle();
        shown = NativeWindowRect(handle);
        named = dialog->CurrentName();
        if (shots)
            testing_support::TakeScreenshot(std::string(shots) + "/save-dialog.png");
        wxUIActionSimulator keys;
        // The type: a click opens its list (near the screen's edge it is moved, and the
        // pointer may stand on any entry); Home goes to "Text File", Down twice past
        // "Jpeg Image" to "PDF Document", Enter takes it.
        if (ClickAt(NativeScreenRect(handle, FindNativeWidget(handle, "GtkComboBoxText",
                                                              ShowsASaveType)))) {
            keys.Char(WXK_HOME);
            PumpEvents(150);
            keys.Char(WXK_DOWN);
            PumpEvents(150);
            keys.Char(WXK_DOWN);
            PumpEvents(150);
            keys.Char(WXK_RETURN);
            PumpEvents(400);
        }
        typeAfterType = dialog->GetFilterIndex();
        afterType = dialog->CurrentName();
        // The name, typed over.
        if (ClickAt(NativeScreenRect(handle, FindNativeWidget(handle, "GtkFileChooserEntry")))) {
            keys.Char('a', wxMOD_CONTROL);
            PumpEvents(150);
            keys.Text("cl3.xlsx");
            PumpEvents(400);
        }
        typeAfterName = dialog->GetFilterIndex();
        afterName = dialog->CurrentName();
        if (shots)
            testing_support::TakeScreenshot(std::string(shots) + "/save-dialog-typed.png");
        driven = true;
        // Enter saves; the dialog ends its run once this call is over. Keys that went astray
        // leave it open, and the guard closes it.
        keys.Char(WXK_RETURN);
        return true;
    });
    wxUIActionSimulator mouse;
    const wxRect save = page->FindWindow(kfReport::kSaveId)->GetScreenRect();
    mouse.MouseMove(save.x + save.width / 2, save.y + save.height / 2);
    PumpEvents(50);
    mouse.MouseClick();
    for (int i = 0; i < 800 && (!driven || catcher.Open()); ++i)
        PumpEvents(50);
    PumpEvents(300);
    ASSERT_TRUE(driven) << "the Save dialog did not open";
    EXPECT_EQ(named.ToStdString(), "KAVO_Report.txt");
    EXPECT_EQ(typeAfterType, 2) << "the type's list did not take the keys";
    EXPECT_EQ(afterType.ToStdString(), "KAVO_Report.pdf")
        << "choosing PDF Document kept the name";
    EXPECT_EQ(typeAfterName, 3) << "typing cl3.xlsx left the type at " << typeAfterName;
    EXPECT_EQ(afterName.ToStdString(), "cl3.xlsx");
    // What was written is what the name and type said: a workbook is a ZIP file.
    std::ifstream xlsx(dir + "/cl3.xlsx", std::ios::binary);
    std::string head(2, '\0');
    xlsx.read(head.data(), 2);
    EXPECT_EQ(head, "PK") << "no workbook was written";
    EXPECT_FALSE(std::filesystem::exists(dir + "/KAVO_Report.pdf"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/cl3.xlsx.txt"));

    // The whole dialog on the screen.
    const wxRect area = wxDisplay(0u).GetClientArea();
    ASSERT_FALSE(shown.IsEmpty());
    EXPECT_TRUE(area.Contains(shown))
        << "the dialog stands at " << shown.x << "," << shown.y << " " << shown.width << "x"
        << shown.height << " on a screen of " << area.width << "x" << area.height;
}
