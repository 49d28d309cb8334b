// What typing costs in the designer, against the private server (scripts/bench starts it):
// one keystroke in a bound field (read, write, stamp, read back), one redraw of the preview
// of a report with 50 queries, one redraw of it while a box is dragged with the mouse, and a
// keystroke in a page size field, which saves and redraws.
// Statements are counted by the server (the session's Questions counter). The peer column of
// the redraw is the same drawing read one value per statement, as a single-cell reader would.

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/kcItem.h"
#include "design/krPreview.h"
#include "design/krQuery.h"
#include "design/krReport.h"
#include "tests/support/serverStatus.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kDatabase = "vexa_bench_design";
constexpr int kQueries = 50;

long Questions(kcDatabase& db) { return testing_support::SessionStatus(db, "Questions"); }

struct Figure {
    double medianMs;
    double statements;  // per run
};

// Median time of `action` over `runs` runs and the statements one run sends.
Figure Measure(kcDatabase& db, int runs, const std::function<void(int)>& action)
{
    std::vector<double> ms;
    ms.reserve(runs);
    const long before = Questions(db);
    for (int i = 0; i < runs; ++i) {
        const auto start = bench::Clock::now();
        action(i);
        ms.push_back(bench::SecondsSince(start) * 1000);
    }
    const long sent = Questions(db) - before - 1;  // the second counter read counts itself
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], static_cast<double>(sent) / runs};
}

// The preview's values read one cell per statement.
void NaiveRead(kcDatabase& db, unsigned report)
{
    for (const char* c :
         {"width", "height", "mLeft", "mRight", "mTop", "mBottom", "useImage", "imageScale"})
        db.GetString(tables::kReportLayouts, c, report);
    std::vector<unsigned> ids;
    if (kcResult r = db.RunQuery(wxString::Format(
            "select id from reportQueries where reportId=%u order by runOrder desc", report)))
        while (r.Next())
            ids.push_back(std::atoi(r.Field(0).utf8_str()));
    for (unsigned id : ids) {
        for (const char* c : {"x", "y", "width", "height"})
            db.GetString(tables::kReportQueryLayouts, c, id);
        db.GetString(tables::kReportQueries, "name", id);
    }
}

void Print(const char* name, const Figure& f, const std::string& peer, const std::string& ratio)
{
    bench::PrintBench(name,
                      bench::Format("%.3f ms median, %.1f statements", f.medianMs, f.statements),
                      peer, ratio);
}

int Run()
{
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    bench::BenchDatabase database(port, kDatabase);
    if (!database.IsOk())
        return 1;
    kcDatabase* db = &database.db();

    const unsigned report = db->NewRow(tables::kReports);
    db->SetField(tables::kReports, "name", report, "'Keystroke bench'");
    db->NewRowWithId(tables::kReportLayouts, report);
    unsigned firstQuery = 0;
    for (int i = 0; i < kQueries; ++i) {
        const unsigned id = krQuery::CreateQuery(db, report);
        if (i == 0)
            firstQuery = id;
        db->SetField(tables::kReportQueries, "name", id, wxString::Format("'Query %d'", i + 1));
        db->SetDouble(tables::kReportQueryLayouts, "x", id, (i % 5) * 1.4);
        db->SetDouble(tables::kReportQueryLayouts, "y", id, (i / 5) * 0.9);
        db->SetDouble(tables::kReportQueryLayouts, "width", id, 1.3);
        db->SetDouble(tables::kReportQueryLayouts, "height", id, 0.8);
    }

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(900, 700));
    auto* preview = new krPreview(frame, db, report);
    auto* layout = new krReport(frame, db, report, preview);
    auto* name = new kcItem(frame, wxID_ANY, tables::kReports, "name", db, report);
    auto* box = new wxBoxSizer(wxHORIZONTAL);
    box->Add(layout);
    box->Add(preview);
    box->Add(name);
    frame->SetSizer(box);
    frame->Show();
    frame->Layout();
    preview->SetSelected(1);
    wxYield();

    const Figure ping = Measure(*db, 2000, [&](int) { db->QueryValue("select 1"); });
    bench::PrintBench("one statement round trip", bench::Format("%.3f ms median", ping.medianMs));

    const wxString base = name->GetValue();
    const Figure key = Measure(*db, 1000, [&](int i) {
        name->ChangeValue(i % 2 ? base : base + "x");
        name->Save();
    });
    Print("keystroke in a bound field (target < 2 ms)", key, "-", "-");

    const Figure redraw = Measure(*db, 300, [&](int) { preview->Redraw(); });
    const Figure naive = Measure(*db, 300, [&](int) { NaiveRead(*db, report); });
    char peer[128], ratio[32];
    std::snprintf(peer, sizeof peer, "one value per statement: %.3f ms, %.1f statements",
                  naive.medianMs, naive.statements);
    std::snprintf(ratio, sizeof ratio, "%.1fx faster", naive.medianMs / redraw.medianMs);
    Print("preview redraw, 50 queries (target < 10 ms)", redraw, peer, ratio);

    // A drag redraws from what the last redraw read: no statement until the mouse is let go.
    const wxRect boxPx = preview->GetBoxPx(firstQuery);
    const wxPoint grab(boxPx.x + boxPx.width / 2, boxPx.y + boxPx.height / 2);
    if (preview->BeginDrag(grab)) {
        const Figure drag = Measure(*db, 1000, [&](int i) {
            preview->DragTo(grab + wxPoint(i % 40, (i / 40) % 40), true);
        });
        preview->CancelDrag();
        char dragPeer[96], dragRatio[32];
        std::snprintf(dragPeer, sizeof dragPeer, "redraw from the database: %.3f ms",
                      redraw.medianMs);
        std::snprintf(dragRatio, sizeof dragRatio, "%.1fx faster",
                      redraw.medianMs / drag.medianMs);
        Print("preview redraw while dragging, 50 queries (target well under 10 ms)", drag,
              dragPeer, dragRatio);
    } else {
        std::fprintf(stderr, "no box to drag in the preview\n");
    }

    kcItem* width = nullptr;
    for (wxWindow* w : layout->GetChildren())
        if (auto* item = dynamic_cast<kcItem*>(w); item && item->GetColumn() == "width")
            width = item;
    if (width) {
        // SetValue raises the text event, so this goes the whole way: save, then redraw.
        const Figure sizeKey = Measure(*db, 300,
                                       [&](int i) { width->SetValue(i % 2 ? "7.9" : "8.5"); });
        Print("keystroke in page size field, save + redraw", sizeKey, "-", "-");
    }

    frame->Destroy();
    wxYield();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::GuiToolkit toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 1;
    wxInitAllImageHandlers();
    return Run();
}
