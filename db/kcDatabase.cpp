/*
 * Sends SQL to a MySQL or MariaDB server over one client-library handle, hands rows back in
 * holders, and reopens a broken connection when a statement may be sent again without repeating a
 * change. A query goes through Exchange, which checks the connection in ReadyToSend, sends with
 * SendOnce, fetches with StoreResult and decides on a second try from what NoteFailure recorded.
 * With a wait hook set, these calls run non-blocking in WaitForServer, and m_waiting holds back
 * statements issued meanwhile. A streamed result points to its connection and counts in
 * m_openStreams until freed, so the connection must outlive it.
 */
#include "db/kcDatabase.h"

#include "db/kcCursor.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <poll.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ostream>

namespace {
// How often a statement under the wait hook looks up from waiting.
constexpr int kWaitSliceMs = 50;

// Tells a dead connection from an ordinary SQL error: a syntax error or a duplicate key leaves the
// connection usable and must not start a reconnect.
bool IsConnectionLoss(unsigned error)
{
    return error == CR_SERVER_GONE_ERROR || error == CR_SERVER_LOST ||
           error == CR_SERVER_LOST_EXTENDED || error == ER_CONNECTION_KILLED;
}

// Reason text for a loss found while idle, when no call has failed and the library therefore has
// no message of its own.
const char* const kClosedByServer = "The server closed the connection";
}  // namespace

// The length is carried along, so a NUL inside the text does not cut it short.
std::string ToUtf8(const wxString& text)
{
    // The buffer has to stay in a named variable: data() points into it until the string has been
    // built.
    const wxScopedCharBuffer buf = text.utf8_str();
    return std::string(buf.data(), buf.length());
}

wxString FromUtf8(const char* bytes, std::size_t length)
{
    // Covers SQL NULL as well, which RawField reports as a null pointer with length 0.
    if (!bytes || length == 0)
        return wxString();
    // FromUTF8 gives an empty string for invalid input, and length is not 0 here, so empty can
    // only mean "not UTF-8". The single byte E9, for instance, then comes out as "é".
    wxString text = wxString::FromUTF8(bytes, length);
    // Bytes that are not UTF-8 (a latin1 column read as binary) still show as something.
    if (text.empty())
        text = wxString(bytes, wxConvISO8859_1, length);
    return text;
}

// ---- kcResult ---------------------------------------------------------------------------

kcResult::kcResult(kcResult&& other) noexcept
    : m_table(std::move(other.m_table)), m_tableRow(other.m_tableRow),
      m_tableCells(std::move(other.m_tableCells)),
      m_tableLengths(std::move(other.m_tableLengths)), m_streamedBy(other.m_streamedBy),
      m_streamFailed(other.m_streamFailed), m_res(other.m_res),
      m_sharedRes(std::move(other.m_sharedRes)), m_row(other.m_row), m_lengths(other.m_lengths)
{
    // Both holders now have the same raw pointers. Clearing them here keeps the other's destructor
    // from freeing the result again or lowering the stream count a second time.
    other.m_streamedBy = nullptr;
    other.m_res = nullptr;
    other.m_row = nullptr;
    other.m_lengths = nullptr;
}

kcResult& kcResult::operator=(kcResult&& other) noexcept
{
    if (this != &other) {
        // Must come before the members are overwritten: it needs the old m_res to free and the old
        // m_streamedBy to count down.
        Free();
        // The cells' vectors keep their buffers when moved, so m_row stays valid.
        m_table = std::move(other.m_table);
        m_tableRow = other.m_tableRow;
        m_tableCells = std::move(other.m_tableCells);
        m_tableLengths = std::move(other.m_tableLengths);
        m_streamedBy = other.m_streamedBy;
        m_streamFailed = other.m_streamFailed;
        other.m_streamedBy = nullptr;
        m_res = other.m_res;
        m_sharedRes = std::move(other.m_sharedRes);
        m_row = other.m_row;
        m_lengths = other.m_lengths;
        other.m_res = nullptr;
        other.m_row = nullptr;
        other.m_lengths = nullptr;
    }
    return *this;
}

kcResult::~kcResult() { Free(); }

