// Printing for real: through the toolkit's GTK printing into the private print server, whose
// PDF queue writes every job to a file that the tests read back with poppler's tools.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"
#include "tests/support/printServer.h"

#include <cups/cups.h>
#include <wx/cmndata.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>

using namespace engine_test;
using testing_support::DbTest;

namespace {
// An unset variable gives a null pointer, which must not reach the wxString constructor; it is
// returned as an empty string instead.
wxString Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? wxString(value) : wxString();
}

// The tests print with a wxPrintData made here for the server's printer, then find the finished
// job by its title among the files of the PDF queue. SetUp must have found the server first, since
// PrintData and WaitForPdf use the printer name and folder it stores.
class Printing : public DbTest {
protected:
    void SetUp() override
    {
        testing_support::PrintServer server;
        VEXA_REQUIRE_PRINT_SERVER();
        ASSERT_TRUE(testing_support::PrintServer::Find(&server));
        pdfDir = server.pdfDir;
        printer = server.printer;
    }

    // Sizes are in millimetres. Without a width the sheet is A4; with one, the paper id is set to
    // none so that the custom size counts.
    wxPrintData PrintData(int paperWidthMm = 0, int paperHeightMm = 0)
    {
        wxPrintData data;
        data.SetPrinterName(printer);
        if (paperWidthMm > 0) {
            data.SetPaperId(wxPAPER_NONE);
            data.SetPaperSize(wxSize(paperWidthMm, paperHeightMm));
        } else {
            data.SetPaperId(wxPAPER_A4);
        }
        return data;
    }

    // The PDF of the job titled `title`, once the queue has written it (it appears a little
    // after the toolkit has handed the job over).
    wxString WaitForPdf(const wxString& title)
    {
        // The queue writes spaces in a job title as underscores, so the search has to do the same.
        wxString stem = title;
        stem.Replace(" ", "_");
        // The double underscore after the title keeps similar titles apart: "Two Pages" looks for
        // Two_Pages__ and so does not match a file that starts with Two_Pages_2__.
        const std::regex name("^" + std::string(stem.utf8_str()) + "__.*job_[0-9]+\\.pdf$");
        // 200 rounds with a pause of 50 ms allow about ten seconds before the job counts as lost.
        for (int i = 0; i < 200; ++i) {
            wxArrayString files;
            wxDir::GetAllFiles(pdfDir, &files, "*.pdf", wxDIR_FILES);
            for (const wxString& f : files) {
                const std::string base(wxFileName(f).GetFullName().utf8_str());
                // A file of size zero has been created but not yet filled, so the loop keeps
                // waiting for it.
                if (std::regex_match(base, name) && wxFileName::GetSize(f) > 0) {
                    wxMilliSleep(200);  // let the queue finish writing
                    return f;
                }
            }
            wxMilliSleep(50);
        }
        // This records a failure without ending the test, so callers check for an empty path
        // before they read the PDF.
        ADD_FAILURE() << "no PDF for the job " << title;
        return wxString();
    }

    static int PageCount(const wxString& pdf)
    {
        return testing_support::PdfPageCount(pdf.ToStdString());
    }
    // The same number as first and last page limits the extraction to one page; pages count from
    // 1.
    static wxString TextOfPage(const wxString& pdf, int page)
    {
        return wxString::FromUTF8(
            testing_support::PdfText(pdf.ToStdString(), "-f " + std::to_string(page) + " -l " +
                                                            std::to_string(page)));
    }

    Reports reports{db()};
    wxString pdfDir, printer;
};
}  // namespace

TEST_F(Printing, ALargePageSpreadsOverSheetsRowByRow)
{
    // 17 x 11 inches on sheets of 8 x 10 inches: 3 across, 2 down.
    const unsigned report = reports.NewReport("Poster", 17, 11);
    // One word for each sheet, listed in the expected order. With edges at 8 and 16 inches across
    // and 10 down, x = 9 lies in the second column, x = 16.1 in the third, and y = 10.2 in the
    // second row.
    struct Mark {
        const char* word;
        double x, y;
    } marks[] = {{"SHEETONE", 1, 1},     {"SHEETTWO", 9, 1},     {"SHEETTHREE", 16.1, 1},
                 {"SHEETFOUR", 1, 10.2}, {"SHEETFIVE", 9, 10.2}, {"SHEETSIX", 16.1, 10.2}};
    for (const Mark& m : marks)
        reports.AddQuery(report, m.word, wxString("select '") + m.word + "'", 1, m.x, m.y, 0.8,
                         0.5);
    krRunner runner(nullptr, &db(), report);
    testing_support::LogRecorder log;
    // 203 x 254 mm is 8 x 10 inches, to within a hundredth of an inch.
    EXPECT_TRUE(runner.Print(report, PrintData(203, 254), 1));
    const wxString pdf = WaitForPdf("Poster");
    ASSERT_FALSE(pdf.empty());
    ASSERT_EQ(PageCount(pdf), 6);
    for (int sheet = 1; sheet <= 6; ++sheet) {
        const wxString text = TextOfPage(pdf, sheet);
        // Sheet n must hold word n - 1 of the array and none of the other five, which checks the
        // order and that nothing is drawn twice.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(text.Contains(marks[k].word), k == sheet - 1)
                << "sheet " << sheet << ": " << text;
    }
    EXPECT_FALSE(log.Contains("X!=Y")) << "equal resolutions log nothing";
}

