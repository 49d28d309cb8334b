// A run reads its report once: an invoice of a few pages (logo, address block, column heads,
// paged detail lines, "Page N of M" footer) sends the statements that are the same on every
// page once a run, so each further page costs only its rows from the cursor and its footer.
// A statement that gives a new value on each call shows its first page's value on all pages:
// the run is one snapshot. Edits made after a run show in the next one.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/invoice.h"
#include "tests/support/pdf.h"
#include "tests/support/serverStatus.h"

#include <wx/regex.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testing_support::DbTest;
using testing_support::PdfText;

// The item code of detail line `line`, as the fixture makes it.
std::string Sku(size_t line)
{
    char sku[16];
    std::snprintf(sku, sizeof sku, "SKU-%05zu", line);
    return sku;
}

class InvoiceRun : public DbTest {
protected:
    std::string Path(const char* name) { return testing_support::TestHome() + "/" + name; }

    // Statements this connection has sent so far, the asking one included.
    long Questions() { return testing_support::SessionStatus(db(), "Questions"); }

    // The statements one PDF run of the invoice sends, and the pages' texts.
    long SaveInvoice(const char* name, std::vector<std::string>& pages)
    {
        const long before = Questions();
        {
            krRunner runner(nullptr, &db(), 1);
            EXPECT_TRUE(engine_test::SaveEveryPage(runner, 1, Path(name)));
        }
        const long sent = Questions() - before - 1;
        const std::string text = PdfText(Path(name));
        pages.clear();
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\f', start);
            if (end == std::string::npos)
                break;
            pages.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return sent;
    }
};

}  // namespace

TEST_F(InvoiceRun, AFurtherPageSendsOnlyItsRowsAndItsFooter)
{
    ASSERT_TRUE(testing_support::MakeInvoice(db(), 3 * testing_support::kInvoiceLinesPerPage));
    std::vector<std::string> pages;
    const long threePages = SaveInvoice("three.pdf", pages);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::string& page = pages[p];
        EXPECT_NE(page.find("Nordwind Handel GmbH"), std::string::npos) << "page " << p + 1;
        EXPECT_NE(page.find("Invoice RE-2024-0815"), std::string::npos) << "page " << p + 1;
        EXPECT_NE(page.find("Description"), std::string::npos) << "page " << p + 1;
        EXPECT_NE(page.find("Page " + std::to_string(p + 1) + " of 3"), std::string::npos)
            << page;
        // The first and the last line of the page's 50, and one of its notes.
        EXPECT_NE(page.find(Sku(50 * p + 1)), std::string::npos) << page;
        EXPECT_NE(page.find(Sku(50 * p + 50)), std::string::npos) << page;
        EXPECT_NE(page.find("the rest follows within"), std::string::npos) << page;
    }

    // Three pages more: two statements each at most, the cursor's rows and the footer.
    ASSERT_TRUE(
        db().Execute("insert into invoice_lines select seq + 150, 'SKU-X', 'More', 1, "
                     "1, NULL from seq_1_to_150"));
    ASSERT_TRUE(
        db().Execute("update invoice_head set line_count = 300, "
                     "company = 'Nordwind Handel AG'"));
    const long sixPages = SaveInvoice("six.pdf", pages);
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_LE(sixPages - threePages, 2 * 3)
        << threePages << " statements for three pages, " << sixPages << " for six";
    // The edit made between the runs shows on every page of the second.
    for (const std::string& page : pages) {
        EXPECT_NE(page.find("Nordwind Handel AG"), std::string::npos) << page;
        EXPECT_EQ(page.find("Nordwind Handel GmbH"), std::string::npos) << page;
    }
    EXPECT_NE(pages[5].find("Page 6 of 6"), std::string::npos) << pages[5];
}

TEST_F(InvoiceRun, AHeaderOfANewValueEachCallShowsItsFirstValueOnEveryPage)
{
    ASSERT_TRUE(testing_support::MakeInvoice(db(), 3 * testing_support::kInvoiceLinesPerPage,
                                             "select now(6)"));
    std::vector<std::string> pages;
    SaveInvoice("now.pdf", pages);
    ASSERT_EQ(pages.size(), 3u);
    wxRegEx stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}");
    ASSERT_TRUE(stamp.IsValid());
    std::vector<wxString> stamps;
    for (const std::string& page : pages) {
        const wxString text = wxString::FromUTF8(page);
        ASSERT_TRUE(stamp.Matches(text)) << page;
        stamps.push_back(stamp.GetMatch(text));
    }
    // Sent once for the run: the microseconds of its one call on every page.
    EXPECT_EQ(stamps[1], stamps[0]);
    EXPECT_EQ(stamps[2], stamps[0]);
}