// Can be called repeatedly, by hand and then by the destructor: the pointers are cleared at the
// end, so a second call finds nothing to free or to count.
void kcResult::Free()
{
    // Freeing a streamed result reads what is left of its rows, so the connection is free.
    if (m_res && !m_sharedRes)
        mysql_free_result(m_res);
    // With shared metadata m_res is merely borrowed, so the share is dropped here in place of the
    // mysql_free_result above.
    m_sharedRes.reset();
    // Once the count is back to 0, ServerClosedConnection may probe the socket again. The test
    // keeps the unsigned counter from wrapping below 0.
    if (m_streamedBy && m_streamedBy->m_openStreams > 0)
        --m_streamedBy->m_openStreams;
    m_table.reset();
    m_tableRow = 0;
    m_streamedBy = nullptr;
    m_res = nullptr;
    m_row = nullptr;
    m_lengths = nullptr;
}

// Rows come from one of three places: the holder's own table, a non-blocking fetch under the wait
// hook, or a plain fetch. Each leaves m_row and m_lengths set for the field readers, or both null
// when there is no row.
bool kcResult::Next()
{
    if (!m_res)
        return false;
    if (m_table)
        return NextTableRow();
    kcDatabase* db = m_streamedBy;
    // Restarts the clock for this row, so NoteFailure measures the wait for one fetch and not the
    // time since the query was sent.
    if (db)
        db->StartCall();
    if (db && db->m_waitHook && !db->m_waiting) {
        // Rows of a streamed result may be slow to come: the hook is asked while they are
        // awaited, as for the statement itself.
        MYSQL_ROW row = nullptr;
        // While this is set ReadyToSend refuses statements, so one issued from inside the hook
        // cannot cut into the rows on the wire.
        db->m_waiting = true;
        db->WaitForServer(mysql_fetch_row_start(&row, m_res),
                          [&](int ready) { return mysql_fetch_row_cont(&row, m_res, ready); });
        db->m_waiting = false;
        m_row = row;
    } else {
        m_row = mysql_fetch_row(m_res);
    }
    m_lengths = m_row ? mysql_fetch_lengths(m_res) : nullptr;
    // A null row means either the end or a failure, and the error number tells which. Stored
    // results are already complete in memory, so only streamed ones are checked.
    if (!m_row && m_streamedBy && mysql_errno(m_streamedBy->m_handle) != 0) {
        m_streamFailed = true;
        m_streamedBy->NoteFailure();
    }
    return m_row != nullptr;
}

// Builds the same arrays of cell pointers and lengths the client library would give, so RawField
// and IsNull need not know where the row came from.
bool kcResult::NextTableRow()
{
    const unsigned columns = m_table->fieldCount;
    if (m_tableRow >= m_table->RowCount()) {
        m_row = nullptr;
        m_lengths = nullptr;
        return false;
    }
    // Cells lie in one flat list, row after row: with 3 columns, row 2 begins at index 6 and its
    // column 1 is at index 7.
    const std::size_t first = m_tableRow++ * columns;
    m_tableCells.resize(columns);
    m_tableLengths.resize(columns);
    for (unsigned i = 0; i < columns; ++i) {
        // The kNull marker becomes a null pointer, which keeps SQL NULL apart from an empty value,
        // whose pointer is set and whose length is 0.
        const std::size_t offset = m_table->offsets[first + i];
        m_tableCells[i] = offset == kcRowTable::kNull
                              ? nullptr
                              : const_cast<char*>(m_table->bytes.data() + offset);
        m_tableLengths[i] = m_table->lengths[first + i];
    }
    m_row = m_tableCells.data();
    m_lengths = m_tableLengths.data();
    return true;
}

// Afterwards there is no current row: the field readers give empty values until Next is called
// again.
bool kcResult::Rewind()
{
    if (!m_res || m_streamedBy)
        return false;
    if (m_table)
        m_tableRow = 0;
    else
        mysql_data_seek(m_res, 0);
    m_row = nullptr;
    m_lengths = nullptr;
    return true;
}

// The first walk over the metadata needs no row, so this also works before Next and on a result
// without rows.
kcFieldKind kcResult::FieldKind(unsigned i) const
{
    if (!m_res || i >= mysql_num_fields(m_res))
        return kcFieldKind::kText;
    const MYSQL_FIELD* field = mysql_fetch_field_direct(m_res, i);
    switch (field->type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        // YEAR arrives as plain digits and so counts as a number, not as a date.
        return kcFieldKind::kInteger;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return kcFieldKind::kDecimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return kcFieldKind::kFloat;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return kcFieldKind::kDate;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return kcFieldKind::kDateTime;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        // The value of a BIT column is raw bytes, not digits, so it cannot be read as a number
        // from its text.
        return kcFieldKind::kBinary;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        // Character set 63 is "binary": bytes, not text.
        return field->charsetnr == 63 ? kcFieldKind::kBinary : kcFieldKind::kText;
    // TIME columns, among others, end up here and are kept as text.
    default:
        return kcFieldKind::kText;
    }
}

