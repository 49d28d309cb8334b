// The windows of a report run as a user meets them: real keys in the "Report Viewer" and the
// parameter questions, and the page setup of a run started from a page inside the frame.

#include "app/KAVOFrame.h"
#include "app/krWindowedHost.h"
#include "app/kfReport.h"
#include "app/kcConfigChooser.h"
#include "engine/krRunner.h"
#include "tests/app/appTest.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tests/support/printServer.h"
#include "tools/KAVOChooser.h"

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/cmndata.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/printdlg.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <functional>
#include <string>
#include <vector>

using engine_test::IsColour;
using engine_test::Reports;
using testing_support::AnswerMessageBoxes;
using testing_support::DbTest;
using testing_support::FindChild;
using testing_support::PumpEvents;

namespace {

// Gives `window` the keyboard focus as a user's click would, then lets the display settle.
void FocusForKeys(wxWindow* window)
{
    wxGetTopLevelParent(window)->Raise();
    window->SetFocus();
    PumpEvents(150);
}

// Plays the user in every modal dialog titled `title` that comes up, one dialog at a time:
// `act` looks at it and presses what a user would. A dialog that is still open a while after
// it was acted on fails the test and is closed, so that a key that does nothing cannot hang
// the suite.
class EachDialog : public wxTimer {
public:
    EachDialog(const wxString& title, std::function<void(wxDialog&)> act)
        : m_title(title), m_act(std::move(act))
    {
        Start(30);
    }
    int Count() const { return m_count; }

    void Notify() override
    {
        if (m_busy)
            return;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<wxDialog*>(w);
            if (!d || !d->IsModal() || d->GetTitle() != m_title ||
                dynamic_cast<wxGenericProgressDialog*>(w))
                continue;
            if (d->GetClientData() == &m_count) {
                if (wxGetLocalTimeMillis() - m_actedAt > 3000) {
                    ADD_FAILURE() << "\"" << m_title << "\" stayed open after the user acted";
                    d->EndModal(wxID_CANCEL);
                }
                return;
            }
            // Marked: a new dialog can be made at the same address as the last one.
            d->SetClientData(&m_count);
            ++m_count;
            m_busy = true;
            m_act(*d);
            m_busy = false;
            m_actedAt = wxGetLocalTimeMillis();
            return;
        }
    }

private:
    wxString m_title;
    std::function<void(wxDialog&)> m_act;
    int m_count = 0;
    bool m_busy = false;
    wxLongLong m_actedAt;
};

void PressKey(wxDialog& d, int key)
{
    wxWindow* focus = d.FindWindow(wxID_OK);
    FocusForKeys(focus ? focus : &d);
    wxUIActionSimulator keys;
    keys.Char(key);
    PumpEvents(100);
}

wxString PageLine(wxDialog& viewer)
{
    auto* line = dynamic_cast<wxStaticText*>(viewer.FindWindow("pageNumber"));
    return line ? line->GetLabel() : wxString("(no page line)");
}

class RunnerWindows : public DbTest {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Runs", wxPoint(20, 20), wxSize(700, 520));
        frame->Show();
        PumpEvents(100);
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
    }

    // Three pages, one picture on each: red, green, blue.
    unsigned ThreeColouredPages()
    {
        reports.CreatePictureTable();
        reports.AddPicture("red", 96, 96, 255, 0, 0);
        reports.AddPicture("green", 96, 96, 0, 255, 0);
        reports.AddPicture("blue", 96, 96, 0, 0, 255);
        const unsigned report = reports.NewReport("Colours", 3, 3);
        reports.AddQuery(report, "Pictures", "select image from pics order by ID", 2, 0, 0, 1, 1,
                         {{"RecordsPerPage", "1"}});
        return report;
    }

    Reports reports{db()};
    wxFrame* frame = nullptr;
    testing_support::Watchdog watchdog{60};
};

