// Print from a report's page into the private print server (scripts/servers.d/cups.sh).

#include "app/kfReport.h"
#include "report/tables.h"
#include "design/krQuery.h"
#include "tests/design/designFixture.h"
#include "tests/support/printServer.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/printdlg.h>
#include <wx/utils.h>

#include <wx/modalhook.h>

#include <cstdlib>
#include <functional>

using design_testing::Click;
using design_testing::DesignTest;

namespace {
// Answers the page setup dialog and lets every other dialog (the print job's own) run.
class PageSetupAnswer : public wxModalDialogHook {
public:
    // The hook works from construction to destruction, so the braces around each use in the test
    // decide which dialogs it can answer.
    explicit PageSetupAnswer(std::function<int(wxPageSetupDialogData&)> answer)
        : m_answer(std::move(answer))
    {
        Register();
    }
    ~PageSetupAnswer() override { Unregister(); }
    int calls = 0;

protected:
    // A result other than wxID_NONE becomes the result of ShowModal and the dialog is not shown,
    // while wxID_NONE lets it open as usual. The answer edits the dialog's own data, so the caller
    // reads the new values as if a user had entered them.
    int Enter(wxDialog* dialog) override
    {
        if (auto* setup = dynamic_cast<wxPageSetupDialogBase*>(dialog)) {
            ++calls;
            return m_answer(setup->GetPageSetupDialogData());
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxPageSetupDialogData&)> m_answer;
};

// wxDIR_FILES without wxDIR_DIRS keeps the search to this directory, so PDFs in subdirectories are
// not counted.
size_t PdfCount(const wxString& dir)
{
    wxArrayString files;
    wxDir::GetAllFiles(dir, &files, "*.pdf", wxDIR_FILES);
    return files.size();
}
}  // namespace

TEST_F(DesignTest, PrintTwiceStartsFromTheFirstChoiceAndCancelPrintsNothing)
{
    testing_support::PrintServer server;
    VEXA_REQUIRE_PRINT_SERVER();
    ASSERT_TRUE(testing_support::PrintServer::Find(&server));
    const wxString& pdfDir = server.pdfDir;
    const wxString& printer = server.printer;

    const unsigned report = db().NewRow(tables::kReports);
    db().SetField(tables::kReports, "name", report, "'Print twice'");
    const unsigned query = krQuery::CreateQuery(&db(), report);
    db().SetField(tables::kReportQueries, "query", query, "'select ''PRINTED'''");
    db().SetField(tables::kReportQueryLayouts, "type", query, "0");
    db().SetField(tables::kReportQueryLayouts, "width", query, "3");
    db().SetField(tables::kReportQueryLayouts, "height", query, "1");

    auto* notebook = new wxNotebook(panel, wxID_ANY);
    Place(notebook);
    auto* page = new kfReport(notebook, &db(), report);
    notebook->AddPage(page, page->GetName(), true);
    testing_support::PumpEvents(50);

    {
        PageSetupAnswer first([&](wxPageSetupDialogData& data) {
            EXPECT_TRUE(data.GetEnableMargins());
            // The two margins differ, so the check in the second dialog also notices left and top
            // being swapped.
            data.SetMarginTopLeft(wxPoint(17, 19));
            data.GetPrintData().SetPrinterName(printer);
            data.GetPrintData().SetPaperId(wxPAPER_A4);
            return wxID_OK;
        });
        Click(page->FindWindow(kfReport::kPrintId));
        EXPECT_EQ(first.calls, 1);
    }
    // The file is written outside this process, so it is polled for up to 200 x 50 ms, ten
    // seconds. Running out of time is reported by the count below.
    for (int i = 0; i < 200 && PdfCount(pdfDir) == 0; ++i)
        wxMilliSleep(50);
    EXPECT_EQ(PdfCount(pdfDir), 1u);

    {
        PageSetupAnswer second([&](wxPageSetupDialogData& data) {
            EXPECT_EQ(data.GetMarginTopLeft(), wxPoint(17, 19));
            EXPECT_EQ(data.GetPrintData().GetPrinterName(), printer);
            return wxID_CANCEL;
        });
        Click(page->FindWindow(kfReport::kPrintId));
        EXPECT_EQ(second.calls, 1);
    }
    // A file that must not appear cannot be polled for. The second gives a job sent by mistake
    // time to show up before the count.
    wxMilliSleep(1000);
    EXPECT_EQ(PdfCount(pdfDir), 1u);
}