// Gives the label the query chose: for "select a as b" the name is b.
wxString kcResult::FieldName(unsigned i) const
{
    if (!m_res || i >= mysql_num_fields(m_res))
        return wxString();
    const MYSQL_FIELD* field = mysql_fetch_field_direct(m_res, i);
    return FromUtf8(field->name, field->name_length);
}

// Null stands for SQL NULL, a bad index or no current row; an empty value gives a pointer with
// length 0. The pointer belongs to the result: copy the bytes before the next call of Next or
// Free.
const char* kcResult::RawField(unsigned i, std::size_t* length) const
{
    // m_row is tested first because a current row implies that m_res is set, which
    // mysql_num_fields needs.
    if (!m_row || i >= mysql_num_fields(m_res) || !m_row[i]) {
        if (length)
            *length = 0;
        return nullptr;
    }
    if (length)
        *length = m_lengths[i];
    return m_row[i];
}

wxString kcResult::Field(unsigned i) const
{
    std::size_t length = 0;
    const char* bytes = RawField(i, &length);
    return FromUtf8(bytes, length);
}

// A value too large gives 0 instead of being cut to 32 bits: 4294967297 would otherwise turn into
// 1, the id of another row.
unsigned kcResult::Id(unsigned i) const
{
    unsigned long id = 0;
    if (!Field(i).ToULong(&id) || id > UINT_MAX)
        return 0;
    return static_cast<unsigned>(id);
}

// More lenient than Id: "12abc" gives 12 here and 0 there.
long kcResult::Long(unsigned i) const { return kcDatabase::TextToInteger(Field(i)); }

double kcResult::Double(unsigned i) const { return kcDatabase::TextToDouble(Field(i)); }

// Also true before the first Next and after the last row, when there is no current row to look at.
bool kcResult::IsNull(unsigned i) const
{
    return !m_row || i >= mysql_num_fields(m_res) || !m_row[i];
}

unsigned kcResult::FieldCount() const { return m_res ? mysql_num_fields(m_res) : 0; }

// For rows held in m_table the count has to come from the table, since m_res then carries metadata
// without rows.
unsigned kcResult::RowCount() const
{
    if (m_table)
        return static_cast<unsigned>(m_table->RowCount());
    return m_res ? static_cast<unsigned>(mysql_num_rows(m_res)) : 0;
}

// ---- kcDatabase -------------------------------------------------------------------------

kcDatabase::kcDatabase(const wxString& host, const wxString& database, const wxString& user,
                       const wxString& password, unsigned port, unsigned timeoutSeconds)
    : m_host(ToUtf8(host)), m_database(ToUtf8(database)), m_user(ToUtf8(user)),
      m_password(ToUtf8(password)), m_port(port), m_timeoutSeconds(timeoutSeconds)
{
    // The outcome is kept in the members. If this first attempt fails m_opened stays false, so
    // ReadyToSend turns down later statements and the connect error stays readable through
    // GetError.
    Open();
}