const char* ColourOf(wxDialog& viewer)
{
    auto* bitmap = FindChild<wxStaticBitmap>(&viewer);
    if (!bitmap || !bitmap->GetBitmap().IsOk())
        return "none";
    const wxImage image = bitmap->GetBitmap().ConvertToImage();
    if (IsColour(image, 48, 48, 255, 0, 0))
        return "red";
    if (IsColour(image, 48, 48, 0, 255, 0))
        return "green";
    if (IsColour(image, 48, 48, 0, 0, 255))
        return "blue";
    return "other";
}

}  // namespace

// Page Down goes on, Page Up goes back (the page is composed again), Escape ends the report:
// no page after it is shown, though more were due.
TEST_F(RunnerWindows, TheViewerPagesWithKeysAndEscapeEndsTheRun)
{
    const unsigned report = ThreeColouredPages();
    krRunner runner(frame, &db(), report);
    const int keys[] = {WXK_PAGEDOWN, WXK_PAGEUP, WXK_PAGEDOWN,
                        WXK_PAGEDOWN, WXK_PAGEUP, WXK_ESCAPE};
    std::vector<std::string> seen;
    EachDialog viewers("Report Viewer", [&](wxDialog& d) {
        const size_t step = seen.size();
        auto* previous = dynamic_cast<wxButton*>(d.FindWindow(wxID_BACKWARD));
        auto* next = dynamic_cast<wxButton*>(d.FindWindow(wxID_FORWARD));
        seen.push_back(std::string(PageLine(d).utf8_str()) + " " + ColourOf(d) +
                       (previous && previous->IsEnabled() ? " <" : "") +
                       (next && next->IsEnabled() ? " >" : ""));
        if (step < std::size(keys)) {
            PressKey(d, keys[step]);
        } else {
            ADD_FAILURE() << "a viewer after Escape";
            d.EndModal(wxID_OK);
        }
    });
    int pages = 0;
    runner.ForEachPage([&](int page) {
        ++pages;
        return runner.View(report, page);
    });
    viewers.Stop();
    EXPECT_EQ(seen, (std::vector<std::string>{"Page 1 red >", "Page 2 green < >", "Page 1 red >",
                                              "Page 2 green < >", "Page 3 of 3 blue <",
                                              "Page 2 of 3 green < >"}));
    EXPECT_EQ(pages, 3) << "the page loop ends with the page Escape left";
    EXPECT_FALSE(runner.HasMorePages());
}

// The close box and the Close button end the report as Escape does; the first page cannot
// go back and Page Up there leaves it open.
TEST_F(RunnerWindows, TheViewerHasACloseBoxAndClosesTheWholeRun)
{
    const unsigned report = ThreeColouredPages();
    krRunner runner(frame, &db(), report);
    bool closeBox = false;
    std::vector<wxString> lines;
    EachDialog viewers("Report Viewer", [&](wxDialog& d) {
        closeBox = d.HasFlag(wxCLOSE_BOX);
        lines.push_back(PageLine(d));
        PressKey(d, WXK_PAGEUP);
        EXPECT_TRUE(d.IsModal()) << "Page Up on the first page";
        d.Close();  // what the close box does
    });
    runner.ForEachPage([&](int page) { return runner.View(report, page); });
    viewers.Stop();
    EXPECT_TRUE(closeBox);
    EXPECT_EQ(lines, (std::vector<wxString>{"Page 1"}));
}

// A notch of the wheel moves the page by lines of text, not by a few pixels.
TEST_F(RunnerWindows, TheWheelScrollsTheViewerByLines)
{
    const unsigned report = reports.NewReport("Tall", 7.9, 30);
    krRunner runner(frame, &db(), report);
    int before = -1, afterDown = -1, afterUp = -1;
    EachDialog viewers("Report Viewer", [&](wxDialog& d) {
        auto* scroller = FindChild<wxScrolledWindow>(&d);
        ASSERT_NE(scroller, nullptr);
        auto turn = [scroller](int rotation) {
            wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
            wheel.SetEventObject(scroller);
            wheel.m_wheelRotation = rotation;
            wheel.m_wheelDelta = 120;
            wheel.m_linesPerAction = 3;
            wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
            scroller->GetEventHandler()->ProcessEvent(wheel);
            PumpEvents(50);
            int x = 0, y = 0;
            scroller->GetViewStart(&x, &y);
            int ppuX = 0, ppuY = 0;
            scroller->GetScrollPixelsPerUnit(&ppuX, &ppuY);
            return y * ppuY;
        };
        before = turn(0);
        afterDown = turn(-120);
        afterUp = turn(120);
        d.EndModal(wxID_OK);
    });
    EXPECT_TRUE(runner.View(report, 1));
    viewers.Stop();
    EXPECT_EQ(before, 0);
    EXPECT_GE(afterDown, 40) << "one notch down";
    EXPECT_EQ(afterUp, 0) << "and back up";
}

