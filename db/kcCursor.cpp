/*
 * Walks a server-side cursor forward and hands its rows out as results that hold their own cells.
 * The constructor prepares, checks and executes the statement, and closes it again at whichever
 * step fails, so a cursor left open is ready to fetch. FetchInto then brings in one row at a time,
 * which Read gathers into a page and Skip throws away. Prepare, execute and fetch go through Call,
 * which runs them blocking or under the connection's wait hook. Once a fetch has failed, no
 * further rows are given.
 */
#include "db/kcCursor.h"

#include <mysql.h>

#include <algorithm>
#include <cstring>

namespace {
// A plain double or float column has no fixed number of decimals (the server says 31 or
// more); for one that has, the client library's text of large values differs from the
// server's.
constexpr unsigned kNotFixedDecimals = 31;
// Most values fit; a longer one is fetched again at its own length.
constexpr unsigned long kCellBytes = 256;

bool TextAsPlain(const MYSQL_FIELD& field)
{
    const bool floating = field.type == MYSQL_TYPE_FLOAT || field.type == MYSQL_TYPE_DOUBLE;
    return !floating || field.decimals >= kNotFixedDecimals;
}
}  // namespace

// Each bind holds raw pointers into its cell, so both vectors get their size here and must not
// grow or be copied afterwards.
struct kcCursor::Columns {
    explicit Columns(unsigned count) : binds(count), cells(count)
    {
        for (unsigned i = 0; i < count; ++i) {
            cells[i].buffer.resize(kCellBytes);
            MYSQL_BIND& b = binds[i];
            std::memset(&b, 0, sizeof b);
            // Every value as text, as a plain statement gives it; bytes stay bytes.
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = cells[i].buffer.data();
            b.buffer_length = kCellBytes;
            b.length = &cells[i].length;
            b.is_null = &cells[i].isNull;
            b.error = &cells[i].error;
        }
    }
    struct Cell {
        std::vector<char> buffer;
        unsigned long length = 0;
        my_bool isNull = 0;
        my_bool error = 0;
    };
    std::vector<MYSQL_BIND> binds;
    std::vector<Cell> cells;
};

kcCursor::kcCursor(kcDatabase& db, const wxString& sql, unsigned long rowsPerFetch) : m_db(db)
{
    // Opens a lost connection again, as a plain statement does.
    if (!db.ReadyToSend())
        return;
    m_stmt = mysql_stmt_init(db.m_handle);
    if (!m_stmt)
        return;
    const std::string text = ToUtf8(sql);
    MYSQL_STMT* stmt = m_stmt;
    const int prepared =
        Call([&] { return mysql_stmt_prepare(stmt, text.data(), text.size()); },
             [&](int* error) {
                 return mysql_stmt_prepare_start(error, stmt, text.data(), text.size());
             },
             [&](int* error, int ready) { return mysql_stmt_prepare_cont(error, stmt, ready); });
    // No values are ever bound, so a statement with parameters could not be executed.
    if (prepared != 0 || mysql_stmt_param_count(stmt) != 0) {
        Close();
        return;
    }
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
    if (!meta) {
        Close();
        return;
    }
    m_fieldCount = mysql_num_fields(meta);
    bool plain = m_fieldCount > 0;
    for (unsigned i = 0; i < m_fieldCount && plain; ++i)
        plain = TextAsPlain(*mysql_fetch_field_direct(meta, i));
    mysql_free_result(meta);
    if (!plain) {
        Close();
        return;
    }

    const unsigned long cursorType = CURSOR_TYPE_READ_ONLY;
    const unsigned long prefetch = std::max(1UL, rowsPerFetch);
    // Both attributes have to be set before the execute, which is the call that asks for the
    // cursor.
    if (mysql_stmt_attr_set(stmt, STMT_ATTR_CURSOR_TYPE, &cursorType) ||
        mysql_stmt_attr_set(stmt, STMT_ATTR_PREFETCH_ROWS, &prefetch)) {
        Close();
        return;
    }
    const int executed = Call([&] { return mysql_stmt_execute(stmt); },
                              [&](int* error) { return mysql_stmt_execute_start(error, stmt); },
                              [&](int* error, int ready) {
                                  return mysql_stmt_execute_cont(error, stmt, ready);
                              });
    unsigned status = 0;
    if (executed != 0 ||
        mariadb_get_infov(db.m_handle, MARIADB_CONNECTION_SERVER_STATUS, &status) ||
        !(status & SERVER_STATUS_CURSOR_EXISTS)) {
        // Without a cursor the rows would come all at once, and hold the connection.
        Close();
        return;
    }
    // The statement writes into these buffers on each fetch, so they must live until it is closed.
    m_columns = std::make_unique<Columns>(m_fieldCount);
    if (mysql_stmt_bind_result(stmt, m_columns->binds.data()))
        Close();
}

