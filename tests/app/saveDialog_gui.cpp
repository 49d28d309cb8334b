// The Save dialog under a user's hands: the file type chosen with the mouse and keys rewrites
// the name's extension, a name typed with an extension chooses its type, and the dialog fits
// the screen (scripts/test with VEXA_SCREEN=900x600 gives the small one).

#include "app/kfReport.h"
#include "app/kfSaveDialog.h"
#include "db/settings.h"
#include "db/tables.h"
#include "tests/design/designFixture.h"
#include "tests/support/modal.h"

#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

using testing_support::PumpEvents;

namespace {

template <class F>
F Native(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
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
    if (!translate || !window || !origin || !width || !height || !widget)
        return wxRect();
    int x = 0, y = 0, ox = 0, oy = 0;
    translate(widget, dialog, 0, 0, &x, &y);
    origin(window(dialog), &ox, &oy);
    return wxRect(ox + x, oy + y, width(widget), height(widget));
}

void ClickAt(const wxRect& rect)
{
    wxUIActionSimulator mouse;
    mouse.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    PumpEvents(50);
    mouse.MouseClick();
    PumpEvents(300);
}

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
    const std::string dir = testing_support::TestDir("save-dialog");
    settings::RememberFolder(wxString::FromUTF8(dir + "/x"));
    ASSERT_EQ(settings::StartFolder(), wxString::FromUTF8(dir));
    testing_support::Watchdog watchdog(60);
    wxString afterType, afterName;
    int typeAfterType = -1, typeAfterName = -1;
    wxSize shown;
    bool driven = false;
    auto driver = testing_support::WhenShown<kfSaveDialog>(
        "Save report to where ?", [&](kfSaveDialog& dialog) {
            PumpEvents(500);
            shown = dialog.ShownSize();
            void* handle = dialog.GetHandle();
            wxUIActionSimulator keys;
            // The type: a click opens its list, Escape closes it and leaves the focus on
            // it; Down twice goes from "Text File" past "Jpeg Image" to "PDF Document".
            ClickAt(NativeScreenRect(handle, FindNativeWidget(handle, "GtkComboBoxText")));
            keys.Char(WXK_ESCAPE);
            PumpEvents(200);
            keys.Char(WXK_DOWN);
            PumpEvents(100);
            keys.Char(WXK_DOWN);
            PumpEvents(300);
            typeAfterType = dialog.GetFilterIndex();
            afterType = dialog.CurrentName();
            // The name, typed over.
            ClickAt(NativeScreenRect(handle, FindNativeWidget(handle, "GtkFileChooserEntry")));
            keys.Char('a', wxMOD_CONTROL);
            PumpEvents(100);
            keys.Text("cl3.xlsx");
            PumpEvents(300);
            typeAfterName = dialog.GetFilterIndex();
            afterName = dialog.CurrentName();
            driven = true;
            keys.Char(WXK_RETURN);
        });
    wxUIActionSimulator mouse;
    const wxRect save = page->FindWindow(kfReport::kSaveId)->GetScreenRect();
    mouse.MouseMove(save.x + save.width / 2, save.y + save.height / 2);
    PumpEvents(50);
    mouse.MouseClick();
    for (int i = 0; i < 100 && !driven; ++i)
        PumpEvents(50);
    PumpEvents(500);
    ASSERT_TRUE(driven) << "the Save dialog did not open";
    EXPECT_EQ(typeAfterType, 2);
    EXPECT_EQ(afterType, "KAVO_Report.pdf") << "choosing PDF Document kept the name";
    EXPECT_EQ(typeAfterName, 3) << "typing cl3.xlsx left the type at " << typeAfterName;
    EXPECT_EQ(afterName, "cl3.xlsx");
    // What was written is what the name and type said.
    std::ifstream xlsx(dir + "/cl3.xlsx", std::ios::binary);
    std::string head(2, '\0');
    xlsx.read(head.data(), 2);
    EXPECT_EQ(head, "PK");
    EXPECT_FALSE(std::filesystem::exists(dir + "/KAVO_Report.pdf"));

    // The whole dialog and its title bar on the screen.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_GT(shown.y, 0);
    EXPECT_LE(shown.x, area.width);
    EXPECT_LE(shown.y + 40, area.height) << "the dialog is " << shown.y << " pixels tall";
}
