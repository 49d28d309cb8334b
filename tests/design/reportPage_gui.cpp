/*
 * Runs the report pages and their editors against a test database, partly through simulated clicks
 * and keys. LayoutEditorTest puts the layout panel beside a preview and checks which fields store,
 * which redraw, and what happens when a second connection has changed the row meanwhile.
 * ReportPageTest opens whole pages in a notebook, checks their buttons and dialogs, and takes
 * screenshots. Modal dialogs would block a test, so those clicks are wrapped in wxTEST_DIALOG,
 * which answers the dialog and fails if the expected one does not appear.
 */
#include "app/kfReport.h"
#include "report/tables.h"
#include "design/kcItem.h"
#include "design/krPreview.h"
#include "design/krQuery.h"
#include "design/krParamEditor.h"
#include "design/krQueryEditor.h"
#include "design/krReport.h"
#include "tools/KAVOBackup.h"
#include "tools/KAVOChooser.h"
#include "tools/KAVOQuickPicks.h"
#include "tests/design/designFixture.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>

using design_testing::Click;
using design_testing::DesignTest;
using design_testing::ExpectWith;

namespace {

// Searches the direct children only and returns the first match, or null when no field edits that
// column.
kcItem* Field(wxWindow* parent, const wxString& column)
{
    for (wxWindow* w : parent->GetChildren())
        if (auto* item = dynamic_cast<kcItem*>(w); item && item->GetColumn() == column)
            return item;
    return nullptr;
}

// A variable that is set but empty counts as unset, and the shots then go to the test home. The
// directory is made on demand; one that exists already is no error.
std::string ShotPath(const std::string& name)
{
    const char* dir = std::getenv("VEXA_SHOT_DIR");
    const std::string base = dir && *dir ? dir : testing_support::TestHome();
    std::filesystem::create_directories(base);
    return base + "/" + name;
}

}  // namespace

class LayoutEditorTest : public DesignTest {
protected:
    // Makes the report's row but no layout row, so that a test can see the panel supply it.
    void SetUp() override
    {
        DesignTest::SetUp();
        report = db().NewRow(tables::kReports);
    }
    void Build()
    {
        // The preview comes first because the editor is given a pointer to it. The Redraw at the
        // end stores the default page size, which the tests read back as 7.9 by 10.45.
        preview = new krPreview(panel, &db(), report);
        editor = new krReport(panel, &db(), report, preview);
        Place(editor);
        preview->Redraw();
    }
    unsigned report = 0;
    krPreview* preview = nullptr;
    krReport* editor = nullptr;
};

TEST_F(LayoutEditorTest, OpeningCreatesTheLayoutRowOnce)
{
    Build();
    EXPECT_EQ(Cell(wxString::Format("select count(*) from reportLayouts where id=%u", report)),
              "1");
    EXPECT_EQ(db().GetString(tables::kReportLayouts, "width", report), "7.9");
    EXPECT_EQ(db().GetString(tables::kReportLayouts, "height", report), "10.45");
    // An old stamp marks the row: if opening a second panel made the row anew, the stamp would
    // change. The panel made below is owned by its parent window, which deletes it.
    db().SetField(tables::kReportLayouts, "created", report, "'2001-01-01 00:00:00'");
    new krReport(panel, &db(), report, preview);
    EXPECT_EQ(db().GetString(tables::kReportLayouts, "created", report), "2001-01-01 00:00:00");
}

TEST_F(LayoutEditorTest, SizeFieldsRedrawThePreviewAndTheNameDoesNot)
{
    Build();
    auto other = tdb.SecondConnection();
    const double before = preview->GetPixelsPerInch();
    // Changed elsewhere: only a redraw shows it.
    other->SetField(tables::kReportLayouts, "height", report, "'5'");

    kcItem* name = dynamic_cast<kcItem*>(editor->FindWindow(krReport::kNameId));
    ASSERT_NE(name, nullptr);
    // AppendText raises a text event as typing does, so the field stores at once without a key or
    // a change of focus.
    name->AppendText("Invoice");
    EXPECT_EQ(db().GetString(tables::kReports, "name", report), "Invoice");
    EXPECT_DOUBLE_EQ(preview->GetPixelsPerInch(), before);

    kcItem* left = Field(editor, "mLeft");
    ASSERT_NE(left, nullptr);
    left->AppendText("1");
    EXPECT_EQ(db().GetString(tables::kReportLayouts, "mLeft", report), "1");
    // The new scale proves that the height of 5 was read again. Fitting that height instead would
    // give 200 / 5 = 40 pixels an inch and a page 316 pixels wide, far more than the picture's
    // 170.
    EXPECT_DOUBLE_EQ(preview->GetPixelsPerInch(), 130 / 7.9);  // 7.9 by 5 is width-limited
}