// Replaces the handle completely, so what belonged to the old session (temporary tables, session
// variables, open transactions, locks) does not carry over to the new one.
bool kcDatabase::Open()
{
    if (m_handle)
        mysql_close(m_handle);
    m_connected = false;
    m_handle = mysql_init(nullptr);
    // A null handle is a state the other methods expect: HasError reports it and GetError answers
    // "Out of memory".
    if (!m_handle)
        return false;
    // Everything the session needs is set here, so that a connection opened again after a
    // loss is the one the program started with. The character set must be known before
    // connecting: Escape depends on it.
    mysql_options(m_handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The option is passed by address, hence a variable for the constant.
    unsigned timeout = kConnectTimeoutSeconds;
    mysql_options(m_handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (m_timeoutSeconds > 0) {
        mysql_options(m_handle, MYSQL_OPT_READ_TIMEOUT, &m_timeoutSeconds);
        mysql_options(m_handle, MYSQL_OPT_WRITE_TIMEOUT, &m_timeoutSeconds);
    }
    // Lets a statement wait without blocking, for the wait hook; blocking calls still work.
    mysql_options(m_handle, MYSQL_OPT_NONBLOCK, nullptr);
    // An empty host is passed as null, which the library takes as the local server; an empty
    // database name as null leaves no default database chosen. On failure the handle stays,
    // because it carries the error message.
    m_connected = mysql_real_connect(m_handle, m_host.empty() ? nullptr : m_host.c_str(),
                                     m_user.c_str(), m_password.c_str(),
                                     m_database.empty() ? nullptr : m_database.c_str(), m_port,
                                     nullptr, 0) != nullptr;
    // Stays true once set, so a later failed attempt does not make a connection that used to work
    // count as one that never did.
    m_opened = m_opened || m_connected;
    return m_connected;
}

// m_reconnectRefused limits a dead server to one attempt. With a connect limit of 5 seconds, a
// hundred statements in a row could otherwise hold the program up for more than eight minutes.
bool kcDatabase::Reconnect()
{
    if (m_reconnectRefused)
        return false;
    if (Open()) {
        // The loss is wiped completely, or HasError would go on reporting it and the next failure
        // would be judged by the old timeout flag.
        m_lost = false;
        m_timedOut = false;
        m_lostReason.clear();
        ++m_reconnects;
        return true;
    }
    // The server is not back. The reason is now why it could not be reached; nothing tries
    // again until the program has said so and the user goes on.
    m_lost = true;
    // Set before the hook is called, so a statement tried from inside the hook fails at once
    // instead of connecting again.
    m_reconnectRefused = true;
    if (m_handle) {
        const char* message = mysql_error(m_handle);
        m_lostReason = FromUtf8(message, std::strlen(message));
    }
    if (m_lostHook)
        m_lostHook();
    return false;
}

// Every statement passes here before it is sent. The tests run from cheap to costly: flags first,
// then a look at the socket, and a reconnect last.
bool kcDatabase::ReadyToSend()
{
    // A connection that never worked is never used; a statement while another one waits
    // (an event handled by the wait hook) would break the one in flight.
    if (!m_handle || !m_opened || m_waiting)
        return false;
    if (!m_lost && ServerClosedConnection()) {
        m_lost = true;
        m_lostReason = kClosedByServer;
    }
    // Nothing was sent yet: opening the connection again cannot repeat anything.
    return !m_lost || Reconnect();
}

bool kcDatabase::ServerClosedConnection()
{
    // A streamed result's rows, or the further results of a CALL, are data the connection
    // expects: only an idle connection is asked.
    if (!m_connected || m_openStreams > 0 || mysql_more_results(m_handle))
        return false;
    pollfd pfd{};
    pfd.fd = mysql_get_socket(m_handle);
    // No socket left means the library itself has already closed its side.
    if (pfd.fd < 0)
        return true;
    pfd.events = POLLIN;
    // A timeout of 0 makes this a look without waiting. The server sends nothing unasked on an
    // idle connection except its goodbye, so readable data already means it is closed.
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// After the swap the by-value parameter holds the previous hook, so a caller can install its own
// for a while and then pass the returned one back in.
kcDatabase::LostHook kcDatabase::SetLostHook(LostHook hook)
{
    std::swap(m_lostHook, hook);
    return hook;
}

bool kcDatabase::IsReadOnlyStatement(const char* sql, std::size_t length)
{
    std::size_t i = 0;
    // Blanks, comments and opening brackets may come before the first word.
    while (i < length) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(') {
            ++i;
        } else if (c == '#' || (c == '-' && i + 2 < length && sql[i + 1] == '-' &&
                                (sql[i + 2] == ' ' || sql[i + 2] == '\t'))) {
            // Stops on the line break itself, which the next round skips as a blank.
            while (i < length && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < length && sql[i + 1] == '*') {
            // "/*!" and "/*M!" comments are statements the server runs: not a read.
            if (i + 2 < length && (sql[i + 2] == '!' || sql[i + 2] == 'M'))
                return false;
            const char* end = nullptr;
            for (std::size_t j = i + 2; j + 1 < length && !end; ++j)
                if (sql[j] == '*' && sql[j + 1] == '/')
                    end = sql + j + 2;
            if (!end)
                return false;
            i = static_cast<std::size_t>(end - sql);
        } else {
            break;
        }
    }
    std::string word;
    while (i < length && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i++])));
    // The word goes on with a digit or underscore, as in "show_all", so it is not the keyword it
    // begins with.
    if (i < length && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
        return false;
    return word == "select" || word == "show" || word == "describe" || word == "desc" ||
           word == "explain";
}

kcDatabase::~kcDatabase()
{
    if (m_handle)
        mysql_close(m_handle);
}

// m_connected tells just how the last Open ended, so the server is asked with a ping. This does
// not reopen a lost connection; running a statement does.
bool kcDatabase::IsConnected() { return m_connected && m_handle && mysql_ping(m_handle) == 0; }

// m_lost is tested separately because a connection closed while idle leaves no error number on the
// handle.
bool kcDatabase::HasError() { return !m_handle || m_lost || mysql_errno(m_handle) != 0; }

wxString kcDatabase::GetError()
{
    if (!m_handle)
        return "Out of memory";
    // The kept reason comes first, as it may be the timeout text that NoteFailure put in place of
    // the library's message.
    if (m_lost)
        return m_lostReason;
    const char* message = mysql_error(m_handle);
    return FromUtf8(message, std::strlen(message));
}

wxString TimeoutMessage(unsigned timeoutSeconds)
{
    return wxString::Format("The server did not answer within the Timeout of %u second%s",
                            timeoutSeconds, timeoutSeconds == 1 ? "" : "s");
}

// Has to run right after the failed call, before another library call replaces the error number.
// If the connection is already marked lost the first reason stands.
void kcDatabase::NoteFailure()
{
    if (m_lost || !m_handle || !IsConnectionLoss(mysql_errno(m_handle)))
        return;
    m_lost = true;
    const char* message = mysql_error(m_handle);
    m_lostReason = FromUtf8(message, std::strlen(message));
    // "Lost connection to server during query" is also what a server that stopped answering
    // gives once the read timeout runs out; a line that broke fails long before that. A
    // quarter second of slack for the library's own timing.
    const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - m_callStart)
                              .count();
    // With a Timeout of 600 seconds, a failure after 599750 ms or more counts as a timeout and one
    // after 3000 ms as a broken line. Exchange does not send again after a timeout. A Timeout of 0
    // rules this case out.
    m_timedOut = m_timeoutSeconds > 0 &&
                 waitedMs + 250 >= static_cast<long long>(m_timeoutSeconds) * 1000;
    if (m_timedOut)
        m_lostReason = TimeoutMessage(m_timeoutSeconds);
}

