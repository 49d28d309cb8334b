// The PDF route of Save, composed headless (this program has no GUI application object):
// every page of the page loop in one document, in order, the report's page size, text kept
// as text, pictures embedded; no file when a parameter is missing; an unwritable path is an
// "Error Saving Report".

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <wx/filename.h>

#include <string>

namespace {

using testing_support::DbTest;
using testing_support::LogRecorder;
using testing_support::PdfImages;
using testing_support::PdfInfo;
using testing_support::PdfInfoValue;
using testing_support::PdfText;

// Each test starts with ten labelled rows and a report that shows them four to a page; a test then
// saves through SaveEveryPage and reads the file back with the PDF helpers. The runner is made in
// the test and not here, because it takes the report id that SetUp creates.
class PdfSave : public DbTest {
protected:
    void SetUp() override
    {
        tdb.Exec("create table items (id int primary key, label varchar(40))");
        wxString rows;
        // The numbers are padded to two digits so that no label is part of another: "item 1" would
        // also be found in "item 10".
        for (int i = 1; i <= 10; ++i)
            rows += wxString::Format("%s(%d, 'item %02d')", i > 1 ? "," : "", i, i);
        tdb.Exec("insert into items values " + rows);
        // 8.5 x 5.5 inches with margins of half an inch. At 72 points to the inch the page is 612
        // x 396 points, the size the first test expects.
        m_report = reports.NewReport("Items", 8.5, 5.5, 0.5, 0.5);
        // A String layout: drawn in the device's own font, which the PDF page must provide.
        reports.AddQuery(m_report, "items", "select label from items order by id", 1, 0, 0, 7, 4,
                         {{"RecordsPerPage", "4"}, {"lineSpace", "0"}});
    }
    std::string Path(const char* name) { return testing_support::TestHome() + "/" + name; }

    engine_test::Reports reports{db()};
    unsigned m_report = 0;
};

TEST_F(PdfSave, EveryPageOfTheLoopLandsInOneDocumentInOrder)
{
    const std::string path = Path("items.pdf");
    krRunner runner(nullptr, &db(), m_report);
    ASSERT_TRUE(engine_test::SaveEveryPage(runner, m_report, path));
    EXPECT_FALSE(runner.HasMorePages());  // the caller's page loop ends here

    const std::string info = PdfInfo(path);
    // Ten records at four to a page take three pages: 4, 4 and 2.
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "3") << info;
    EXPECT_EQ(PdfInfoValue(info, "Page size"), "612 x 396 pts") << info;

    const std::string text = PdfText(path);
    std::string pages[3];
    size_t start = 0;
    // Form feeds separate the pages in the extracted text; each search starts just behind the one
    // before.
    for (std::string& page : pages) {
        const size_t end = text.find('\f', start);
        page = text.substr(start, end - start);
        start = end + 1;
    }
    // Page p holds the items from entry p up to, but not including, entry p + 1: 1 to 4, 5 to 8, 9
    // to 10. The 11 closes the last range.
    const int firstOnPage[] = {1, 5, 9, 11};
    for (int p = 0; p < 3; ++p) {
        size_t at = 0;
        for (int i = 1; i <= 10; ++i) {
            const std::string item = wxString::Format("item %02d", i).ToStdString();
            const bool here = i >= firstOnPage[p] && i < firstOnPage[p + 1];
            const size_t found = pages[p].find(item);
            // Checks both ways: an item must be on its own page and must be absent from the other
            // two.
            EXPECT_EQ(found != std::string::npos, here) << item << " on page " << p + 1 << ":\n"
                                                        << pages[p];
            if (here && found != std::string::npos) {
                // The position of the item before it on this page; a smaller one means the order
                // was lost.
                EXPECT_GE(found, at) << item << " out of order on page " << p + 1;
                at = found;
            }
        }
    }
}

TEST_F(PdfSave, PicturesAreEmbedded)
{
    reports.CreatePictureTable();
    reports.AddPicture("red", 40, 30, 200, 0, 0);
    const unsigned report = reports.NewReport("Pictures", 4, 3);
    reports.AddQuery(report, "pics", "select image from pics", 2, 0, 0, 3, 2);
    const std::string path = Path("pictures.pdf");
    krRunner runner(nullptr, &db(), report);
    ASSERT_TRUE(engine_test::SaveEveryPage(runner, report, path));
    const std::string images = PdfImages(path);
    // The width and height columns of the image list, with their padding. They match the 40 x 30
    // pixels stored, so the picture went in at its own resolution.
    EXPECT_NE(images.find("   40    30 "), std::string::npos) << images;
}

TEST_F(PdfSave, AMissingParameterOrAnUnwritablePathWritesNoFile)
{
    LogRecorder log;
    {
        // The parameter has no value and no window can ask for one here, so the save must fail and
        // name it.
        reports.AddParameter(m_report, "from", 2, 1, "From which item?");
        const std::string path = Path("asked.pdf");
        krRunner runner(nullptr, &db(), m_report);
        EXPECT_FALSE(engine_test::SaveEveryPage(runner, m_report, path));
        EXPECT_FALSE(wxFileName::FileExists(path));
        EXPECT_TRUE(log.Contains("a value for the parameter \"from\"")) << log.Messages().size();

        // Given a value, nothing is asked.
        runner.SetParameter("from", "3");
        EXPECT_TRUE(engine_test::SaveEveryPage(runner, m_report, path));
        EXPECT_TRUE(wxFileName::FileExists(path));
    }
    // Without this, messages from the first half would still be in the recorder for the check at
    // the end.
    log.Clear();
    krRunner runner(nullptr, &db(), m_report);
    // The parameter row is still in the report, so this new runner needs a value too. Otherwise
    // the save could fail for the missing value before the path mattered.
    runner.SetParameter("from", "3");
    EXPECT_FALSE(engine_test::SaveEveryPage(runner, m_report, Path("no-such-folder/items.pdf")));
    EXPECT_TRUE(log.Contains("Error Saving Report: Could not open file.  Report not saved"));
}

}  // namespace
