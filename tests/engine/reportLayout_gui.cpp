// Report layouts: one sub-report page per record, fed by the record's columns.

#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/runHost.h"

#include <wx/progdlg.h>

using namespace engine_test;
using testing_support::DbTest;
using testing_support::LogRecorder;

namespace {
// Fixture for an outer report, People, that draws an inner report, Card, once for each row of a
// query. SetUp builds both reports but leaves them unconnected, and each test that uses them joins
// them with AddCards, choosing the SQL and the box width. Each person has a picture of one solid
// colour, so a single pixel tells whose card was drawn at that place.
class SubReports : public DbTest {
protected:
    void SetUp() override
    {
        reports.CreatePictureTable();
        // The names here must equal those in the people table, because the card finds its picture
        // by name. At 96 pixels to the inch each picture is one inch square.
        reports.AddPicture("Alice", 96, 96, 255, 0, 0);
        reports.AddPicture("O'Brien", 96, 96, 0, 160, 0);
        reports.AddPicture("Zed", 96, 96, 0, 0, 255);
        ASSERT_TRUE(
            db().Execute("create table people (ID int unsigned not null "
                         "auto_increment primary key, name varchar(64), note varchar(64))"));
        // The doubled quote is SQL escaping, so the stored name is O'Brien, the same as the
        // picture's.
        ASSERT_TRUE(
            db().Execute("insert into people(name, note) values ('Alice','a'), "
                         "('O''Brien','b'), ('Zed','c')"));
        // The card: a 2 x 1 inch page with the person's picture in its left half.
        card = reports.NewReport("Card", 2, 1);
        // The last argument is the parameter's order: the first column of the outer query fills
        // who, the second fills note.
        reports.AddParameter(card, "who", 2, 1);
        reports.AddParameter(card, "note", 2, 2);
        // The test on '%note%' makes the picture depend on both parameters. If the second column
        // did not arrive, the query would find no row and the cell would stay white.
        reports.AddQuery(card, "Picture",
                         "select image from pics where name='%who%' and '%note%'<>''", 2, 0, 0, 2,
                         1);
        list = reports.NewReport("People", 4, 4);
    }
    // Adds the query that draws one card per row, in a box 4 inches high at the list's top left
    // corner. Call it after SetUp has set card and list. The subReportId is written last, so it
    // replaces one given in layout.
    unsigned AddCards(const wxString& sql, double widthIn,
                      const std::map<wxString, wxString>& layout = {})
    {
        std::map<wxString, wxString> all = layout;
        all["subReportId"] = wxString::Format("%u", card);
        return reports.AddQuery(list, "Cards", sql, 3, 0, 0, widthIn, 4, all);
    }

    // Both members call db() while the fixture is being constructed, before SetUp runs. The runner
    // refers to the same database that the reports are written to.
    Reports reports{db()};
    krRunner runner{nullptr, &db(), 0};
    unsigned card = 0;
    unsigned list = 0;
};
}  // namespace

// The box is wider than the card, so each card keeps its full 2 x 1 inches, 192 x 96 pixels. The
// rows start at y = 0, 96 and 192, and the samples at 48, 144 and 240 are their middles.
TEST_F(SubReports, EachRecordFeedsTheSubReportsParametersByPosition)
{
    // Three columns for two parameters: the third has no parameter and no effect.
    AddCards("select name, note, 'extra' from people order by id", 4);
    LogRecorder log;
    const wxImage page = ComposeImage(runner, list, 384, 384);
    // Cells of 192 x 96 one below the other; the picture fills the cell's left half.
    EXPECT_TRUE(IsColour(page, 48, 48, 255, 0, 0)) << "Alice";
    // The name lands inside a quoted literal of the card's query. A bare quote would end that
    // literal early, and the lookup would fail instead of finding the green picture.
    EXPECT_TRUE(IsColour(page, 48, 144, 0, 160, 0)) << "O'Brien reaches the quoted SQL intact";
    EXPECT_TRUE(IsColour(page, 48, 240, 0, 0, 255)) << "Zed";
    // x = 150 lies in the card's empty right half, which starts at 96. The next check, at y = 340,
    // is below the third cell, which ends at 288.
    EXPECT_TRUE(IsWhite(page, 150, 48));
    EXPECT_TRUE(IsWhite(page, 48, 340));
    EXPECT_FALSE(log.Contains("Query Error"))
        << (log.Messages().empty() ? wxString() : log.Messages()[0]);
}

