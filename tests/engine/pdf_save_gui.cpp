// The PDF route with windows: the progress dialogs of composition show and go, and a String
// layout draws in the screen's own font, embedded in the document.

#include "app/krWindowedHost.h"
#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <string>

namespace {

using testing_support::DbTest;

// Three rows at two to a page give two pages, so the break must fall between "second" and "third".
// The same save is checked for its font, which comes from the screen here.
TEST_F(DbTest, PdfSavedWithWindowsHoldsEveryPageWithItsFontEmbedded)
{
    // Stops at once in a program without windows, where the rest would exercise a different route.
    ASSERT_TRUE(testing_support::HasGui());
    engine_test::Reports reports(db());
    db().Execute("create table items (id int primary key, label varchar(40))");
    db().Execute("insert into items values (1,'first'),(2,'second'),(3,'third')");
    const unsigned report = reports.NewReport("Items", 4, 2);
    reports.AddQuery(report, "items", "select label from items order by id", 1, 0, 0, 3, 1.5,
                     {{"RecordsPerPage", "2"}});
    const std::string path = testing_support::TestHome() + "/gui.pdf";
    krRunner runner(nullptr, &db(), report);
    ASSERT_TRUE(engine_test::SaveEveryPage(runner, report, path));

    // Page text comes first and the font list after it, so the first form feed found is the page
    // break, and one string serves both checks.
    const std::string text = testing_support::PdfText(path) + testing_support::PdfFonts(path);
    const size_t first = text.find("first"), second = text.find("second"), page = text.find('\f'),
                 third = text.find("third");
    // A missing string is found at npos, the largest size_t. Once "third" is known to be present,
    // the three comparisons below also fail if "first", "second" or the form feed is missing.
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, page);
    EXPECT_GT(third, page);

    // Text kept as text, in an embedded font.
    EXPECT_NE(text.find(" yes "), std::string::npos) << text;
}

TEST_F(DbTest, PdfNotWrittenWhenTheParameterDialogIsCancelledOrThePathIsUnwritable)
{
    engine_test::Reports reports(db());
    const unsigned report = reports.NewReport("Asks", 4, 2);
    reports.AddParameter(report, "n", 2, 1, "How many?");
    const std::string path = testing_support::TestHome() + "/asked.pdf";
    {
        krRunner runner(nullptr, &db(), report);
        // Starts as true so that the false below can only come from the save itself.
        bool saved = true;
        wxTEST_DIALOG(saved = engine_test::SaveEveryPage(runner, report, path),
                      wxExpectDismissableModal<krNumberQuestion>(wxID_CANCEL));
        EXPECT_FALSE(saved);
        EXPECT_FALSE(wxFileName::FileExists(path));
    }
    krRunner runner(nullptr, &db(), report);
    // With the value given no number dialog comes up, which leaves the error box as the one dialog
    // expected.
    runner.SetParameter("n", "3");
    bool saved = true;
    wxTEST_DIALOG(saved = engine_test::SaveEveryPage(runner, report,
                                                     testing_support::TestHome() +
                                                         "/no/such.pdf"),
                  engine_test::ExpectWith<wxMessageDialog>([](wxMessageDialog* box) {
                      // The callback inspects the box before it is answered, then returns the
                      // button that closes it.
                      EXPECT_EQ(box->GetCaption(), "Error Saving Report");
                      EXPECT_EQ(box->GetMessage(), "Could not open file.  Report not saved");
                      return wxID_OK;
                  }));
    EXPECT_FALSE(saved);
}

}  // namespace
