// Asking for parameters and showing a page in the "Report Viewer".

#include "app/krWindowedHost.h"
#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tools/KAVOChooser.h"
#include "tools/kcQueryList.h"

#include <wx/calctrl.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/testing.h>

using namespace engine_test;
using testing_support::Click;
using testing_support::DbTest;
using testing_support::FindChild;
using testing_support::LogRecorder;

namespace {
class Viewer : public DbTest {
protected:
    void SetUp() override
    {
        // This frame is the parent handed to the runners, and the viewer is expected to open at
        // its size of 640 by 480.
        frame = new wxFrame(nullptr, wxID_ANY, "Runs", wxPoint(20, 20), wxSize(640, 480));
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion. Handling the pending events lets it
        // really go before the next test makes its own frame.
        frame->Destroy();
        testing_support::PumpEvents();
    }

    Reports reports{db()};
    wxFrame* frame = nullptr;
    testing_support::Watchdog watchdog;
};

void PickDate(wxDialog& d, int day, wxDateTime::Month month, int year)
{
    auto* calendar = dynamic_cast<wxCalendarCtrl*>(d.FindWindow("CalendarCtrl"));
    // A fatal assertion leaves only the function it stands in, which must return void for that
    // reason. The calling handler goes on with its own next step.
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(d.GetTitle(), "Parameter");
    calendar->SetDate(wxDateTime(day, month, year));
}
}  // namespace

TEST_F(Viewer, ShowsThePageAtScreenResolutionInADialogOfTheParentsSize)
{
    reports.CreatePictureTable();
    reports.AddPicture("red", 96, 96, 255, 0, 0);
    const unsigned report = reports.NewReport("Shown", 7.9, 10.45);
    reports.AddQuery(report, "Red", "select image from pics", 2, 0, 0, 1, 1);
    krRunner runner(frame, &db(), report);

    // The handler copies these out while the dialog is open. They are checked after View has
    // returned, when the dialog's windows can no longer be asked.
    wxSize bitmapSize, dialogSize, virtualSize;
    wxString title;
    bool red = false;
    int ppuX = 0, ppuY = 0;
    // The handler is set up before View is called, because View does not return until the modal
    // dialog has been closed.
    auto viewer = WhenShown<wxDialog>("Report Viewer", [&](wxDialog& d) {
        title = d.GetTitle();
        dialogSize = d.GetSize();
        auto* bitmap = FindChild<wxStaticBitmap>(&d);
        auto* scroller = FindChild<wxScrolledWindow>(&d);
        ASSERT_TRUE(bitmap && scroller);
        bitmapSize = bitmap->GetBitmap().GetSize();
        // At 96 pixels an inch this point lies half an inch into the page from both edges, inside
        // the red picture.
        red = IsColour(bitmap->GetBitmap().ConvertToImage(), 48, 48, 255, 0, 0);
        scroller->GetScrollPixelsPerUnit(&ppuX, &ppuY);
        virtualSize = scroller->GetVirtualSize();
        EXPECT_EQ(wxWindow::FindFocus(), d.FindWindow(wxID_OK));
        testing_support::TakeScreenshot(testing_support::TestHome() + "/viewer.png");
        Click(&d, wxID_OK);
    });
    EXPECT_TRUE(runner.View(report, 1));
    EXPECT_EQ(title, "Report Viewer");
    // The page is 7.9 by 10.45 inches. At 96 pixels an inch that is 758.4 by 1003.2, and the
    // fractions are dropped.
    EXPECT_EQ(bitmapSize, wxSize(758, 1003));
    EXPECT_TRUE(red);
    EXPECT_EQ(dialogSize, frame->GetSize());
    // With a scroll unit of one pixel the page can be moved to any pixel, not only in coarse
    // steps.
    EXPECT_EQ(ppuX, 1);
    EXPECT_EQ(ppuY, 1);
    EXPECT_GE(virtualSize.x, 758);
    EXPECT_GE(virtualSize.y, 1003);
}