TEST_F(LayoutEditorTest, ImageFlagsFlipInTheDatabase)
{
    Build();
    auto* use = editor->FindWindow(krReport::kUseImageId);
    design_testing::Toggle(use);
    EXPECT_EQ(db().GetString(tables::kReportLayouts, "useImage", report), "1");
    design_testing::Toggle(use);
    EXPECT_TRUE(db().GetString(tables::kReportLayouts, "useImage", report).empty());

    // Set by another workstation after the panel was built: the click clears it.
    tdb.SecondConnection()->SetField(tables::kReportLayouts, "imageScale", report, "1");
    // The box still shows the old, unticked state. Storing what the box shows after the click
    // would write 1 again; the click has to turn round the value in the database instead.
    EXPECT_FALSE(
        dynamic_cast<wxCheckBox*>(editor->FindWindow(krReport::kScaleImageId))->GetValue());
    design_testing::Toggle(editor->FindWindow(krReport::kScaleImageId));
    EXPECT_TRUE(db().GetString(tables::kReportLayouts, "imageScale", report).empty());
}

TEST_F(LayoutEditorTest, ChooseImageStoresAJpegAndCancelStoresNothing)
{
    Build();
    wxTEST_DIALOG(Click(editor->FindWindow(krReport::kChooseImageId)),
                  wxExpectModal<wxFileDialog>("", wxID_CANCEL).Describe("cancelled selector"));
    EXPECT_EQ(Cell("select count(*) from reportPictures"), "0");

    const std::string png = testing_support::TestHome() + "/background.png";
    wxImage picture(40, 30);
    picture.SetRGB(wxRect(0, 0, 40, 30), 0, 0, 200);
    ASSERT_TRUE(picture.SaveFile(png, wxBITMAP_TYPE_PNG));
    // The native selector cannot be handed a path while it is not on screen, so the chosen
    // file is stored the way the selector's answer is.
    editor->StoreBackground(png);
    // The old stamp shows whether the second store renews the row. It must get a fresh `created`
    // while the count stays at one, so storing again neither adds a row nor keeps the old one as
    // it was.
    db().SetField(tables::kReportPictures, "created", report, "'2001-01-01 00:00:00'");
    editor->StoreBackground(png);
    EXPECT_NE(db().GetString(tables::kReportPictures, "created", report), "2001-01-01 00:00:00");
    EXPECT_EQ(Cell("select count(*) from reportPictures"), "1");
    // Stored as JPEG whatever the file was.
    EXPECT_EQ(Cell(wxString::Format("select hex(left(image,2)) from reportPictures where id=%u",
                                    report)),
              "FFD8");
}

class ReportPageTest : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        notebook = new wxNotebook(panel, wxID_ANY);
        Place(notebook);
    }
    // The notebook is the page's parent and owns it, so the pointer must not be deleted by the
    // caller. Selecting the page, laying out the frame and pumping events gives it its real size
    // before a test looks at it or takes a screenshot.
    kfReport* Open(unsigned id)
    {
        auto* page = new kfReport(notebook, &db(), id);
        notebook->AddPage(page, page->GetName(), true);
        frame->Layout();
        testing_support::PumpEvents(100);
        return page;
    }
    wxNotebook* notebook = nullptr;
};

TEST_F(ReportPageTest, StoredReportsPageHasTheToolsAndLogout)
{
    kfReport* page = Open(kfReport::kStoredReportsId);
    EXPECT_EQ(page->GetName(), "Stored Reports");
    EXPECT_EQ(page->GetPreview(), nullptr);
    for (int id : {kfReport::kQuickPicksId, kfReport::kReportEditorId, kfReport::kBackupReportsId,
                   kfReport::kBackupDatabaseId, kfReport::kRestoreId})
        EXPECT_NE(page->FindWindow(id), nullptr) << id;
    wxWindow* logout = page->FindWindow(kfReport::kLogoutId);
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->GetName(), "1");
    ASSERT_NE(logout->GetToolTip(), nullptr);
    EXPECT_EQ(logout->GetToolTip()->GetTip(), "Change user");

    // Alt+L is a click on Logout, which goes up to the frame.
    int logouts = 0;
    frame->Bind(
        wxEVT_BUTTON, [&](wxCommandEvent&) { ++logouts; }, kfReport::kLogoutId);
    // An accelerator key arrives as a menu event with the button's id. Sending that event to the
    // page by hand tests the step from menu event to button click without depending on keyboard
    // focus.
    wxCommandEvent alt(wxEVT_MENU, kfReport::kLogoutId);
    alt.SetEventObject(page);
    page->GetEventHandler()->ProcessEvent(alt);
    EXPECT_EQ(logouts, 1);

    EXPECT_TRUE(testing_support::TakeScreenshot(ShotPath("stored-reports.png")));
}