kcCursor::~kcCursor() { Close(); }

// The statement goes before the buffers it is bound to. A second call finds null pointers and does
// nothing.
void kcCursor::Close()
{
    // Closing also discards rows the server sent without a cursor.
    if (m_stmt) {
        mysql_stmt_free_result(m_stmt);
        mysql_stmt_close(m_stmt);
    }
    m_stmt = nullptr;
    m_columns.reset();
    m_kept.reset();
}

int kcCursor::Call(const std::function<int()>& blocking, const std::function<int(int*)>& start,
                   const std::function<int(int*, int)>& resume)
{
    // A connection lost under the cursor is not opened again here: the cursor went with it.
    // Nothing may cut into a call in flight.
    if (!m_db.m_handle || m_db.m_lost || m_db.m_waiting)
        return 1;
    m_db.StartCall();
    int result = 0;
    if (!m_db.m_waitHook) {
        result = blocking();
    } else {
        // The hook may run other code during the wait; the flag makes a nested Call return 1
        // instead of starting a second command on the same connection.
        m_db.m_waiting = true;
        // If the start call finishes at once, it has already filled in result; otherwise the
        // resume call does when the server has answered.
        m_db.WaitForServer(start(&result), [&](int ready) { return resume(&result, ready); });
        m_db.m_waiting = false;
    }
    // The end of the rows and a truncated cell are normal outcomes of a fetch, not failures of the
    // connection.
    if (result != 0 && result != MYSQL_NO_DATA && result != MYSQL_DATA_TRUNCATED)
        m_db.NoteFailure();
    return result;
}

bool kcCursor::FetchInto(kcRowTable& table)
{
    if (!m_stmt || m_atEnd || m_failed)
        return false;
    MYSQL_STMT* stmt = m_stmt;
    const int fetched = Call([&] { return mysql_stmt_fetch(stmt); },
                             [&](int* result) { return mysql_stmt_fetch_start(result, stmt); },
                             [&](int* result, int ready) {
                                 return mysql_stmt_fetch_cont(result, stmt, ready);
                             });
    if (fetched == MYSQL_NO_DATA) {
        m_atEnd = true;
        return false;
    }
    // Truncation only means that some cell is longer than its buffer, which the loop below
    // handles.
    if (fetched != 0 && fetched != MYSQL_DATA_TRUNCATED) {
        m_failed = true;
        return false;
    }
    for (unsigned i = 0; i < m_fieldCount; ++i) {
        Columns::Cell& cell = m_columns->cells[i];
        if (cell.isNull) {
            table.offsets.push_back(kcRowTable::kNull);
            table.lengths.push_back(0);
            continue;
        }
        const char* bytes = cell.buffer.data();
        std::vector<char> whole;
        // The length is the value's full size even when truncated: for 300 bytes the buffer has
        // the first 256, and all 300 are read again from offset 0.
        if (cell.length > kCellBytes) {
            // The value did not fit the buffer: the rest is fetched into one of its size.
            whole.resize(cell.length);
            MYSQL_BIND b;
            std::memset(&b, 0, sizeof b);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = whole.data();
            b.buffer_length = cell.length;
            unsigned long length = 0;
            b.length = &length;
            // This reads from the row already received, so it needs no Call. A failure leaves part
            // of a row in the table, which the callers then discard.
            if (mysql_stmt_fetch_column(stmt, &b, i, 0) != 0 || length != cell.length) {
                m_failed = true;
                return false;
            }
            bytes = whole.data();
        }
        // Offsets rather than pointers, because bytes may move as it grows. The cells "ab" and "c"
        // get offsets 0 and 3, the NUL taking one place.
        table.offsets.push_back(table.bytes.size());
        table.lengths.push_back(cell.length);
        table.bytes.insert(table.bytes.end(), bytes, bytes + cell.length);
        table.bytes.push_back('\0');
    }
    return true;
}