TEST_F(Viewer, DateAndQuickPickValuesReachTheQueries)
{
    tdb.Exec("create table kinds (id int primary key, name varchar(20))");
    tdb.Exec("insert into kinds values (7, 'seven'), (8, 'eight')");
    tdb.Exec(
        "insert into quickpicks(class,title,query) values('Kinds','All kinds',"
        "'select id,name from kinds order by id')");
    const unsigned report = reports.NewReport("Asked", 2, 2);
    reports.AddParameter(report, "start", 0, 1, "From when?");
    reports.AddParameter(report, "kind", 3, 2, "Which kind?", "Kinds");
    // The count is 1 only if the date arrives as 2003-10-5, without leading zeros; any other form
    // makes the condition false and gives 0. Both ids in the table would count as 1, so the choice
    // of 8 is checked separately through FindParameter.
    const unsigned q =
        reports.AddQuery(report, "Count",
                         "select count(*) from kinds where '%start%'='2003-10-5' and id=%kind%",
                         1, 0, 0, 1, 1);
    krRunner runner(frame, &db(), report);

    wxString chooserTitle;
    // All three handlers are ready before the single View call, which opens the calendar, the
    // chooser and the viewer one after the other. The parameters are asked for by their position,
    // 1 and then 2.
    auto date = WhenShown<wxDialog>("Parameter", [&](wxDialog& d) {
        PickDate(d, 5, wxDateTime::Oct, 2003);
        Click(&d, wxID_OK);
    });
    // The chooser is found by its question, which it has as its title, whereas the calendar dialog
    // is titled "Parameter" whatever the question is.
    auto pick = WhenShown<KAVOChooser>("Which kind?", [&](KAVOChooser& chooser) {
        chooserTitle = chooser.GetTitle();
        kcQueryList& tree = *chooser.GetTree();
        wxTreeItemIdValue cookie;
        const wxTreeItemId entry = tree.GetFirstChild(tree.GetRootItem(), cookie);
        ASSERT_TRUE(entry.IsOk());
        tree.Expand(entry);
        // The first call is needed for its cookie, which GetNextChild goes on from. The quick
        // pick's query sorts by id, so the first child is seven and the next one is eight.
        wxTreeItemId item = tree.GetFirstChild(entry, cookie);
        item = tree.GetNextChild(entry, cookie);  // eight
        ASSERT_TRUE(item.IsOk());
        tree.SelectItem(item);
        Click(&chooser, KAVOChooser::ID_CHOOSE);
    });
    auto viewer = WhenShown<wxDialog>("Report Viewer", [](wxDialog& v) { Click(&v, wxID_OK); });
    EXPECT_TRUE(runner.View(report, 1));
    EXPECT_EQ(chooserTitle, "Which kind?");
    ASSERT_NE(runner.FindParameter("start"), nullptr);
    EXPECT_EQ(*runner.FindParameter("start"), "2003-10-5");
    ASSERT_NE(runner.FindParameter("kind"), nullptr);
    EXPECT_EQ(*runner.FindParameter("kind"), "8");
    wxString sql;
    // The text comes back with the parameter values already in place, so it can be run directly on
    // the connection to see what the server would count.
    runner.GetQueryText(q, sql);
    EXPECT_EQ(db().QueryValue(sql), "1") << sql;

    // Page 2 of the same run asks nothing again: only the viewer comes.
    viewer = WhenShown<wxDialog>("Report Viewer", [](wxDialog& v) { Click(&v, wxID_OK); });
    wxTEST_DIALOG(EXPECT_TRUE(runner.View(report, 2)), wxExpectAny(wxID_OK).Describe("viewer"));
}

TEST_F(Viewer, CancelInAnyParameterDialogEndsTheRunWithoutOutput)
{
    const unsigned report = reports.NewReport("Cancelled", 2, 2);
    reports.AddParameter(report, "start", 0, 1, "From?");
    reports.AddParameter(report, "amount", 2, 2, "How much?");
    reports.AddParameter(report, "kind", 3, 3, "Kind?", "Kinds");
    {
        // Each block has a runner of its own. A runner keeps its parameter values between calls to
        // View, so a shared one would not ask again for what an earlier block had answered.
        krRunner runner(frame, &db(), report);
        // Starting from true, the check below can pass only through the result View gives.
        bool ok = true;
        // No viewer may follow: wxTEST_DIALOG fails on any dialog not listed.
        wxTEST_DIALOG(ok = runner.View(report, 1),
                      wxExpectAny(wxID_CANCEL).Describe("the calendar"));
        EXPECT_FALSE(ok);
        EXPECT_EQ(runner.FindParameter("start"), nullptr);
    }
    {
        krRunner runner(frame, &db(), report);
        bool ok = true;
        // The date is answered this time, so Cancel comes at the second question. That shows that
        // a run with some values already given ends as well.
        wxTEST_DIALOG(ok = runner.View(report, 1), ExpectWith<wxDialog>([](wxDialog* d) {
                          PickDate(*d, 5, wxDateTime::Oct, 2003);
                          return wxID_OK;
                      }),
                      wxExpectDismissableModal<krNumberQuestion>(wxID_CANCEL));
        EXPECT_FALSE(ok);
        EXPECT_FALSE(runner.HasMorePages());
    }
    {
        krRunner runner(frame, &db(), report);
        // Parameters that already have a value are not asked for, which makes the chooser the
        // first dialog to appear.
        runner.SetParameter("start", "2003-10-5");
        runner.SetParameter("amount", "5");
        bool ok = true;
        wxTEST_DIALOG(ok = runner.View(report, 1),
                      wxExpectDismissableModal<KAVOChooser>(wxID_CANCEL));
        EXPECT_FALSE(ok);
    }
}