// Letters typed into a number question do not go in; a text that is no number (pasted) is
// refused with a message on OK, and the question stays until a number is given.
TEST_F(RunnerWindows, TheNumberQuestionRefusesLetters)
{
    const unsigned report = reports.NewReport("Number", 1, 1);
    reports.AddParameter(report, "amount", 2, 1, "How many?");
    krRunner runner(frame, &db(), report);
    const unsigned bellsBefore = testing_support::BellsRung();
    wxString typed, title, initial;
    bool stayedOpen = false;
    AnswerMessageBoxes boxes(wxID_OK);
    EachDialog question("Parameter", [&](wxDialog& d) {
        title = d.GetTitle();
        auto* field = dynamic_cast<wxTextCtrl*>(FindChild<wxTextCtrl>(&d));
        ASSERT_NE(field, nullptr) << "a text field for the number";
        initial = field->GetStringSelection();
        FocusForKeys(field);
        wxUIActionSimulator keys;
        keys.Text("12x3");
        PumpEvents(150);
        typed = field->GetValue();

        field->ChangeValue("seven");  // as a paste leaves it
        keys.Char(WXK_RETURN);
        PumpEvents(150);
        stayedOpen = d.IsModal();

        field->ChangeValue(typed);
        testing_support::Click(&d, wxID_OK);
    });
    EachDialog viewer("Report Viewer", [](wxDialog& d) { d.EndModal(wxID_OK); });
    EXPECT_TRUE(runner.View(report, 1));
    question.Stop();
    viewer.Stop();
    EXPECT_EQ(title, "Parameter");
    EXPECT_EQ(initial, "0") << "the 0 shown is selected, so typing replaces it";
    EXPECT_EQ(typed, "123");
    EXPECT_GT(testing_support::BellsRung(), bellsBefore) << "the refused letter rings";
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(boxes.Messages()[0].Contains("\"seven\" is not a whole number from 0 to 999999"))
        << boxes.Messages()[0];
    ASSERT_NE(runner.FindParameter("amount"), nullptr);
    EXPECT_EQ(*runner.FindParameter("amount"), "123");
    EXPECT_EQ(viewer.Count(), 1);
}

// Enter in the calendar presses Ok, as in any dialog.
TEST_F(RunnerWindows, EnterInTheDateQuestionTakesTheDate)
{
    const unsigned report = reports.NewReport("Dated", 1, 1);
    reports.AddParameter(report, "start", 0, 1, "From when?");
    krRunner runner(frame, &db(), report);
    EachDialog question("Parameter", [&](wxDialog& d) {
        auto* calendar = dynamic_cast<wxCalendarCtrl*>(d.FindWindow("CalendarCtrl"));
        ASSERT_NE(calendar, nullptr);
        calendar->SetDate(wxDateTime(5, wxDateTime::Oct, 2003));
        FocusForKeys(calendar);
        wxUIActionSimulator keys;
        keys.Char(WXK_RETURN);
        PumpEvents(150);
    });
    EachDialog viewer("Report Viewer", [](wxDialog& d) { d.EndModal(wxID_OK); });
    EXPECT_TRUE(runner.View(report, 1));
    question.Stop();
    viewer.Stop();
    ASSERT_NE(runner.FindParameter("start"), nullptr);
    EXPECT_EQ(*runner.FindParameter("start"), "2003-10-5");
}

