// The pages after the first come from one cursor over the paged query, and look exactly as
// the page's own LIMIT statement draws them: pictures, PDF text, the end of the page loop.
// A text that changes with the page, a page out of turn and a statement that defeats its
// LIMIT take the LIMIT route as before.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"
#include "tests/support/serverStatus.h"

#include <wx/image.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace engine_test;
using testing_support::DbTest;
using testing_support::LogRecorder;

namespace {

constexpr int kPages = 5;
constexpr int kWidthPx = 576, kHeightPx = 576;  // the 6 x 6 inch page at 96 ppi

// A text query of 47 records, 10 a page, with values of many kinds (NULLs, decimals, dates,
// doubles, long texts), and a picture query of 9 pictures, 2 a page: 5 pages each.
const char* const kTextQuery =
    "select n,' ',label,' ',amount,' ',ratio,' ',day,' ',note from ledger order by n";
const char* const kPictureQuery = "select image from pics order by ID";

bool SameImage(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetWidth() == b.GetWidth() &&
           a.GetHeight() == b.GetHeight() &&
           std::memcmp(a.GetData(), b.GetData(), a.GetWidth() * a.GetHeight() * 3) == 0;
}

class PagingRoute : public DbTest {
protected:
    void SetUp() override
    {
        tdb.Exec(
            "create table ledger (n int primary key, label varchar(300), "
            "amount decimal(12,2), ratio double, day date, note text)");
        tdb.Exec(wxString::FromUTF8(
            "insert into ledger select seq, concat('Item ', seq, ' ', repeat('é', seq % 7)), "
            "seq * 1.25, seq / 7e0, '2024-01-01' + interval seq day, "
            "if(seq % 5 = 0, NULL, if(seq % 11 = 0, repeat('long ', 80), concat('n', seq))) "
            "from seq_1_to_47"));
        reports.CreatePictureTable();
        for (int i = 0; i < 9; ++i)
            reports.AddPicture(wxString::Format("p%d", i), 20 + 5 * i, 30, 40 * i, 255 - 20 * i,
                               90);
    }

    // The report with both queries; `ending` goes after each query's text.
    unsigned MakeReport(const wxString& name, const wxString& ending)
    {
        const unsigned report = reports.NewReport(name, 6, 6);
        reports.AddQuery(report, "Ledger", kTextQuery + ending, 1, 0, 0, 6, 4,
                         {{"RecordsPerPage", "10"}, {"lineSpace", "0"}});
        reports.AddQuery(report, "Pictures", kPictureQuery + ending, 2, 0, 4, 6, 2,
                         {{"RecordsPerPage", "2"}, {"recordsPerRow", "2"}});
        return report;
    }

    // Prepared statements this connection executed: the cursors it opened.
    long CursorsOpened() { return testing_support::SessionStatus(db(), "COM_STMT_EXECUTE"); }

    // Pages `pages` of one run, composed in that order, each as a picture.
    std::vector<wxImage> Compose(unsigned report, const std::vector<int>& pages)
    {
        krRunner runner(nullptr, &db(), report);
        std::vector<wxImage> images;
        for (int page : pages)
            images.push_back(runner.ComposePicture(report, kWidthPx, kHeightPx, page));
        return images;
    }

    // The whole page loop as the viewer runs it (at most 50 pages); every page's picture.
    std::vector<wxImage> PageLoop(unsigned report)
    {
        krRunner runner(nullptr, &db(), report);
        std::vector<wxImage> images;
        runner.ForEachPage(
            [&](int page) {
                images.push_back(runner.ComposePicture(report, kWidthPx, kHeightPx, page));
                return page < 50;
            },
            krRunner::PageFailure::kStop);
        return images;
    }

    Reports reports{db()};
};

}  // namespace