kcDatabase::WaitHook kcDatabase::SetWaitHook(WaitHook hook)
{
    std::swap(m_waitHook, hook);
    return hook;
}

// The library returns a mask of the events it needs; this waits for them with poll, hands back
// those that occurred and repeats until the mask is 0. The hook is asked when a slice passes
// without an event, so a statement answered at once does not call it.
void kcDatabase::WaitForServer(int status, const std::function<int(int)>& resume)
{
    using Clock = std::chrono::steady_clock;
    bool killed = false;
    Clock::time_point waitStart = Clock::now();
    while (status != 0) {
        pollfd pfd{};
        pfd.fd = mysql_get_socket(m_handle);
        if (status & MYSQL_WAIT_READ)
            pfd.events |= POLLIN;
        if (status & MYSQL_WAIT_WRITE)
            pfd.events |= POLLOUT;
        if (status & MYSQL_WAIT_EXCEPT)
            pfd.events |= POLLPRI;
        const int r = ::poll(&pfd, 1, kWaitSliceMs);
        int ready = 0;
        if (r > 0) {
            // A hang-up or socket error is passed on as readable: the library then reads, meets
            // the broken line and sets the proper error.
            if (pfd.revents & (POLLIN | POLLHUP | POLLERR))
                ready |= MYSQL_WAIT_READ;
            if (pfd.revents & POLLOUT)
                ready |= MYSQL_WAIT_WRITE;
            if (pfd.revents & POLLPRI)
                ready |= MYSQL_WAIT_EXCEPT;
        } else if (r < 0 && errno != EINTR) {
            ready = MYSQL_WAIT_TIMEOUT;  // the library fails the call and says why
        } else {
            // Reached when the slice ran out or a signal interrupted poll. The time is counted
            // from the start of this wait, across slices, so the library's timeout still applies
            // while the hook is being asked.
            const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      Clock::now() - waitStart)
                                      .count();
            if ((status & MYSQL_WAIT_TIMEOUT) &&
                waitedMs >= static_cast<long long>(mysql_get_timeout_value_ms(m_handle)))
                ready = MYSQL_WAIT_TIMEOUT;
            else {
                // Once the kill was sent the hook is not asked again. The loop still waits,
                // because the server has to answer the stopped statement before the connection can
                // be used for another.
                if (!killed && m_waitHook && !m_waitHook()) {
                    KillRunningStatement();
                    killed = true;
                }
                // Nothing the library waits for has happened, so it is not resumed and the same
                // wait goes on with its clock running.
                continue;
            }
        }
        status = resume(ready);
        // The library now waits for something new, and its timeout applies to each wait anew.
        waitStart = Clock::now();
    }
}

