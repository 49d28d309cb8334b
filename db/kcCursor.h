#pragma once
// A statement's rows read through a read-only cursor that the server keeps: the server holds
// the result, the client asks for a few rows at a time, and between those requests the
// connection is free for other statements. For walking a long result once, page by page,
// without ever holding all of it.

#include "db/kcDatabase.h"

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

struct st_mysql_stmt;

// Rows held by a kcResult itself: every cell's bytes (each followed by a NUL) in one buffer.
struct kcRowTable {
    static constexpr std::size_t kNull = static_cast<std::size_t>(-1);
    unsigned fieldCount = 0;
    std::vector<char> bytes;
    std::vector<std::size_t> offsets;    // per cell, row by row; kNull for SQL NULL
    std::vector<unsigned long> lengths;  // per cell
    std::size_t RowCount() const { return fieldCount ? offsets.size() / fieldCount : 0; }
};

class kcCursor {
public:
    // Prepares `sql` and opens its cursor, asking the server for `rowsPerFetch` rows at a
    // time. IsOpen() is false when that cannot be done: the server does not prepare the text
    // (a "?" in it, several statements), the statement gives no rows or the server opens no
    // cursor for it, or a column is of a kind whose text the cursor would not give exactly as
    // the statement run plainly does (a floating-point column of fixed decimals). The server
    // works out the whole result when the cursor opens: what the rows show is that moment's.
    kcCursor(kcDatabase& db, const wxString& sql, unsigned long rowsPerFetch);
    ~kcCursor();
    kcCursor(const kcCursor&) = delete;
    kcCursor& operator=(const kcCursor&) = delete;

    bool IsOpen() const { return m_stmt != nullptr; }
    // Reads past up to `count` rows; false when the server failed to give them.
    bool Skip(unsigned long long count);
    // The next `count` rows (fewer at the end) as a result of their own, walked and rewound
    // like a stored one. With `keepLast`, when `count` rows came the last of them is also the
    // first of the next Read (the row that tells a page has a successor is that successor's
    // first). An empty holder when the server failed to give them; the cursor is then done.
    kcResult Read(unsigned long long count, bool keepLast);
    // The rows of the last Read once more.
    kcResult ReadAgain() const;

private:
    // One row from the server into `table`; false at the end or on failure (m_failed).
    bool FetchInto(kcRowTable& table);
    // Runs a call on the statement to its end: `blocking` as it is, or, under the
    // connection's wait hook, `start` and then `resume` with what the server got ready.
    // Its result, or 1 when the connection cannot take a call now.
    int Call(const std::function<int()>& blocking, const std::function<int(int*)>& start,
             const std::function<int(int*, int)>& resume);
    kcResult Share(const std::shared_ptr<const kcRowTable>& table) const;
    void Close();

    kcDatabase& m_db;
    st_mysql_stmt* m_stmt = nullptr;
    unsigned m_fieldCount = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    struct Columns;  // the buffers the rows are fetched into
    std::unique_ptr<Columns> m_columns;
    std::shared_ptr<const kcRowTable> m_last;
    std::unique_ptr<kcRowTable> m_kept;  // the row the next Read starts with
};
