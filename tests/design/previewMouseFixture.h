/*
 * Opens a report page with two boxes and drives it with simulated mouse input sent through the
 * display. A test takes a point from Middle, calls Press, PullBy and Release in that order, then
 * reads the outcome from the database with Value or from the drawn picture with YellowAt. Points
 * are canvas pixels. Px converts inches by the scale that SetUp read once, so it holds only while
 * the page size stays the same.
 */
#pragma once
// The fixture of the preview's mouse tests: a report page with boxes, real mouse and keys.
#include "app/kfReport.h"
#include "design/krPreview.h"
#include "design/krQuery.h"
#include "tests/design/designFixture.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/serverStatus.h"

#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdlib>

using design_testing::DesignTest;
using testing_support::PumpEvents;

class PreviewMouseTest : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        report = reports.NewReport("Boxes", 7.9, 10.45);
        // Alpha covers 1 to 4 inches across and 1 to 3 down, Beta the same width from 6 to 8 down,
        // so neither hides the other.
        alpha = reports.AddQuery(report, "Alpha", "select 1", 0, 1, 1, 3, 2);
        beta = reports.AddQuery(report, "Beta", "select 2", 0, 1, 6, 3, 2);
        notebook = new wxNotebook(panel, wxID_ANY);
        Place(notebook);
        page = new kfReport(notebook, &db(), report);
        notebook->AddPage(page, page->GetName(), true);
        frame->Layout();
        PumpEvents(150);
        preview = page->GetPreview();
        ASSERT_NE(preview, nullptr);
        canvas = preview->GetCanvas();
        for (wxWindow* w : page->GetChildren())
            if (auto* q = dynamic_cast<krQuery*>(w))
                queries = q;
        ASSERT_NE(queries, nullptr);
        pxPerInch = preview->GetPixelsPerInch();
        ASSERT_GT(pxPerInch, 0);
    }
    wxString Value(const char* column, unsigned id)
    {
        return db().GetString(tables::kReportQueryLayouts, column, id);
    }
    // Statements of the kind that change a row, sent by the connection the page uses.
    long Updates() { return testing_support::SessionStatus(db(), "Com_update"); }
    wxPoint Middle(unsigned id)
    {
        const wxRect r = preview->GetBoxPx(id);
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }
    int Px(double inches) { return static_cast<int>(std::lround(inches * pxPerInch)); }
    // The mouse over a point of the picture.
    void MoveTo(const wxPoint& px)
    {
        const wxPoint screen = canvas->ClientToScreen(px);
        mouse.MouseMove(screen.x, screen.y);
        PumpEvents(60);
    }
    void Press(const wxPoint& px)
    {
        MoveTo(px);
        mouse.MouseDown();
        PumpEvents(80);
    }
    // Pulls from where the button went down by `d`, in a few steps as a hand does.
    void PullBy(const wxPoint& from, const wxPoint& d)
    {
        // Multiplying before dividing makes the last step land exactly on `d`: 19 pixels go 4, 9,
        // 14, 19, while 19 / 4 * 4 would stop at 16.
        for (int step = 1; step <= 4; ++step)
            MoveTo(from + wxPoint(d.x * step / 4, d.y * step / 4));
    }
    void Release()
    {
        mouse.MouseUp();
        PumpEvents(120);
    }
    // Low blue is what tells yellow from the grey of an unselected box, whose three channels are
    // equal.
    bool YellowAt(const wxPoint& px)
    {
        const wxImage image = preview->GetPicture().ConvertToImage();
        return image.GetRed(px.x, px.y) > 200 && image.GetGreen(px.x, px.y) > 200 &&
               image.GetBlue(px.x, px.y) < 80;
    }

    engine_test::Reports reports{db()};
    unsigned report = 0, alpha = 0, beta = 0;
    wxNotebook* notebook = nullptr;
    kfReport* page = nullptr;
    krPreview* preview = nullptr;
    krQuery* queries = nullptr;
    wxWindow* canvas = nullptr;
    double pxPerInch = 0;
    wxUIActionSimulator mouse;
};