void kcDatabase::KillRunningStatement()
{
    // A connection of its own: this one is busy with the statement to stop.
    MYSQL* other = mysql_init(nullptr);
    if (!other)
        return;
    // The same short limit covers connecting, sending and reading, because the caller's own
    // statement stands still while this runs.
    unsigned timeout = kConnectTimeoutSeconds;
    mysql_options(other, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(other, MYSQL_OPT_READ_TIMEOUT, &timeout);
    mysql_options(other, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    if (mysql_real_connect(other, m_host.empty() ? nullptr : m_host.c_str(), m_user.c_str(),
                           m_password.c_str(), nullptr, m_port, nullptr, 0)) {
        // KILL QUERY ends the statement and leaves its connection open; a plain KILL would close
        // that too. The thread id names the busy connection, not this one.
        const std::string kill = "KILL QUERY " + std::to_string(mysql_thread_id(m_handle));
        // The outcome is not looked at: if the kill fails, the wait goes on until the statement
        // ends by itself.
        mysql_real_query(other, kill.data(), kill.size());
    }
    mysql_close(other);
}

// Backticks let a reserved word such as order serve as a name. A name already in backticks or one
// like db.items contains other characters and comes back unchanged, so nothing is quoted twice,
// but the caller answers for its being valid SQL.
wxString kcDatabase::QuoteName(const wxString& name)
{
    if (name.empty())
        return name;
    for (wxUniChar c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_';
        if (!plain)
            return name;
    }
    return "`" + name + "`";
}

// Sends at most twice. With a null `result` the reply is left unread on the connection, and the
// caller must collect it, as RunQueryStreamed does.
bool kcDatabase::Exchange(const char* sql, std::size_t length, MYSQL_RES** result)
{
    if (result)
        *result = nullptr;
    if (!ReadyToSend())
        return false;
    for (bool again = false;; again = true) {
        bool ok = SendOnce(sql, length);
        // "Server gone" is taken to mean the statement was not delivered, so even an UPDATE may go
        // out again. Worked out before StoreResult, whose own error would replace this one.
        const bool reached = ok || mysql_errno(m_handle) != CR_SERVER_GONE_ERROR;
        if (ok && result) {
            *result = StoreResult();
            // No result and no error is the normal outcome of an INSERT or UPDATE, so it counts as
            // success.
            ok = *result || mysql_errno(m_handle) == 0;
        }
        // An error that leaves the connection intact, such as bad SQL, ends here: sending it again
        // would fail the same way.
        if (ok || again || !m_lost)
            return ok;
        // A statement that waited out the Timeout may still be running on the server.
        if (m_timedOut || (reached && !IsReadOnlyStatement(sql, length)) || !Reconnect())
            return false;
    }
}

// One send without a second try. Both branches leave the library's result in `error`, and the loss
// is noted before anything else uses the handle.
bool kcDatabase::SendOnce(const char* sql, std::size_t length)
{
    StartCall();
    int error = 0;
    if (!m_waitHook) {
        error = mysql_real_query(m_handle, sql, length);
    } else {
        // Set around the whole wait: the hook may handle events that try to run statements, and
        // ReadyToSend turns those down.
        m_waiting = true;
        WaitForServer(mysql_real_query_start(&error, m_handle, sql, length),
                      [&](int ready) { return mysql_real_query_cont(&error, m_handle, ready); });
        m_waiting = false;
    }
    if (error != 0)
        NoteFailure();
    return error == 0;
}

// Reads all the rows into memory. Null is ambiguous, so callers look at the error number to tell a
// failure from a statement without rows.
MYSQL_RES* kcDatabase::StoreResult()
{
    MYSQL_RES* res = nullptr;
    StartCall();
    if (!m_waitHook) {
        res = mysql_store_result(m_handle);
    } else {
        m_waiting = true;
        WaitForServer(mysql_store_result_start(&res, m_handle),
                      [&](int ready) { return mysql_store_result_cont(&res, m_handle, ready); });
        m_waiting = false;
    }
    if (!res && mysql_errno(m_handle) != 0)
        NoteFailure();
    return res;
}

void kcDatabase::SendAndDiscard(const std::string& sql)
{
    // Leave no unread result pending on the connection.
    MYSQL_RES* res = nullptr;
    if (Exchange(sql.data(), sql.size(), &res) && res)
        mysql_free_result(res);
}

bool kcDatabase::Execute(const wxString& sql)
{
    const std::string text = ToUtf8(sql);
    MYSQL_RES* res = nullptr;
    if (!Exchange(text.data(), text.size(), &res))
        return false;
    if (res)
        mysql_free_result(res);
    return true;
}

// Goes around Exchange: a lost connection is reopened first, but a failed prepare is not sent
// again, and the wait hook is not asked.
bool kcDatabase::Prepare(const wxString& sql, std::vector<wxString>* columns, wxString* error)
{
    if (columns)
        columns->clear();
    MYSQL_STMT* statement = ReadyToSend() ? mysql_stmt_init(m_handle) : nullptr;
    if (!statement) {
        if (error)
            *error = GetError();
        return false;
    }
    const std::string text = ToUtf8(sql);
    StartCall();
    const bool ok = mysql_stmt_prepare(statement, text.data(), text.size()) == 0;
    if (!ok) {
        NoteFailure();
    } else if (MYSQL_RES* meta = mysql_stmt_result_metadata(statement)) {
        const unsigned count = mysql_num_fields(meta);
        const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
        // `columns` may be null when the caller wants no more than the yes or no.
        for (unsigned i = 0; columns && i < count; ++i)
            columns->push_back(FromUtf8(fields[i].name, fields[i].name_length));
        mysql_free_result(meta);
    }
    if (!ok && error) {
        // Errors of a prepared statement are read from the statement itself, so the text must be
        // copied before the close below. After a loss the kept reason is used instead.
        const char* message = m_lost ? nullptr : mysql_stmt_error(statement);
        *error = message ? FromUtf8(message, std::strlen(message)) : GetError();
    }
    mysql_stmt_close(statement);
    return ok;
}

// Read from the handle without asking the server. It belongs to the latest statement, so fetch it
// before running another.
unsigned kcDatabase::LastInsertId()
{
    return m_handle ? static_cast<unsigned>(mysql_insert_id(m_handle)) : 0;
}

unsigned kcDatabase::NewRow(const wxString& table)
{
    // Under the server's usual settings, writing 0 into an auto-increment column makes it hand out
    // the next number, which is then read back below.
    SendAndDiscard(ToUtf8("insert into " + QuoteName(table) + "(ID) values(0)"));
    const unsigned id = m_handle && mysql_errno(m_handle) == 0 &&
                                mysql_affected_rows(m_handle) > 0
                            ? LastInsertId()
                            : 0;
    // Runs after the id was fetched, since this update replaces the handle's last insert id. An id
    // of 0 means no row was made, so there is nothing to stamp.
    if (id > 0)
        SetField(table, "created", id, "now()");
    return id;
}

unsigned kcDatabase::NewRowWithId(const wxString& table, unsigned id)
{
    SendAndDiscard(
        ToUtf8(wxString::Format("insert into %s(ID) values(%u)", QuoteName(table), id)));
    SetField(table, "created", id, "now()");
    return id;
}

wxString kcDatabase::GetString(const wxString& table, const wxString& column, unsigned id)
{
    // With plain names this gives, for example: select `name` from `items` where ID=7.
    return QueryValue(wxString::Format("select %s from %s where ID=%u", QuoteName(column),
                                       QuoteName(table), id));
}

double kcDatabase::GetDouble(const wxString& table, const wxString& column, unsigned id)
{
    return TextToDouble(GetString(table, column, id));
}

long kcDatabase::GetInteger(const wxString& table, const wxString& column, unsigned id)
{
    return TextToInteger(GetString(table, column, id));
}

double kcDatabase::TextToDouble(const wxString& text)
{
    if (text.empty() || text == "NULL")
        return 0.0;
    return std::strtod(text.utf8_str(), nullptr);
}

// Reads the leading digits in base 10: "12.9" gives 12 and "010" gives 10, not 8.
long kcDatabase::TextToInteger(const wxString& text)
{
    if (text.empty() || text == "NULL")
        return 0;
    return std::strtol(text.utf8_str(), nullptr, 10);
}

// The expression goes into the SQL as it stands, so a text value has to pass through Quote first.
bool kcDatabase::SetField(const wxString& table, const wxString& column, unsigned id,
                          const wxString& expression)
{
    SendAndDiscard(ToUtf8(
        wxString::Format("update %s set %s=%s where ID=%u", QuoteName(table), QuoteName(column),
                         expression.empty() ? wxString("NULL") : expression, id)));
    return true;
}

bool kcDatabase::SetDouble(const wxString& table, const wxString& column, unsigned id,
                           double value)
{
    // Always a dot as decimal separator, whatever the user's locale.
    char number[64];
    // "%f" keeps six decimals: 0.1234567 is stored as 0.123457.
    std::snprintf(number, sizeof number, "%f", value);
    // In a locale with a decimal comma 3.5 prints as "3,500000", and in the SET list the server
    // would take that comma for the start of another assignment.
    for (char* c = number; *c; ++c)
        if (*c == ',')
            *c = '.';
    return SetField(table, column, id, number);
}

bool kcDatabase::SetUnsigned(const wxString& table, const wxString& column, unsigned id,
                             unsigned value)
{
    return SetField(table, column, id, wxString::Format("%u", value));
}

bool kcDatabase::SetBlob(const wxString& table, const wxString& column, unsigned id,
                         const void* bytes, std::size_t size)
{
    if (!m_handle)
        return true;
    // At worst each byte is escaped to two, plus the closing NUL the library writes: 3 bytes need
    // room for 7. The surplus is cut off below.
    std::string escaped(2 * size + 1, '\0');
    const unsigned long n = mysql_real_escape_string(m_handle, escaped.data(),
                                                     static_cast<const char*>(bytes), size);
    escaped.resize(n);
    // Assembled as a byte string and not as wxString, because converting a picture's bytes to text
    // and back would alter them.
    std::string sql = ToUtf8("update " + QuoteName(table) + " set " + QuoteName(column) + "='");
    sql += escaped;
    sql += ToUtf8(wxString::Format("' where id=%u", id));
    SendAndDiscard(sql);
    return true;
}

wxString kcDatabase::QueryValue(const wxString& sql)
{
    kcResult res = RunQuery(sql);
    if (!res.Next())
        return wxString();
    // Field returns a copy, so the value outlives the result freed on return.
    return res.Field(0);
}

wxString kcDatabase::Escape(const wxString& text)
{
    const std::string in = ToUtf8(text);
    // Room for each byte doubled plus a NUL: O'Brien has 7 bytes, so 15 are set aside, and
    // O\'Brien comes back with n = 8.
    std::string out(2 * in.size() + 1, '\0');
    if (!m_handle)
        return text;
    const unsigned long n = mysql_real_escape_string(m_handle, out.data(), in.data(), in.size());
    return FromUtf8(out.data(), n);
}

kcResult kcDatabase::RunQuery(const wxString& sql)
{
    const std::string text = ToUtf8(sql);
    return RunQuery(text.data(), text.size());
}

kcResult kcDatabase::RunQuery(const char* sql, std::size_t length)
{
    MYSQL_RES* res = nullptr;
    // After a failure `res` is still null, which makes the empty holder; the cause stays on the
    // connection for GetError.
    Exchange(sql, length, &res);
    return kcResult(res);
}

kcResult kcDatabase::RunQueryStreamed(const wxString& sql)
{
    const std::string text = ToUtf8(sql);
    if (!Exchange(text.data(), text.size(), nullptr))
        return kcResult();
    // mysql_use_result reads nothing yet; the rows come with each fetch.
    MYSQL_RES* res = mysql_use_result(m_handle);
    if (!res) {
        if (mysql_errno(m_handle) != 0)
            NoteFailure();
        return kcResult();
    }
    kcResult result(res);
    // Belongs together with the count below, which Free lowers again. Moving the holder carries
    // the pointer along, so one stream counts once however often it is moved.
    result.m_streamedBy = this;
    ++m_openStreams;
    return result;
}

bool kcDatabase::QueryBlob(const wxString& sql, std::vector<unsigned char>& bytes)
{
    // Cleared before the query, so a failure does not leave the bytes of an earlier call behind.
    bytes.clear();
    kcResult res = RunQuery(sql);
    return res.Next() && GetBlobField(res, 0, bytes);
}

bool kcDatabase::GetBlobField(const kcResult& result, unsigned index,
                              std::vector<unsigned char>& bytes)
{
    bytes.clear();
    std::size_t length = 0;
    const char* data = result.RawField(index, &length);
    // NULL and an empty value are treated alike: false, with `bytes` empty.
    if (!data || length == 0)
        return false;
    bytes.assign(data, data + length);
    return true;
}

void kcDatabase::FlushTables() { RunQuery("FLUSH TABLES"); }

// Writes a fixed line and none of the connection's values.
void kcDatabase::Dump(std::ostream& out) const { out << "Dump : kcDatabase\n"; }