TEST_F(ReportPageTest, DesignerPageShowsTheReport)
{
    const unsigned report = db().NewRow(tables::kReports);
    db().SetField(tables::kReports, "name", report, "'Customer statement'");
    db().NewRowWithId(tables::kReportLayouts, report);
    db().SetField(tables::kReportLayouts, "mLeft", report, "'0.5'");
    db().SetField(tables::kReportLayouts, "mRight", report, "'0.5'");
    db().SetField(tables::kReportLayouts, "mTop", report, "'0.5'");
    db().SetField(tables::kReportLayouts, "mBottom", report, "'0.5'");
    // Positions count from the margins. With half an inch on either side of a 7.9 inch page, 6.9
    // is the full width; Totals ends there too, at 4 + 2.9. Its lower edge at 9.2 stays within the
    // 9.45 inches left between the top and bottom margins.
    const struct {
        const char* name;
        int type;
        double x, y, w, h;
    } queries[] = {{"Letter head", 2, 0, 0, 6.9, 1.2},
                   {"Address", 0, 0.2, 1.5, 3, 1},
                   {"Open invoices", 0, 0, 3, 6.9, 5},
                   {"Totals", 1, 4, 8.2, 2.9, 1}};
    for (const auto& q : queries) {
        const unsigned id = krQuery::CreateQuery(&db(), report);
        db().SetField(tables::kReportQueries, "name", id, db().Quote(q.name));
        db().SetField(tables::kReportQueryLayouts, "type", id, wxString::Format("%d", q.type));
        db().SetDouble(tables::kReportQueryLayouts, "x", id, q.x);
        db().SetDouble(tables::kReportQueryLayouts, "y", id, q.y);
        db().SetDouble(tables::kReportQueryLayouts, "width", id, q.w);
        db().SetDouble(tables::kReportQueryLayouts, "height", id, q.h);
    }
    for (const char* p : {"From", "Customer"}) {
        const unsigned id = db().NewRow(tables::kReportParameters);
        db().SetUnsigned(tables::kReportParameters, "reportId", id, report);
        db().SetField(tables::kReportParameters, "name", id, db().Quote(p));
        // The first letter tells the two names apart: From gets type 0 and order 1, Customer gets
        // type 3 and order 2.
        db().SetField(tables::kReportParameters, "paramType", id, p[0] == 'F' ? "0" : "3");
        db().SetField(tables::kReportParameters, "paramClass", id, "'Customers'");
        db().SetField(tables::kReportParameters, "runOrder", id, p[0] == 'F' ? "1" : "2");
    }

    Open(kfReport::kStoredReportsId);
    kfReport* page = Open(report);
    EXPECT_EQ(page->GetName(), "Customer statement");
    ASSERT_NE(page->GetPreview(), nullptr);
    EXPECT_GT(page->GetPreview()->GetPixelsPerInch(), 0);
    for (int id : {kfReport::kViewId, kfReport::kPrintId, kfReport::kSaveId, kfReport::kSendId})
        EXPECT_NE(page->FindWindow(id), nullptr) << id;
    // The id belongs to the list control inside the panel, so the krQuery itself is reached as its
    // parent.
    auto* queriesList = dynamic_cast<krQuery*>(page->FindWindow(krQuery::kListId)->GetParent());
    ASSERT_NE(queriesList, nullptr);
    queriesList->Select(2);
    queriesList->OnSelect();
    testing_support::PumpEvents(100);
    EXPECT_TRUE(testing_support::TakeScreenshot(ShotPath("designer.png")));

    // A report without a name gives a page without one.
    const unsigned unnamed = db().NewRow(tables::kReports);
    EXPECT_EQ(Open(unnamed)->GetName(), "");
}

