// The reports page's output buttons and panels: the stored reports list on the first page,
// the triggers list on a report's page, Save and Send with their questions.

#include "app/KAVOFrame.h"
#include "app/kfReport.h"
#include "report/tables.h"
#include "design/krTarget.h"
#include "design/krTargetEditor.h"
#include "design/krTrigger.h"
#include "design/krTriggerEditor.h"
#include "tests/design/designFixture.h"
#include "tests/engine/outputs_support.h"

#include <wx/filedlg.h>
#include <wx/statusbr.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textdlg.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using design_testing::Click;
using design_testing::DesignTest;
using design_testing::ExpectWith;
using outputs_testing::ExpectMessage;
using outputs_testing::FtpServer;

namespace {
// Saves screenshots under VEXA_SHOT_DIR when it is set and not empty, else under the test home.
// The folder is made on demand, and one that already exists is no error.
std::string ShotPath(const std::string& name)
{
    const char* dir = std::getenv("VEXA_SHOT_DIR");
    const std::string base = dir && *dir ? dir : testing_support::TestHome();
    std::filesystem::create_directories(base);
    return base + "/" + name;
}

// Gives each test one report that prints "hello world" and a notebook to open report pages in. The
// tests rely on these rows: the text the Send test reads back from the server comes from the query
// and separators stored here.
class OutputsPage : public DesignTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the lines below use its panel and database.
        DesignTest::SetUp();
        notebook = new wxNotebook(panel, wxID_ANY);
        Place(notebook);
        report = db().NewRow(tables::kReports);
        // SetField takes an SQL expression, so a text value carries its own quotes, while numbers
        // such as the width go in bare.
        db().SetField(tables::kReports, "name", report, "'Greeting'");
        // The layout row shares the report's id; that is what ties the two together, as with the
        // query and its layout below.
        db().NewRowWithId(tables::kReportLayouts, report);
        db().SetField(tables::kReportLayouts, "width", report, "2");
        db().SetField(tables::kReportLayouts, "height", report, "1");
        const unsigned q = db().NewRow(tables::kReportQueries);
        db().SetUnsigned(tables::kReportQueries, "reportId", q, report);
        // Doubled quotes are SQL's escape within a string, so the stored query reads: select
        // 'hello', 'world'.
        db().SetField(tables::kReportQueries, "query", q, "'select ''hello'', ''world'''");
        db().SetField(tables::kReportQueries, "runOrder", q, "1");
        db().NewRowWithId(tables::kReportQueryLayouts, q);
        db().SetField(tables::kReportQueryLayouts, "type", q, "1");
        db().SetField(tables::kReportQueryLayouts, "valueSeparator", q, "' '");
        // Escaped twice: C++ leaves two backslashes before each letter and SQL leaves one, so the
        // column holds backslash-r backslash-n as plain characters. The run turns them into a real
        // CR and LF when it writes a record.
        db().SetField(tables::kReportQueryLayouts, "recordSeparator", q, "'\\\\r\\\\n'");
    }
    // Adds the page as the selected one, then lays out and pumps events so its lists are filled
    // and its buttons can be clicked. The notebook is the page's parent and owns it, so callers
    // must not delete the pointer.
    kfReport* Open(unsigned id)
    {
        auto* page = new kfReport(notebook, &db(), id);
        notebook->AddPage(page, page->GetName(), true);
        notebook->Layout();
        testing_support::PumpEvents(30);
        return page;
    }
    wxNotebook* notebook = nullptr;
    unsigned report = 0;
};
}  // namespace

TEST_F(OutputsPage, ThePagesHoldTheStoredReportsAndTriggersLists)
{
    db().SetField(tables::kStoredReports, "name", db().NewRow(tables::kStoredReports),
                  "'Morning mail'");
    kfReport* first = Open(kfReport::kStoredReportsId);
    // The list is found by its id and the panel around it is its parent; the cast gives null if
    // that parent is of another type.
    auto* stored = dynamic_cast<krTarget*>(first->FindWindow(krTarget::kListId)->GetParent());
    ASSERT_NE(stored, nullptr);
    // Only the name was set, so the entry says it runs nothing.
    EXPECT_EQ(stored->GetList()->GetString(0), "Morning mail [runs <nothing>]");

    const unsigned t = db().NewRow(tables::kReportTriggers);
    db().SetUnsigned(tables::kReportTriggers, "reportId", t, report);
    db().SetField(tables::kReportTriggers, "name", t, "'to screen'");
    kfReport* designer = Open(report);
    auto* triggers = dynamic_cast<krTrigger*>(
        designer->FindWindow(krTrigger::kListId)->GetParent());
    ASSERT_NE(triggers, nullptr);
    // The count of 1 and the Screen destination were not set above; they are what a new trigger
    // row starts with.
    EXPECT_EQ(triggers->GetList()->GetString(0), "to screen x 1 --> Screen");
    testing_support::PumpEvents(100);
    EXPECT_TRUE(testing_support::TakeScreenshot(ShotPath("designer-triggers.png")));

    // The editors, shown as the user sees them.
    wxTEST_DIALOG({ krTriggerEditor editor(triggers, &db(), t); },
                  ExpectWith<krTriggerEditor>([](krTriggerEditor* dialog) {
                      // The test hook takes the place of ShowModal, so the dialog is not on screen
                      // until it is shown here. Events must then be pumped for it to paint before
                      // the picture is taken.
                      dialog->Show();
                      testing_support::PumpEvents(150);
                      EXPECT_TRUE(
                          testing_support::TakeScreenshot(ShotPath("trigger-editor.png")));
                      dialog->Hide();
                      return wxID_CANCEL;
                  }));
    // GetIds runs parallel to the list's entries, so index 0 is the row of "Morning mail".
    wxTEST_DIALOG({ krTargetEditor editor(stored, &db(), stored->GetIds()[0]); },
                  ExpectWith<krTargetEditor>([](krTargetEditor* dialog) {
                      dialog->Show();
                      testing_support::PumpEvents(150);
                      EXPECT_TRUE(testing_support::TakeScreenshot(ShotPath("target-editor.png")));
                      dialog->Hide();
                      return wxID_CANCEL;
                  }));
}