// The box is 96 pixels wide and the card 192, so everything is halved: the card becomes 96 x 48
// and the picture 48 x 48.
TEST_F(SubReports, ANarrowCellKeepsTheSubReportPagesProportions)
{
    // A 1 inch wide box: the 2 x 1 inch card shrinks to 96 x 48, and so does its picture.
    AddCards("select name, note from people order by id", 1);
    const wxImage page = ComposeImage(runner, list, 384, 384);
    EXPECT_TRUE(IsColour(page, 24, 24, 255, 0, 0));
    EXPECT_TRUE(IsWhite(page, 72, 24));
    // Still inside the first row, which is 96 high, but below the shrunk card, which ends at 48.
    // An unshrunk picture would colour this point.
    EXPECT_TRUE(IsWhite(page, 24, 60));
    // The first row keeps the height it had before the shrink; later rows use the new fit.
    EXPECT_TRUE(IsColour(page, 24, 96 + 24, 0, 160, 0));
    // The second row starts at 96 and is 48 high, so the third starts at 144 and ends at 192. That
    // is why y = 200 must be white.
    EXPECT_TRUE(IsColour(page, 24, 144 + 24, 0, 0, 255));
    EXPECT_TRUE(IsWhite(page, 24, 200));
}

// With one record per page, three people make three pages. Each page gets a new runner, so page 3
// is composed without pages 1 and 2 having gone through that runner first.
TEST_F(SubReports, PagingLaysOutOnlyTheRecordsOfThePage)
{
    AddCards("select name, note from people order by id", 4, {{"RecordsPerPage", "1"}});
    krRunner first(nullptr, &db(), list);
    const wxImage page1 = ComposeImage(first, list, 384, 384);
    EXPECT_TRUE(first.HasMorePages());
    // Sized for one record: the card fills 192 x 96 at the top.
    EXPECT_TRUE(IsColour(page1, 48, 48, 255, 0, 0));
    EXPECT_TRUE(IsWhite(page1, 48, 144));

    krRunner third(nullptr, &db(), list);
    const wxImage page3 = ComposeImage(third, list, 384, 384, 3);
    // Page 3 holds the last of the three records, so nothing is left to page through.
    EXPECT_FALSE(third.HasMorePages());
    EXPECT_TRUE(IsColour(page3, 48, 48, 0, 0, 255));
}

TEST_F(SubReports, CancelInASubReportStopsTheOuterReport)
{
    AddCards("select name, note from people order by id", 4);
    // Counts only the steps that pass both filters in the hook: the dialog's parent is a progress
    // dialog and it is gathering data. Counting the outer report's own steps would move the cancel
    // to another card.
    int nestedSteps = 0;
    testing_support::ProgressDialogHook progressHook([&](wxProgressDialog& dialog) {
        // A sub-report's dialog stacks on the outer one.
        if (!wxDynamicCast(dialog.GetParent(), wxProgressDialog))
            return;
        if (!dialog.GetMessage().StartsWith("Gathering Data"))
            return;
        if (++nestedSteps == 2)
            if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL)) {
                // ProcessEvent handles the click before it returns, so the cancel is in place when
                // the hook ends. The comparison with 2 lets this happen once, even if more steps
                // follow.
                wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                click.SetEventObject(cancel);
                cancel->GetEventHandler()->ProcessEvent(click);
            }
    });
    const wxImage page = ComposeImage(runner, list, 384, 384);
    EXPECT_GE(nestedSteps, 2);
    EXPECT_TRUE(IsColour(page, 48, 48, 255, 0, 0));
    EXPECT_TRUE(IsWhite(page, 48, 144)) << "cancelled before its picture";
    EXPECT_TRUE(IsWhite(page, 48, 240)) << "no further cell";
    // The click went to the nested dialog, yet the outer runner must report the cancel too.
    EXPECT_TRUE(runner.IsCancelled());
    EXPECT_FALSE(runner.HasMorePages());
}

// In the direct case a report contains itself. In the indirect case it contains Middle, which
// contains the first report again.
TEST_F(SubReports, AReportThatReachesItselfDrawsNothingAndSaysWhich)
{
    struct Case {
        const char* what;
        bool indirect;
    } cases[] = {{"direct", false}, {"indirect", true}};
    for (const Case& c : cases) {
        const unsigned a = reports.NewReport(wxString("Loop ") + c.what, 2, 2);
        unsigned target = a;
        // Middle has to exist before the query "Again" is added below, since that query stores its
        // id as the target.
        if (c.indirect) {
            target = reports.NewReport("Middle", 2, 2);
            reports.AddQuery(target, "Back", "select 1", 3, 0, 0, 2, 2,
                             {{"subReportId", wxString::Format("%u", a)}});
        }
        reports.AddQuery(a, "Again", "select 1", 3, 0, 0, 2, 2,
                         {{"subReportId", wxString::Format("%u", target)}});
        LogRecorder log;
        krRunner run(nullptr, &db(), a);
        ComposeImage(run, a, 192, 192);
        int cycles = 0;
        for (const wxString& m : log.Messages())
            if (m.Contains("already being composed")) {
                ++cycles;
                // The message must name the looping report, 'Loop direct' or 'Loop indirect', and
                // not Middle, through which the second one passes.
                EXPECT_TRUE(m.Contains(wxString("'Loop ") + c.what + "'")) << m;
            }
        // Exactly one message shows that composing stops at the first return to the report instead
        // of going round again.
        EXPECT_EQ(cycles, 1) << c.what;
    }
}