// The chooser of a QuickPick parameter can be closed like any window: the run then ends.
TEST_F(RunnerWindows, TheParameterChooserHasACloseBox)
{
    tdb.Exec(
        "insert into quickpicks(class,title,query) values('Kinds','All kinds',"
        "'select 1,\\'one\\'')");
    const unsigned report = reports.NewReport("Kind", 1, 1);
    reports.AddParameter(report, "kind", 3, 1, "Which kind?", "Kinds");
    krRunner runner(frame, &db(), report);
    bool closeBox = false;
    EachDialog chooser("Which kind?", [&](wxDialog& d) {
        closeBox = d.HasFlag(wxCLOSE_BOX);
        d.Close();
    });
    EXPECT_FALSE(runner.View(report, 1));
    chooser.Stop();
    EXPECT_EQ(chooser.Count(), 1);
    EXPECT_TRUE(closeBox);
}

namespace {
// Closes GTK's own page setup dialog once it is up, noting whether it was made transient for
// a window (GTK complains "invalid cast from 'GtkScrolledWindow' to 'GtkWindow'" and makes
// it stand alone when it is given a child window). The dialog is GTK's, not the toolkit's,
// so it is reached through GTK's functions, looked up in the running program.
class GtkPageSetupCloser : public wxTimer {
public:
    GtkPageSetupCloser() { Start(100); }
    std::vector<bool> transient;

    void Notify() override
    {
        struct List {
            void* data;
            List* next;
            List* prev;
        };
        auto toplevels = Function<List* (*)()>("gtk_window_list_toplevels");
        auto typeName = Function<const char* (*)(void*)>("g_type_name_from_instance");
        auto visible = Function<int (*)(void*)>("gtk_widget_get_visible");
        auto transientFor = Function<void* (*)(void*)>("gtk_window_get_transient_for");
        auto respond = Function<void (*)(void*, int)>("gtk_dialog_response");
        auto freeList = Function<void (*)(List*)>("g_list_free");
        ASSERT_TRUE(toplevels && typeName && visible && transientFor && respond && freeList);
        List* windows = toplevels();
        for (List* w = windows; w; w = w->next) {
            if (std::string(typeName(w->data)) == "GtkPageSetupUnixDialog" && visible(w->data)) {
                transient.push_back(transientFor(w->data) != nullptr);
                respond(w->data, -6);  // GTK_RESPONSE_CANCEL
            }
        }
        freeList(windows);
    }

private:
    template <class F>
    static F Function(const char* name)
    {
        return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
    }
};
}  // namespace

// The page setup of a trigger whose printer is missing, and that of the Print button, stand
// over the frame, not over the page inside it.
TEST_F(RunnerWindows, PageSetupDialogsStandOverTheFrame)
{
    VEXA_REQUIRE_PRINT_SERVER();
    auto* page = new wxScrolledWindow(frame, wxID_ANY);
    {
        GtkPageSetupCloser closer;
        wxPrintData data;
        krWindowedHost host;
        EXPECT_FALSE(host.ChoosePageSetup(page, data));
        EXPECT_EQ(closer.transient, std::vector<bool>{true});
    }

    tdb.Exec("insert into reports(created,name) values(now(),'Printed')");
    const unsigned report = tdb->LastInsertId();
    testing_support::ResetSettings(
        app_test::ProfilesFile({app_test::TestProfile("Test database", tdb.name())}));
    KAVOFrame* main = nullptr;
    wxTEST_DIALOG(main = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                  app_test::ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
    ASSERT_NE(main, nullptr);
    main->Dispatch(kCmdOpenReport, static_cast<int>(report));
    auto* reportPage = dynamic_cast<kfReport*>(main->GetNotebook()->GetCurrentPage());
    ASSERT_NE(reportPage, nullptr);
    {
        GtkPageSetupCloser closer;
        testing_support::Click(reportPage, kfReport::kPrintId);
        EXPECT_EQ(closer.transient, std::vector<bool>{true});
    }
    main->Close(true);
    PumpEvents(100);
    testing_support::ResetSettings();
}
