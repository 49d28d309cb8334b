// Filling the chooser's tree from a quick pick of 100,000 rows (to the first paint of the
// opened entry, and until idle time has listed every row), and the searcher's list from a
// search that finds 100,000 rows, each beside the time the client library alone takes to
// fetch the same rows. Needs a display (xvfb-run) and a server: VEXA_DB_PORT on 127.0.0.1,
// login vexa/vexa. Makes and drops its own database.

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "tools/KAVOChooser.h"
#include "tools/KAVOSearcher.h"
#include "tests/support/progress.h"
#include "tools/fetchRows.h"
#include "tools/kcQueryList.h"

#include <mysql.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::SecondsSince;
constexpr unsigned kRows = 100000;
const char* const kDatabase = "vexa_bench_tools";

// mysql_real_query, mysql_store_result and a walk over every row and column.
double RawFetch(unsigned port, const std::string& sql, unsigned* rows)
{
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, "127.0.0.1", "vexa", "vexa", kDatabase, port, nullptr, 0)) {
        std::fprintf(stderr, "raw connect: %s\n", mysql_error(m));
        std::exit(1);
    }
    const auto start = Clock::now();
    mysql_real_query(m, sql.data(), sql.size());
    MYSQL_RES* res = mysql_store_result(m);
    std::size_t bytes = 0;
    *rows = 0;
    const unsigned fields = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < fields; ++i)
            bytes += row[i] ? lengths[i] : 0;
        ++*rows;
    }
    mysql_free_result(res);
    const double seconds = SecondsSince(start);
    mysql_close(m);
    if (bytes == 0)
        std::fprintf(stderr, "raw fetch read nothing\n");
    return seconds;
}

// The longest time a progress dialog went without a repaint, from being shown to being
// removed: how long a press of its Cancel button can wait.
struct GapWatch : testing_support::ProgressWatch {
    Clock::time_point last;
    double longest = 0;
    void Mark()
    {
        longest = std::max(longest, SecondsSince(last));
        last = Clock::now();
    }
    void OnShown(const wxString&, const wxString&, int) override { last = Clock::now(); }
    void OnRepainted() override { Mark(); }
    void OnRemoved() override
    {
        Mark();
        removed = Clock::now();
    }
    Clock::time_point removed;
};

// Says Yes to the over-1000 question.
struct SayYes : wxModalDialogHook {
    int Enter(wxDialog* dialog) override
    {
        return dynamic_cast<wxMessageDialog*>(dialog) ? wxID_YES : wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned port = bench::ServerPort();
    if (!port)
        return 2;
    bench::GuiToolkit toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 2;
    delete wxLog::SetActiveTarget(new wxLogStderr);

    bench::BenchDatabase database(port, kDatabase);
    if (!database.IsOk())
        return 1;
    kcDatabase& db = database.db();
    db.Execute(
        "create table benchrows(ID int unsigned primary key, name varchar(60), "
        "city varchar(40))");
    db.Execute(
        wxString::Format("insert into benchrows select seq,concat('Customer number ',seq),"
                         "concat(' in city ',seq %% 977) from seq_1_to_%u",
                         kRows));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(900, 700));
    frame->Show();
    Pump();

    std::printf("rows: %u\n\n", kRows);
    const char* runsText = std::getenv("VEXA_BENCH_RUNS");
    const int runs = runsText ? std::atoi(runsText) : 3;