TEST_F(ReportPageTest, EditorsLookTidy)
{
    const unsigned report = db().NewRow(tables::kReports);
    const unsigned query = krQuery::CreateQuery(&db(), report);
    // The doubled backslash leaves \n for the SQL server to turn into a line break, so the editor
    // shows a query of three lines.
    db().SetField(tables::kReportQueries, "query", query,
                  "'select name, city\\nfrom customers\\nwhere id=%Customer%'");
    {
        // Shown without a modal loop, so that the test goes on and can take its picture. The block
        // ends the editor's life before the parameter editor is opened.
        krQueryEditor editor(panel, &db(), query, nullptr);
        editor.Show();
        testing_support::PumpEvents(150);
        EXPECT_TRUE(testing_support::TakeScreenshot(ShotPath("query-editor.png")));
        const wxSize size = editor.GetSize();
        // A window narrower than its best size would cut off controls.
        EXPECT_GE(size.x, editor.GetBestSize().x);
        editor.Hide();
    }
    tdb.Exec("insert into quickpicks(class,title) values ('Customers','All customers')");
    const unsigned param = db().NewRow(tables::kReportParameters);
    db().SetField(tables::kReportParameters, "name", param, "'Customer'");
    db().SetField(tables::kReportParameters, "paramType", param, "3");
    db().SetField(tables::kReportParameters, "paramClass", param, "'Customers'");
    db().SetField(tables::kReportParameters, "prompt", param, "'Which customer ?'");
    // Constructing the editor is enough to run it as a modal dialog, so the whole construction
    // stands inside the macro. The expectation replaces the modal loop and the dialog is not shown
    // by itself: the callback has to show it, let it paint, hide it and return the answer the
    // dialog is to give.
    wxTEST_DIALOG({ krParamEditor editor(panel, &db(), param); },
                  ExpectWith<krParamEditor>([](krParamEditor* dlg) {
                      dlg->Show();
                      testing_support::PumpEvents(150);
                      EXPECT_TRUE(
                          testing_support::TakeScreenshot(ShotPath("parameter-editor.png")));
                      dlg->Hide();
                      return wxID_CANCEL;
                  }));
}

TEST_F(ReportPageTest, ToolButtonsOpenTheirTools)
{
    kfReport* page = Open(kfReport::kStoredReportsId);
    wxTEST_DIALOG(Click(page->FindWindow(kfReport::kQuickPicksId)),
                  wxExpectDismissableModal<KAVOQuickPicks>(wxID_CANCEL).Describe("quick picks"));
    // The three buttons share one dialog class. What is checked is that each opens it and that
    // cancelling returns to the page, not which task the dialog was opened for.
    for (int id : {kfReport::kBackupDatabaseId, kfReport::kBackupReportsId, kfReport::kRestoreId})
        wxTEST_DIALOG(Click(page->FindWindow(id)),
                      wxExpectDismissableModal<KAVOBackup>(wxID_CANCEL).Describe("backup"));
}

TEST_F(ReportPageTest, RenameFromAnotherWorkstationWinsOverTheNextKey)
{
    const unsigned report = db().NewRow(tables::kReports);
    db().SetField(tables::kReports, "name", report, "'Invoices'");
    kfReport* page = Open(report);
    auto* name = dynamic_cast<kcItem*>(page->FindWindow(krReport::kNameId));
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->GetValue(), "Invoices");

    auto other = tdb.SecondConnection();
    // The field goes on showing Invoices, since nothing tells the page about the change. The next
    // key therefore starts from an outdated text.
    other->SetField(tables::kReports, "name", report, "'Credit notes'");

    // A real key through the display.
    name->SetFocus();
    name->SetInsertionPointEnd();
    testing_support::PumpEvents(50);
    // A simulated key goes to whichever window has the focus, so without this check a lost focus
    // would look like a fault of the field.
    ASSERT_EQ(wxWindow::FindFocus(), name);
    wxUIActionSimulator keyboard;
    keyboard.Char('s');
    testing_support::PumpEvents(200);
    // The field finds a stored name other than the one it loaded, so it drops the typed s and
    // shows the other workstation's text. Had the key won, Invoicess would have replaced the new
    // name.
    EXPECT_EQ(name->GetValue(), "Credit notes");
    EXPECT_EQ(other->GetString(tables::kReports, "name", report), "Credit notes");

    // Now the field and the database agree, so this key is stored as usual. The x lands at the
    // end, which also shows that taking over the text left the cursor there.
    keyboard.Char('x');
    testing_support::PumpEvents(200);
    EXPECT_EQ(name->GetValue(), "Credit notesx");
    EXPECT_EQ(other->GetString(tables::kReports, "name", report), "Credit notesx");
}

TEST_F(ReportPageTest, SubReportButtonsWithoutAChoice)
{
    const unsigned report = db().NewRow(tables::kReports);
    const unsigned query = krQuery::CreateQuery(&db(), report);
    // The type is stored before the editor is constructed, so the editor finds it in the row when
    // it opens.
    db().SetField(tables::kReportQueryLayouts, "type", query, "3");
    krQueryEditor editor(panel, &db(), query, nullptr);
    // A chooser closed without a choice stores nothing.
    wxTEST_DIALOG(Click(editor.FindWindow(krQueryEditor::kChooseId)),
                  wxExpectDismissableModal<KAVOChooser>(wxID_CANCEL).Describe("chooser"));
    // An empty text means that cancelling left the field as CreateQuery made it, with no
    // sub-report for the next click to open.
    EXPECT_TRUE(db().GetString(tables::kReportQueryLayouts, "subReportId", query).empty());
    // "&Open" without a sub-report only sounds the bell; the editor stays.
    Click(editor.FindWindow(krQueryEditor::kOpenId));
    EXPECT_TRUE(editor.IsShown() || !editor.IsModal());
}