TEST_F(PagingRoute, TheCursorsPagesAreTheLimitStatementsPages)
{
    // %PAGE% in a comment: the text differs from page to page, so every page runs its own
    // LIMIT statement, as every page did before.
    const unsigned byLimit = MakeReport("By LIMIT", "\n/* page %PAGE% */");
    const unsigned byCursor = MakeReport("By cursor", "");

    LogRecorder log;
    const long before = CursorsOpened();
    const std::vector<wxImage> expected = PageLoop(byLimit);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kPages));
    EXPECT_EQ(CursorsOpened(), before) << "the text changes with the page: no cursor";

    const std::vector<wxImage> got = PageLoop(byCursor);
    ASSERT_EQ(got.size(), static_cast<size_t>(kPages));
    // One cursor for each paged query, opened on page 2.
    EXPECT_EQ(CursorsOpened(), before + 2);
    for (int p = 0; p < kPages; ++p)
        EXPECT_TRUE(SameImage(got[p], expected[p])) << "page " << p + 1;
    // The pages differ from each other, so the comparison sees a shifted page; and both
    // passes over a page's rows drew: the first picture of page 1 is where it belongs.
    EXPECT_FALSE(SameImage(expected[1], expected[2]));
    EXPECT_TRUE(IsColour(expected[0], 5, 390, 0, 255, 90));
    EXPECT_FALSE(IsWhite(expected[kPages - 1], 5, 390));

    // Pages out of turn (a page skipped, one gone back to) and the same page again (each
    // sheet of a printed page composes it) still show their own records.
    const std::vector<int> order = {1, 2, 4, 3, 4, 5, 5, 2, 3};
    const std::vector<wxImage> mixed = Compose(byCursor, order);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE(SameImage(mixed[i], expected[order[i] - 1])) << "page " << order[i];

    // The PDF document of the whole run: the same text, page for page.
    const std::string dir = testing_support::TestDir("paging-route");
    for (unsigned report : {byLimit, byCursor}) {
        krRunner runner(nullptr, &db(), report);
        ASSERT_TRUE(
            engine_test::SaveEveryPage(runner, report,
                                       dir + wxString::Format("/%u.pdf", report).ToStdString()));
    }
    const std::string limitText = testing_support::PdfText(
        dir + wxString::Format("/%u.pdf", byLimit).ToStdString());
    const std::string cursorText = testing_support::PdfText(
        dir + wxString::Format("/%u.pdf", byCursor).ToStdString());
    EXPECT_EQ(std::count(cursorText.begin(), cursorText.end(), '\f'), kPages);
    EXPECT_NE(cursorText.find("47 Item 47"), std::string::npos) << cursorText;
    EXPECT_EQ(cursorText, limitText);
    for (const wxString& message : log.Messages())
        ADD_FAILURE() << message;
}

TEST_F(PagingRoute, LaterPagesShowTheRunsSnapshotWhereLimitPagesShowTheEdits)
{
    const unsigned byLimit = MakeReport("By LIMIT", "\n/* page %PAGE% */");
    const unsigned byCursor = MakeReport("By cursor", "");
    const std::vector<wxImage> expected = PageLoop(byCursor);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kPages));

    const auto other = tdb.SecondConnection();
    for (unsigned report : {byLimit, byCursor}) {
        SCOPED_TRACE(report == byLimit ? "LIMIT" : "cursor");
        tdb.Exec("create table kept as select * from ledger");
        krRunner runner(nullptr, &db(), report);
        const wxImage first = runner.ComposePicture(report, kWidthPx, kHeightPx, 1);
        const wxImage second = runner.ComposePicture(report, kWidthPx, kHeightPx, 2);
        // Another workstation deletes the records of page 1 while page 2 is on the screen.
        ASSERT_TRUE(other->Execute("delete from ledger where n <= 10"));
        const wxImage third = runner.ComposePicture(report, kWidthPx, kHeightPx, 3);
        EXPECT_TRUE(SameImage(first, expected[0]));
        EXPECT_TRUE(SameImage(second, expected[1]));
        // The cursor's page 3 holds records 21-30 as they were when page 2 opened it; the
        // LIMIT statement's page 3 finds records 31-40 moved up to it.
        EXPECT_EQ(SameImage(third, expected[2]), report == byCursor);
        tdb.Exec("delete from ledger");
        tdb.Exec("insert into ledger select * from kept");
        tdb.Exec("drop table kept");
    }
}

TEST_F(PagingRoute, AFailingPagedStatementFailsOnEveryPageAsBefore)
{
    // The unclosed comment would swallow the LIMIT; the server refuses the text instead. A
    // second paged query keeps the loop going for three pages.
    tdb.Exec("create table seq (n int primary key)");
    tdb.Exec("insert into seq select seq from seq_1_to_25");
    const unsigned report = reports.NewReport("Defeated", 4, 4);
    reports.AddQuery(report, "Defeats", "select n from seq order by n /*", 1, 0, 0, 4, 2,
                     {{"RecordsPerPage", "10"}});
    reports.AddQuery(report, "Pages", "select n from seq order by n", 1, 0, 2, 4, 2,
                     {{"RecordsPerPage", "10"}});
    LogRecorder log;
    krRunner runner(nullptr, &db(), report);
    const std::string path = testing_support::TestDir("paging-route") + "/d.jpg";
    int pages = 0;
    EXPECT_FALSE(runner.ForEachPage(
        [&](int page) {
            ++pages;
            return runner.Save(report, path, false, page) && page < 10;
        },
        krRunner::PageFailure::kGoOn));
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(log.Messages().size(), 3u);
    for (const wxString& message : log.Messages())
        EXPECT_NE(message.Find("Query Error - Defeats - You have an error in your SQL"),
                  wxNOT_FOUND)
            << message;
}