    // The quick pick: id, then two label columns.
    const std::string pickSql = "select id,name,city from benchrows order by id";
    std::vector<double> raws, firstPaints, allListeds;
    for (int run = 1; run <= runs; ++run) {
        unsigned rawRows = 0;
        const double raw = RawFetch(port, pickSql, &rawRows);

        KAVOChooser chooser(&db, frame, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        chooser.AddQuery("Bench", wxString::FromUTF8(pickSql.c_str()));
        chooser.Show();
        Pump();
        kcQueryList& tree = *chooser.GetTree();
        wxTreeItemIdValue cookie;
        const wxTreeItemId entry = tree.GetFirstChild(tree.GetRootItem(), cookie);
        bool painted = false;
        tree.Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        });
        GapWatch gaps;
        const auto start = Clock::now();
        tree.Expand(entry);
        const double fill = SecondsSince(start);
        // What the toolkit's tree does after the fetch, before it returns.
        const double layout = SecondsSince(gaps.removed);
        // The opened entry on the screen: the paint the user waits for.
        tree.Update();
        const double firstPaint = SecondsSince(start);
        const bool paintedThen = painted;
        const std::size_t listedAtPaint = tree.GetChildrenCount(entry, false) -
                                          tree.RowsToCome(entry);
        // The rest of the rows come in while the program is idle (left out for a profile of
        // the opening alone).
        if (std::getenv("VEXA_BENCH_FIRST_PAINT_ONLY"))
            tree.DeleteChildren(entry);
        while (tree.RowsToCome() > 0)
            Pump();
        const double allListed = SecondsSince(start);
        const std::size_t children = tree.GetChildrenCount(entry, false);
        const auto closeStart = Clock::now();
        tree.Collapse(entry);
        const double close = SecondsSince(closeStart);
        std::printf(
            "tree   run %d: raw fetch %.3f s (%u rows) | open and fill %.3f s, first paint "
            "%.3f s (%.2fx raw)%s with %zu rows listed | all %zu rows listed %.3f s "
            "| longest wait for Cancel %.3f s | tree layout after the fetch %.3f s "
            "| close %.3f s\n",
            run, raw, rawRows, fill, firstPaint, firstPaint / raw,
            paintedThen ? "" : " (no paint seen)", listedAtPaint, children, allListed,
            gaps.longest, layout, close);
        std::fflush(stdout);
        raws.push_back(raw);
        firstPaints.push_back(firstPaint);
        allListeds.push_back(allListed);
    }
    bench::PrintBench("chooser tree, 100,000 rows, to first paint",
                      bench::Format("%.3f s", bench::Best(firstPaints)),
                      bench::Format("raw fetch %.3f s", bench::Best(raws)),
                      bench::Format("%.2fx", bench::Best(firstPaints) / bench::Best(raws)));
    bench::PrintBench("chooser tree, 100,000 rows, all listed (idle time)",
                      bench::Format("%.3f s", bench::Best(allListeds)),
                      bench::Format("raw fetch %.3f s", bench::Best(raws)),
                      bench::Format("%.2fx", bench::Best(allListeds) / bench::Best(raws)));
    std::printf("\n");

    SayYes yes;
    yes.Register();
    const bool searches = !std::getenv("VEXA_BENCH_TREE_ONLY");
    for (int run = 1; searches && run <= runs; ++run) {
        KAVOSearcher searcher(&db, frame, wxID_ANY);
        // The search runs inside the searcher's modal loop, as it does for a user.
        wxTheApp->CallAfter([&searcher, port, run] {
            auto* text = static_cast<wxTextCtrl*>(searcher.FindWindow(KAVOSearcher::ID_TEXT));
            text->SetValue("Customer");
            const std::string sql = std::string(searcher.BuildStatement().utf8_str());
            unsigned rawRows = 0;
            const double raw = RawFetch(port, sql, &rawRows);
            GapWatch gaps;
            const auto start = Clock::now();
            searcher.RunSearch();
            const double fill = SecondsSince(start);
            searcher.GetList()->Update();
            Pump();
            const double shown = SecondsSince(start);
            std::printf(
                "search run %d: raw fetch %.3f s (%u rows) | search and list %.3f s "
                "(%.2fx raw), painted %.3f s | listed %d | longest wait for Cancel "
                "%.3f s\n",
                run, raw, rawRows, fill, fill / raw, shown, searcher.GetList()->GetItemCount(),
                gaps.longest);
            std::fflush(stdout);
            searcher.EndModal(wxID_CANCEL);
        });
        searcher.Search("benchrows", {"name", "city"}, wxString());
    }
    yes.Unregister();

    frame->Destroy();
    return 0;
}
