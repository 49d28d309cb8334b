// What completion costs in a database of 1,000 tables of eight columns each: reading the
// names from information_schema (the two statements a page sends once, and again on F5), and
// working out one list from them as a key is typed, for a table name after FROM and for the
// columns after "name.". A key must not wait on the list: the figure to watch is the
// completion time, well under a millisecond.

#include "bench/benchSupport.h"
#include "db/kcDatabase.h"
#include "design/kcSqlNames.h"
#include "design/sqlText.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char* const kDatabase = "vexa_bench_sqlnames";
constexpr int kTables = 1000;
constexpr int kColumns = 8;

double MedianMs(int runs, const std::function<void()>& action)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = bench::Clock::now();
        action();
        ms.push_back(bench::SecondsSince(start) * 1000);
    }
    return bench::Median(ms);
}

}  // namespace

int main()
{
    const unsigned port = bench::ServerPort();
    if (!port)
        return 1;
    bench::BenchDatabase database(port, kDatabase);
    if (!database.IsOk())
        return 1;
    for (int t = 0; t < kTables; ++t) {
        wxString columns = "id int primary key";
        for (int c = 1; c < kColumns; ++c)
            columns << wxString::Format(", c%d varchar(20)", c);
        if (!database.Exec(wxString::Format("create table t%04d (%s)", t, columns)))
            return 1;
    }

    sqlText::SchemaNames names;
    bool read = true;
    const double readMs = MedianMs(5, [&] {
        read = read && kcSqlNames::Read(database.db(), &names);
    });
    if (!read || names.tables.size() < static_cast<size_t>(kTables)) {
        std::fprintf(stderr, "the names were not read (%zu tables)\n", names.tables.size());
        return 1;
    }

    const std::vector<sqlText::Parameter> parameters = {
        {"since", storedCodes::ParameterType::kDate}};
    const wxString afterFrom = "select * from t05";
    const wxString afterDot =
        "select t0500.c from t0500 join t0501 on t0500.id=t0501.id where t0500.";
    size_t offered = 0;
    const double tablesMs = MedianMs(200, [&] {
        offered +=
            sqlText::CompletionAt(afterFrom, afterFrom.length(), names, parameters).items.size();
    });
    const double columnsMs = MedianMs(200, [&] {
        offered +=
            sqlText::CompletionAt(afterDot, afterDot.length(), names, parameters).items.size();
    });
    const wxString anywhere = "select * from t0500 where c";
    const double anywhereMs = MedianMs(200, [&] {
        offered +=
            sqlText::CompletionAt(anywhere, anywhere.length(), names, parameters).items.size();
    });
    std::printf("offered %zu entries in all\n", offered);

    bench::PrintBench("sql names: read 1,000 tables x 8 columns (2 statements)",
                      bench::Format("%.1f ms", readMs));
    bench::PrintBench("sql completion: tables after FROM, 1,000 tables",
                      bench::Format("%.3f ms", tablesMs));
    bench::PrintBench("sql completion: columns after name., 1,000 tables",
                      bench::Format("%.3f ms", columnsMs));
    bench::PrintBench("sql completion: everything, 1,000 tables",
                      bench::Format("%.3f ms", anywhereMs));
    return 0;
}