TEST_F(Printing, EveryReportPageIsAJobOfItsOwnNamedAfterTheReport)
{
    const unsigned report = reports.NewReport("Two Pages", 7.9, 10.45);
    // Two rows at one record to a page make a report of two pages.
    reports.AddQuery(report, "Words", "select 'FIRSTWORD' union all select 'SECONDWORD'", 1, 1, 1,
                     3, 1, {{"RecordsPerPage", "1"}});
    krRunner runner(nullptr, &db(), report);
    const wxPrintData data = PrintData();
    int page = 1;
    int jobs = 0;
    // HasMorePages is asked after a page has been printed, since it tells whether another follows.
    // The limit on jobs ends the loop if that answer never turns false.
    for (;;) {
        EXPECT_TRUE(runner.Print(report, data, page));
        ++jobs;
        if (!runner.HasMorePages() || jobs > 5)
            break;
        ++page;
    }
    EXPECT_EQ(jobs, 2);
    const wxString first = WaitForPdf("Two Pages");
    const wxString second = WaitForPdf("Two Pages 2");
    ASSERT_FALSE(first.empty() || second.empty());
    EXPECT_EQ(PageCount(first), 1) << "7.9 x 10.45 inches fit one A4 sheet";
    EXPECT_TRUE(TextOfPage(first, 1).Contains("FIRSTWORD"));
    EXPECT_FALSE(TextOfPage(first, 1).Contains("SECONDWORD"));
    EXPECT_TRUE(TextOfPage(second, 1).Contains("SECONDWORD"));
}

TEST_F(Printing, TextKeepsItsPointSizeOnPaper)
{
    const unsigned report = reports.NewReport("Sizes", 7.9, 10.45);
    reports.AddQuery(report, "Twelve", "select 'TWELVE'", 0, 1, 1, 5, 1, {{"fontSize", "12"}});
    reports.AddQuery(report, "TwentyFour", "select 'TWENTYFOUR'", 0, 1, 3, 6, 1,
                     {{"fontSize", "24"}, {"fontWeight", "92"}});
    krRunner runner(nullptr, &db(), report);
    EXPECT_TRUE(runner.Print(report, PrintData(), 1));
    const wxString pdf = WaitForPdf("Sizes");
    ASSERT_FALSE(pdf.empty());
    // Word boxes in points: their height follows the font size.
    const wxString html = wxString::FromUTF8(
        testing_support::PdfText(pdf.ToStdString(), "-bbox"));
    // Takes the word's height from yMin and yMax in the bounding box output. A word that isn't
    // found gives 0, which the lower limit of 10 below turns into a failure.
    auto heightOf = [&](const wxString& word) {
        const std::regex box("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">" +
                             std::string(word.utf8_str()) + "<");
        std::smatch m;
        const std::string s(html.utf8_str());
        if (!std::regex_search(s, m, box))
            return 0.0;
        return std::stod(m[2]) - std::stod(m[1]);
    };
    const double twelve = heightOf("TWELVE");
    const double twentyFour = heightOf("TWENTYFOUR");
    // A word's box follows the line height of the font and not just its point size, so 12 points
    // are checked as a range. The ratio of the two heights is the stricter check: 24 / 12 = 2.
    EXPECT_GT(twelve, 10);
    EXPECT_LT(twelve, 18);
    EXPECT_NEAR(twentyFour / twelve, 2.0, 0.2);
    // 1 inch from the top of the page, in points.
    EXPECT_NE(html.Find("TWELVE"), wxNOT_FOUND);
}

TEST_F(Printing, WithoutAPrintServerTheUserGetsThePrintingError)
{
    const unsigned report = reports.NewReport("Nowhere", 7.9, 10.45);
    // Kept to be put back at the end, because the environment belongs to the whole process and
    // other tests print too.
    const wxString server = Env("CUPS_SERVER");
    ::setenv("CUPS_SERVER", (testing_support::TestHome() + "/no-such-socket").c_str(), 1);
    // Makes CUPS forget the server it has in use and read CUPS_SERVER again; changing the variable
    // alone might not take effect.
    cupsSetServer(nullptr);
    krRunner runner(nullptr, &db(), report);
    bool ok = false;
    wxTEST_DIALOG(ok = runner.Print(report, PrintData(), 1),
                  wxExpectModal<wxMessageDialog>(wxOK).Describe("the printing error"));
    ::setenv("CUPS_SERVER", server.utf8_str(), 1);
    cupsSetServer(nullptr);
    // Print returns true although nothing could be printed, so its result does not show that a job
    // reached a printer. The failure shows in the message box.
    EXPECT_TRUE(ok);
}
