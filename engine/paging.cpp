// The rows of one page of a paged query. Page 1 runs the query with its LIMIT, as a report of
// one page always has. From the next page on, the rows come from one cursor over the query
// without LIMIT, opened when that page is first asked for and walked page by page: the server
// works the result out once per run instead of once per page (page p with LIMIT reads
// p x RecordsPerPage rows), and the client holds a bounded number of rows at a time.
//
// The cursor is only used while it gives what LIMIT would: for the page after the one read
// last, for the same statement text (a text with %PAGE% differs from page to page), and only
// when the server opens one. Anything else runs the page's own LIMIT statement, as before.
//
// Edits of other workstations: a page read with LIMIT sees the tables as they are when that
// page is composed; the cursor's pages see them as they were when it opened (the second
// page), so the pages after it are one consistent snapshot.
//
// A query without paging whose statement is the same on every page (no %PAGE%, no value
// that changes from page to page) is sent once a run and its rows kept for the pages after:
// a logo, an address block, column heads. A statement that gives a new value on every call
// (now(6), rand()) therefore shows the value of its first page on all of them, as the rest
// of the run shows the data of one moment. Rows of more than kMostKeptBytes are not kept:
// such a statement is sent again on every page, as it always was. Only the statement a
// query sent last is kept, so what a run holds stays within a few of these per query.

#include "engine/krRunner.h"

#include "db/kcCursor.h"
#include "db/kcDatabase.h"
#include "db/loggedQuery.h"
#include "engine/layoutMath.h"

#include <algorithm>
#include <cstddef>

struct krRunner::PagedQuery {
    wxString text;  // the statement without LIMIT, as substituted
    long recordsPerPage = 0;
    int page = 0;       // the page read last
    bool more = false;  // that page had its extra row: another one follows
    std::unique_ptr<kcCursor> cursor;
    bool cursorRefused = false;           // no cursor for this text: LIMIT it is
    unsigned long long rowsPerFetch = 0;  // what the cursor asks the server for at a time
};

namespace {
// Rows asked of the server at a time: about a page, within reason.
constexpr unsigned long long kMostRowsPerFetch = 1000;
// What the cursor's rows fetched at a time may take, judged by the rows of the first page:
// small rows come many pages at a time (one round trip for several pages), large ones (pictures)
// a page at a time.
constexpr std::size_t kFetchBytes = 256 << 10;

unsigned long long RowsPerFetch(kcResult& rows, long recordsPerPage)
{
    std::size_t bytes = 0;
    unsigned long long count = 0;
    const unsigned columns = rows.FieldCount();
    while (rows.Next()) {
        ++count;
        for (unsigned i = 0; i < columns; ++i) {
            std::size_t length = 0;
            rows.RawField(i, &length);
            bytes += length + 1;
        }
    }
    rows.Rewind();
    const unsigned long long page = std::min(static_cast<unsigned long long>(recordsPerPage) + 1,
                                             kMostRowsPerFetch);
    if (count == 0)
        return page;
    const unsigned long long fit = kFetchBytes / std::max<std::size_t>(1, bytes / count);
    return std::clamp(fit, page, kMostRowsPerFetch);
}

// The most bytes of cells a query's kept rows may take (about twice that in memory).
constexpr std::size_t kMostKeptBytes = 1 << 20;
}  // namespace

kcResult krRunner::ReadPageRows(const krQueryLayout& values, int page)
{
    const long m = values.recordsPerPage;
    const wxString text = SubstitutedQueryText(values);
    const auto failed = [&] {
        QueryFailed(values.name, values.type != storedCodes::LayoutType::kImage);
    };
    if (m <= 0) {
        m_pagedQueries.erase(values.id);
        return RunKeptQuery(values, text, failed);
    }
    std::shared_ptr<PagedQuery>& known = m_pagedQueries[values.id];
    if (page > 1 && known && known->text == text && known->recordsPerPage == m) {
        if (kcResult rows = ReadFromCursor(*m_db, *known, page))
            return rows;
    }

    kcResult rows = RunLoggedQuery(*m_db, text + layout::PageLimitClause(m, page), failed);
    auto read = std::make_shared<PagedQuery>();
    read->text = text;
    read->recordsPerPage = m;
    read->page = page;
    // A statement that defeats its LIMIT gets no cursor: it fails on every page, as it did.
    read->more = rows && layout::PagedRowsFit(m, rows.RowCount()) &&
                 rows.RowCount() > static_cast<unsigned long long>(m);
    read->cursorRefused = known && known->text == text && known->cursorRefused;
    if (read->more)
        read->rowsPerFetch = RowsPerFetch(rows, m);
    known = std::move(read);
    return rows;
}

kcResult krRunner::RunKeptQuery(const krQueryLayout& values, const wxString& text,
                                const std::function<void()>& failed)
{
    // A text with %PAGE% is another statement on every page: nothing to keep.
    if (values.query.Contains("%PAGE%"))
        return RunLoggedQuery(*m_db, text, failed);
    KeptStatement& kept = m_keptStatements[values.id];
    if (kept.rows && kept.text == text)
        return kept.rows.Share();
    kcResult rows = RunLoggedQuery(*m_db, text, failed);
    kept.text = text;
    kept.rows.Clear();
    if (rows && kept.rows.Keep(rows, kMostKeptBytes))
        return kept.rows.Share();
    return rows;
}

kcResult krRunner::ReadFromCursor(kcDatabase& db, PagedQuery& query, int page)
{
    const auto m = static_cast<unsigned long long>(query.recordsPerPage);
    // The same page again (each sheet of a printed page composes it): the same rows.
    if (query.page == page && query.cursor)
        return query.cursor->ReadAgain();
    if (query.page != page - 1 || !query.more)
        return kcResult();
    if (!query.cursor) {
        unsigned long long before = 0;
        if (query.cursorRefused ||
            __builtin_mul_overflow(m, static_cast<unsigned long long>(page - 1), &before))
            return kcResult();
        query.cursor = std::make_unique<kcCursor>(db, query.text,
                                                  query.rowsPerFetch
                                                      ? query.rowsPerFetch
                                                      : std::min(m + 1, kMostRowsPerFetch));
        // Past the pages read with LIMIT.
        if (!query.cursor->IsOpen() || !query.cursor->Skip(before)) {
            query.cursor.reset();
            query.cursorRefused = true;
            return kcResult();
        }
    }
    kcResult rows = query.cursor->Read(m + 1, true);
    if (!rows) {
        query.cursor.reset();
        query.cursorRefused = true;
        return kcResult();
    }
    query.page = page;
    query.more = rows.RowCount() > m;
    return rows;
}