TEST_F(OutputsPage, SaveAsksWhereAndCancelWritesNothing)
{
    kfReport* page = Open(report);
    bool asked = false;
    wxTEST_DIALOG(Click(page->FindWindow(kfReport::kSaveId)),
                  ExpectWith<wxFileDialog>([&](wxFileDialog* dialog) {
                      EXPECT_EQ(dialog->GetMessage(), "Save report to where ?");
                      // The order matters as well as the text: the chosen filter's index decides
                      // the kind of file, and the next test picks PDF as index 2.
                      EXPECT_EQ(dialog->GetWildcard(),
                                "Text File|*.txt|Jpeg Image|*.jpg|PDF Document|*.pdf|"
                                "Excel Workbook|*.xlsx|CSV File|*.csv");
                      EXPECT_TRUE(dialog->HasFlag(wxFD_SAVE));
                      EXPECT_TRUE(dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
                      // Proves that the callback ran, and so that the click really opened the file
                      // dialog.
                      asked = true;
                      return wxID_CANCEL;
                  }));
    EXPECT_TRUE(asked);
}

// Picking "PDF Document" while the name still ends in .txt writes a PDF beside it.
TEST_F(OutputsPage, SaveWritesTheKindOfTheChosenFileType)
{
    kfReport* page = Open(report);
    const std::string dir = testing_support::TestDir("save-type");
    wxTEST_DIALOG(Click(page->FindWindow(kfReport::kSaveId)),
                  ExpectWith<wxFileDialog>([&](wxFileDialog* dialog) {
                      const wxString path = wxString::FromUTF8(dir + "/KAVO_Report.txt");
                      dialog->SetPath(path);
                      // The native chooser takes the path only once it has read the folder.
                      for (int i = 0; i < 100 && dialog->GetPath() != path; ++i)
                          testing_support::PumpEvents(20);
                      // Counted from 0: text, JPEG, then PDF. It is set after the path has been
                      // taken, so the name still ends in .txt when the type changes.
                      dialog->SetFilterIndex(2);
                      testing_support::PumpEvents(100);
                      return wxID_OK;
                  }));
    EXPECT_FALSE(std::filesystem::exists(dir + "/KAVO_Report.txt"));
    std::ifstream pdf(dir + "/KAVO_Report.pdf", std::ios::binary);
    // Starts as four NULs, so a missing or short file fails the comparison below instead of
    // matching by chance.
    std::string head(4, '\0');
    pdf.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

TEST_F(OutputsPage, SendTakesTheConnectStringAndUploads)
{
    const FtpServer ftp = FtpServer::FromEnvironment();
    kfReport* page = Open(report);
    auto answer = [](const wxString& text, int id) {
        // The text is captured by value because the expectation is kept and run after this lambda
        // has returned.
        return ExpectWith<wxTextEntryDialog>([text, id](wxTextEntryDialog* dialog) {
            EXPECT_EQ(dialog->GetTitle(), "Ftp Destination");
            dialog->SetValue(text);
            return id;
        });
    };
    // Cancel and an empty answer end the action at once.
    wxTEST_DIALOG(Click(page->FindWindow(kfReport::kSendId)), answer("x", wxID_CANCEL));
    wxTEST_DIALOG(Click(page->FindWindow(kfReport::kSendId)), answer("", wxID_OK));

    // A file left by an earlier run would let the check below pass without an upload. The folder
    // is made as well, because the server refuses a path whose folder does not exist.
    ftp.Remove("page/greeting.txt");
    std::filesystem::create_directories(ftp.LocalPath("page"));
    // The dialogs must come in this order: the connect string, the offer to review the data, then
    // the success message. Answering No to the review sends the report straight away.
    wxTEST_DIALOG(Click(page->FindWindow(kfReport::kSendId)),
                  answer(ftp.ConnectString("page/greeting.txt"), wxID_OK),
                  ExpectMessage("Review Data", "", wxID_NO),
                  ExpectMessage("Send", "The report was sent to page/greeting.txt on ", wxID_OK));
    const std::vector<char> bytes = ftp.Read("page/greeting.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello world\r\n");
    // The status bar is checked only when there is a main frame; the page also works without one.
    if (KAVOFrame* mainFrame = MainFrame()) {
        EXPECT_TRUE(mainFrame->GetStatusBar()->GetStatusText().StartsWith("Report sent to "));
    }
}