bool kcCursor::Skip(unsigned long long count)
{
    // The kept row was already handed out by the last Read but is also the next one due, so it
    // counts as the first row skipped.
    if (count > 0 && m_kept) {
        m_kept.reset();
        --count;
    }
    kcRowTable scratch;
    scratch.fieldCount = m_fieldCount;
    for (; count > 0; --count) {
        scratch.bytes.clear();
        scratch.offsets.clear();
        scratch.lengths.clear();
        if (!FetchInto(scratch))
            break;
    }
    // Running out of rows is no failure: skipping 10 when 4 are left gives true, and the next Read
    // has no rows.
    return IsOpen() && !m_failed;
}

// With keepLast and a count of 21, the first page holds rows 1 to 21 and the next one rows 21 to
// 41. A count of 1 would give the same row again. At the end the result has no rows but still has
// its columns, unlike the empty holder of a failure.
kcResult kcCursor::Read(unsigned long long count, bool keepLast)
{
    if (!IsOpen() || m_failed)
        return kcResult();
    auto table = std::make_shared<kcRowTable>();
    table->fieldCount = m_fieldCount;
    unsigned long long rows = 0;
    if (m_kept && count > 0) {
        *table = std::move(*m_kept);
        m_kept.reset();
        rows = 1;
    }
    for (; rows < count; ++rows)
        if (!FetchInto(*table))
            break;
    // Rows fetched before the failure are dropped too, so a short page always means the end of the
    // result.
    if (m_failed) {
        Close();
        m_last.reset();
        return kcResult();
    }
    if (keepLast && rows == count && count > 0) {
        // The last row's cells, copied out as a table of one row.
        m_kept = std::make_unique<kcRowTable>();
        m_kept->fieldCount = m_fieldCount;
        // With 21 rows of 3 columns there are 63 offsets, and the last row starts at 60.
        const std::size_t first = table->offsets.size() - m_fieldCount;
        for (std::size_t i = first; i < table->offsets.size(); ++i) {
            const std::size_t offset = table->offsets[i];
            const unsigned long length = table->lengths[i];
            if (offset == kcRowTable::kNull) {
                m_kept->offsets.push_back(kcRowTable::kNull);
                m_kept->lengths.push_back(0);
                continue;
            }
            m_kept->offsets.push_back(m_kept->bytes.size());
            m_kept->lengths.push_back(length);
            // The extra byte is the cell's closing NUL.
            m_kept->bytes.insert(m_kept->bytes.end(), table->bytes.begin() + offset,
                                 table->bytes.begin() + offset + length + 1);
        }
    }
    // Shared, not copied: a result handed out earlier keeps its table when the next Read replaces
    // m_last.
    m_last = table;
    return Share(m_last);
}

kcResult kcCursor::ReadAgain() const
{
    if (!m_last)
        return kcResult();
    return Share(m_last);
}

// Each result gets metadata of its own from the statement, so nothing can be shared once the
// cursor is closed.
kcResult kcCursor::Share(const std::shared_ptr<const kcRowTable>& table) const
{
    // The columns' metadata serves the holder's FieldCount, FieldKind and FieldName.
    MYSQL_RES* meta = m_stmt ? mysql_stmt_result_metadata(m_stmt) : nullptr;
    if (!meta)
        return kcResult();
    kcResult result(meta);
    result.m_table = table;
    return result;
}