TEST_F(Viewer, TheNumberDialogGivesAWholeNumber)
{
    const unsigned report = reports.NewReport("Number", 1, 1);
    reports.AddParameter(report, "amount", 1, 1, "How much?");
    krRunner runner(frame, &db(), report);
    wxString initial;
    auto number = WhenShown<krNumberQuestion>("Parameter", [&](krNumberQuestion& d) {
        auto* field = FindChild<wxTextCtrl>(&d);
        ASSERT_NE(field, nullptr);
        initial = field->GetValue();
        // ChangeValue sets the text without sending a text event, which SetValue would do.
        field->ChangeValue("4321");
        Click(&d, wxID_OK);
    });
    auto viewer = WhenShown<wxDialog>("Report Viewer", [](wxDialog& v) { Click(&v, wxID_OK); });
    EXPECT_TRUE(runner.View(report, 1));
    EXPECT_EQ(initial, "0");
    ASSERT_NE(runner.FindParameter("amount"), nullptr);
    EXPECT_EQ(*runner.FindParameter("amount"), "4321");

    // Out of range: refused with a message, and the question stays.
    for (const char* refused : {"1000000", "-1", ""}) {
        SCOPED_TRACE(refused);
        krRunner again(frame, &db(), report);
        bool ok = true;
        // The handler's result closes the dialog without going through its OK button, so the
        // validation is called by hand. The message box opens inside that call, while this
        // expectation is still being handled, and is therefore listed second.
        wxTEST_DIALOG(ok = again.View(report, 1), ExpectWith<krNumberQuestion>([&](auto* d) {
                          FindChild<wxTextCtrl>(d)->ChangeValue(refused);
                          EXPECT_FALSE(d->Validate());
                          return wxID_CANCEL;
                      }),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("not a number"));
        EXPECT_FALSE(ok);
    }
}

TEST_F(Viewer, AQuickPickWithoutClassIsLoggedAndTheRunGoesOn)
{
    const unsigned report = reports.NewReport("No class", 1, 1);
    reports.AddParameter(report, "kind", 3, 1, "Kind?");
    krRunner runner(frame, &db(), report);
    LogRecorder log;
    bool ok = false;
    wxTEST_DIALOG(ok = runner.View(report, 1), wxExpectAny(wxID_OK).Describe("the viewer"));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(log.Contains("UNKNOWN QUICKPICK CLASS"));
    // The parameter stays unset, which is not the same as being set to an empty text.
    EXPECT_EQ(runner.FindParameter("kind"), nullptr);
}

TEST_F(Viewer, APageTooLargeForABitmapIsRefusedWithAMessage)
{
    struct Case {
        const char* width;
        const char* height;
        bool message;
    } cases[] = {{"10000", "10000", true},
                 {"400", "2", true},
                 {"0", "0", false},
                 {"-4", "3", false}};
    for (const Case& c : cases) {
        const unsigned report = reports.NewReport("Huge", 1, 1);
        reports.SetPage(report, "width", c.width);
        reports.SetPage(report, "height", c.height);
        krRunner runner(frame, &db(), report);
        bool ok = false;
        if (c.message) {
            wxTEST_DIALOG(ok = runner.View(report, 1), wxExpectModal<wxMessageDialog>(wxOK));
        } else {
            wxTEST_DIALOG(ok = runner.View(report, 1), wxExpectAny(wxID_OK).Describe("viewer"));
        }
        // View gives true for a refused page too: unlike Cancel at a parameter, the message does
        // not count as a failed run.
        EXPECT_TRUE(ok) << c.width << " x " << c.height;
    }
}
