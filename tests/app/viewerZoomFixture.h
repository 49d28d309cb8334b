/*
 * Drives a modal report viewer from inside its own event loop. A test creates an EachViewer and
 * then calls Run, which blocks while a viewer is up; the timer goes on firing in the dialog's loop
 * and hands the dialog to the test's function. That function sends keys or wheel clicks, reads the
 * page size through Shown and has to get the dialog closed before Run can go on. Sizes are
 * compared with At, and settings are reset around every test because the zoom outlives a viewer.
 */
#pragma once
// The fixture of the viewer's zoom tests: a report of two pictures and a line of text, and a
// viewer that acts once in each "Report Viewer" that comes up.
#include "app/krWindowedHost.h"
#include "app/myConfig.h"
#include "db/settings.h"
#include "engine/krRunner.h"
#include "engine/viewerZoom.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using engine_test::Reports;
using testing_support::DbTest;
using testing_support::FindChild;
using testing_support::PumpEvents;

namespace {

// Acts once in each "Report Viewer" that comes up, as the user would; one left open a while
// after that fails the test and is closed.
class EachViewer : public wxTimer {
public:
    explicit EachViewer(std::function<void(wxDialog&, int)> act) : m_act(std::move(act))
    {
        Start(30);
    }
    void Notify() override
    {
        // The action pumps events, so the timer fires again inside it. On the first viewer
        // m_actedAt is still zero then, and a nested tick would report the dialog as left open.
        if (m_busy)
            return;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<wxDialog*>(w);
            if (!d || !d->IsModal() || d->GetTitle() != "Report Viewer" ||
                dynamic_cast<wxGenericProgressDialog*>(w))
                continue;
            // The client data marks a dialog already acted on; a new viewer comes without the mark
            // and gets the next count.
            if (d->GetClientData() == this) {
                if (wxGetLocalTimeMillis() - m_actedAt > 5000) {
                    ADD_FAILURE() << "the viewer stayed open";
                    d->EndModal(wxID_OK);
                }
                return;
            }
            d->SetClientData(this);
            m_busy = true;
            m_act(*d, m_count++);
            m_busy = false;
            m_actedAt = wxGetLocalTimeMillis();
            return;
        }
    }

private:
    std::function<void(wxDialog&, int)> m_act;
    int m_count = 0;
    bool m_busy = false;
    wxLongLong m_actedAt;
};

// A real turn of the wheel by one notch (X buttons 4 and 5), through the XTest extension the
// toolkit's simulator uses for its clicks.
[[maybe_unused]] void TurnWheel(bool away)
{
    using Open = void* (*)(const char*);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    using Flush = int (*)(void*);
    // Looked up among the libraries already loaded, so the test needs no X headers or link flags
    // of its own.
    auto open = reinterpret_cast<Open>(::dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    auto button = reinterpret_cast<Button>(::dlsym(RTLD_DEFAULT, "XTestFakeButtonEvent"));
    auto flush = reinterpret_cast<Flush>(::dlsym(RTLD_DEFAULT, "XFlush"));
    auto close = reinterpret_cast<Flush>(::dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    ASSERT_TRUE(open && button && flush && close);
    void* display = open(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned which = away ? 4 : 5;
    button(display, which, 1, 0);
    button(display, which, 0, 0);
    flush(display);
    close(display);
    PumpEvents(150);
}

[[maybe_unused]] bool SamePixels(const wxBitmap& a, const wxBitmap& b)
{
    const wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
    // The sizes are compared first, so memcmp stays within both RGB buffers of three bytes a
    // pixel.
    return x.GetSize() == y.GetSize() &&
           std::memcmp(x.GetData(), y.GetData(), 3u * x.GetWidth() * x.GetHeight()) == 0;
}

}  // namespace

class ViewerZoomTest : public DbTest {
protected:
    void SetUp() override
    {
        testing_support::ResetSettings();
        frame = new wxFrame(nullptr, wxID_ANY, "Runs", wxPoint(20, 20), wxSize(700, 520));
        frame->Show();
        PumpEvents(100);
        reports.CreatePictureTable();
        reports.AddPicture("red", 96, 96, 255, 0, 0);
        reports.AddPicture("green", 96, 96, 0, 255, 0);
        report = reports.NewReport("Zoomed", 7.9, 10.45);
        // Two pictures at one record a page make two pages, hence two viewers in a run.
        reports.AddQuery(report, "Pictures", "select image from pics order by ID", 2, 0.5, 0.5, 1,
                         1, {{"RecordsPerPage", "1"}});
        reports.AddQuery(report, "Words", "select 'Sharp at every size'", 0, 0.5, 2, 5, 1);
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion; pumping events lets it happen
        // before the next test.
        frame->Destroy();
        PumpEvents();
        testing_support::ResetSettings();
    }
    void Run()
    {
        krRunner runner(frame, &db(), report);
        runner.ForEachPage([&](int page) { return runner.View(report, page); });
    }
    static wxSize Shown(wxDialog& d)
    {
        // The key or wheel event is still queued, so it is handled before the bitmap is read. An
        // empty size means no valid page was found.
        PumpEvents(100);
        auto* bitmap = FindChild<wxStaticBitmap>(&d);
        return bitmap && bitmap->GetBitmap().IsOk() ? bitmap->GetBitmap().GetSize() : wxSize();
    }
    static void FocusClose(wxDialog& d)
    {
        d.Raise();
        d.FindWindow(wxID_OK)->SetFocus();
        PumpEvents(150);
    }
    wxSize At(double factor) const { return viewer::ZoomedSize(natural, factor); }

    // Built before SetUp runs, so db() must work once DbTest is constructed.
    Reports reports{db()};
    wxFrame* frame = nullptr;
    unsigned report = 0;
    // The report's 7.9 by 10.45 at 96 pixels a unit, 758.4 by 1003.2, without the fractions; it
    // has to change with the report.
    const wxSize natural{758, 1003};
    testing_support::Watchdog watchdog{60};
};
