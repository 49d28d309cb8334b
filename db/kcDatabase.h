#pragma once
// The one connection to the MySQL / MariaDB server. Every statement of the program goes
// through here, and this is the only place where bytes from the server become wxString
// (always as UTF-8) and back.

#include <wx/string.h>

#include <cstddef>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

struct st_mysql;
struct st_mysql_res;
class kcDatabase;
class kcCursor;
struct kcRowTable;

// What a column of a result holds, from the server's field metadata: for outputs that keep
// numbers as numbers and dates as dates (spreadsheets).
enum class kcFieldKind { kText, kInteger, kDecimal, kFloat, kDate, kDateTime, kBinary };

// Owns one result set; freed when it goes out of scope. Move-only.
class kcResult {
public:
    kcResult() = default;
    explicit kcResult(st_mysql_res* res) : m_res(res) {}
    kcResult(kcResult&& other) noexcept;
    kcResult& operator=(kcResult&& other) noexcept;
    kcResult(const kcResult&) = delete;
    kcResult& operator=(const kcResult&) = delete;
    ~kcResult();

    explicit operator bool() const { return m_res != nullptr; }

    // Moves to the next row; false at the end (and on an empty holder).
    bool Next();
    // Text of column i of the current row; empty for NULL, an empty value or a bad index.
    wxString Field(unsigned i) const;
    // Column i read as a row id: the whole text an unsigned decimal that fits 32 bits; 0 for
    // anything else (no value included).
    unsigned Id(unsigned i) const;
    // Column i read as a number the way kcDatabase's GetInteger / GetDouble read a cell.
    long Long(unsigned i) const;
    double Double(unsigned i) const;
    // True when column i of the current row is SQL NULL (or there is no such column).
    bool IsNull(unsigned i) const;
    // Raw bytes of column i of the current row (for pictures and fast text output).
    const char* RawField(unsigned i, std::size_t* length) const;
    unsigned FieldCount() const;
    unsigned RowCount() const;
    void Free();

    // The kind and the name (label) of column i; kText and empty for a bad index.
    kcFieldKind FieldKind(unsigned i) const;
    wxString FieldName(unsigned i) const;
    // A streamed result (RunQueryStreamed) whose rows stopped for an error, not at their end:
    // what was read is incomplete. The connection's GetError tells why.
    bool StreamFailed() const { return m_streamFailed; }
    // Back to before the first row, for a second walk over the same rows; false for a
    // streamed result, whose rows are gone once read.
    bool Rewind();

private:
    friend class kcDatabase;
    friend class kcCursor;
    friend class kcKeptRows;
    bool NextTableRow();
    // Rows held by the holder itself (read from a cursor) rather than by the client library;
    // m_res then holds only the columns' metadata.
    std::shared_ptr<const kcRowTable> m_table;
    std::size_t m_tableRow = 0;
    std::vector<char*> m_tableCells;
    std::vector<unsigned long> m_tableLengths;
    kcDatabase* m_streamedBy = nullptr;  // set for a result read row by row from the server
    bool m_streamFailed = false;
    st_mysql_res* m_res = nullptr;
    // Set when m_res is the metadata of rows kept for several holders (kcKeptRows): the
    // last of them frees it.
    std::shared_ptr<st_mysql_res> m_sharedRes;
    char** m_row = nullptr;
    unsigned long* m_lengths = nullptr;
};

class kcDatabase {
public:
    // Seconds a statement may wait for the server to take or answer it before it fails, so
    // that a server that stops answering ends the run instead of blocking it; 0: no limit.
    static constexpr unsigned kDefaultTimeoutSeconds = 600;

    // Connects at once; IsConnected/HasError/GetError tell how it went.
    kcDatabase(const wxString& host, const wxString& database, const wxString& user,
               const wxString& password, unsigned port,
               unsigned timeoutSeconds = kDefaultTimeoutSeconds);
    ~kcDatabase();
    kcDatabase(const kcDatabase&) = delete;
    kcDatabase& operator=(const kcDatabase&) = delete;

    bool IsConnected();
    bool HasError();
    // The Timeout the connection was opened with (0: no limit); transfers of a run wait as
    // long for their servers.
    unsigned TimeoutSeconds() const { return m_timeoutSeconds; }
    wxString GetError();

    // True once a statement failed because the connection broke: the server went away,
    // stopped answering within the timeout, or killed the connection. LostReason keeps the
    // server's message (or, when opening the connection again failed, why it failed).
    //
    // A lost connection heals: the next statement first opens it again, the way the
    // constructor opens it, so that the session is set up as before (character set,
    // timeouts). The same happens when the server closed the connection while it was idle
    // (a restart, its idle timeout, a KILL), which is seen before anything is sent. A
    // statement that failed because the connection broke under it is sent once more on the
    // new connection only when it cannot have changed anything: it never reached the server,
    // or it only reads. Never after a timeout: the server was there and did not answer, and
    // asking again would only wait again.
    //
    // When opening the connection again fails (the server is not back), statements fail at
    // once from then on, without trying again each time, until AllowReconnect; the lost
    // hook is called then, for the program to say so.
    bool IsLost() const { return m_lost; }
    const wxString& LostReason() const { return m_lostReason; }
    // How many times the connection was opened again since it was made.
    unsigned ReconnectCount() const { return m_reconnects; }
    void AllowReconnect() { m_reconnectRefused = false; }
    // Called from inside the statement that found the server not back; it must not run
    // statements or show windows there (it may note the loss and act later). Returns the
    // previous hook.
    using LostHook = std::function<void()>;
    LostHook SetLostHook(LostHook hook);
    // True for a statement that only reads (SELECT, SHOW, DESCRIBE, EXPLAIN), the kind that
    // may be sent again after the connection broke under it.
    static bool IsReadOnlyStatement(const char* sql, std::size_t length);

    // While set, a statement waits for the server in short slices and calls the hook after
    // each; the hook may process events (a progress dialog's Cancel). When it returns false
    // the running statement is stopped with KILL QUERY from a second, short-lived
    // connection, and fails with the server's "interrupted" error. Returns the previous hook.
    using WaitHook = std::function<bool()>;
    WaitHook SetWaitHook(WaitHook hook);

    // Seconds before a connect attempt to an unreachable server gives up.
    static constexpr unsigned kConnectTimeoutSeconds = 5;

    // Single-cell operations. Table and column are names; a plain name is quoted with
    // backticks, anything else (an expression such as "if(useImage,1,NULL)") passes verbatim.
    unsigned NewRow(const wxString& table);
    unsigned NewRowWithId(const wxString& table, unsigned id);
    // Empty for NULL, an empty value or no row.
    wxString GetString(const wxString& table, const wxString& column, unsigned id);
    double GetDouble(const wxString& table, const wxString& column, unsigned id);
    long GetInteger(const wxString& table, const wxString& column, unsigned id);
    // The number GetDouble / GetInteger make of a cell's text, for values read several
    // columns at a time: the leading numeric part, 0 for none or "NULL".
    static double TextToDouble(const wxString& text);
    static long TextToInteger(const wxString& text);
    // `expression` is SQL: "now()", "NULL", a number, or an escaped text in single quotes.
    // An empty expression writes NULL.
    bool SetField(const wxString& table, const wxString& column, unsigned id,
                  const wxString& expression);
    bool SetDouble(const wxString& table, const wxString& column, unsigned id, double value);
    bool SetUnsigned(const wxString& table, const wxString& column, unsigned id, unsigned value);
    bool SetBlob(const wxString& table, const wxString& column, unsigned id, const void* bytes,
                 std::size_t size);

    // Free statements.
    // First column of the first row; empty when there is none (or it is NULL / empty).
    wxString QueryValue(const wxString& sql);
    // The text escaped for use between single quotes, for this connection's character set.
    wxString Escape(const wxString& text);
    // A quoted, escaped SQL string literal: 'O\'Brien'.
    wxString Quote(const wxString& text) { return "'" + Escape(text) + "'"; }
    // An empty holder when the statement failed or produced no result set (INSERT, UPDATE);
    // HasError tells the two apart.
    kcResult RunQuery(const wxString& sql);
    kcResult RunQuery(const char* sql, std::size_t length);
    // The same, but the rows are read from the server one at a time as Next asks for them,
    // so that a result of millions of rows is never held whole (RowCount counts only the rows
    // read so far). Until the result is freed no other statement may run on the connection.
    // A row that keeps the fetch waiting asks the wait hook, as the statement itself does.
    kcResult RunQueryStreamed(const wxString& sql);
    bool FetchRow(kcResult& result) { return result.Next(); }
    wxString GetField(const kcResult& result, unsigned index) { return result.Field(index); }
    void FreeResult(kcResult& result) { result.Free(); }
    unsigned GetFieldCount(const kcResult& result) { return result.FieldCount(); }
    unsigned GetRowCount(const kcResult& result) { return result.RowCount(); }
    // First column of the first row as bytes; empty when NULL, empty or no row.
    // Has the server prepare `sql` without running it: true with the names of the columns it
    // would return (none for a statement that returns no rows), false with the server's
    // error in `error`. The statement is closed at once; nothing it would change changes.
    bool Prepare(const wxString& sql, std::vector<wxString>* columns, wxString* error);
    bool QueryBlob(const wxString& sql, std::vector<unsigned char>& bytes);
    bool GetBlobField(const kcResult& result, unsigned index, std::vector<unsigned char>& bytes);
    void FlushTables();

    // Runs a statement and discards any result. True when the server accepted it.
    bool Execute(const wxString& sql);
    // Id the server gave the last inserted row.
    unsigned LastInsertId();

    void Dump(std::ostream& out) const;

    // A plain SQL name (letters, digits, underscore) in backticks; anything else verbatim.
    static wxString QuoteName(const wxString& name);

private:
    friend class kcResult;
    friend class kcCursor;
    // Makes the handle and connects it with the values the object was made with; the one
    // way a connection is opened, at construction and after a loss.
    bool Open();
    // Opens the connection again after a loss, unless a failed attempt waits for
    // AllowReconnect; true when the new connection works.
    bool Reconnect();
    // True when the server closed the idle connection: its socket reads (an error packet
    // or the end) while nothing was asked.
    bool ServerClosedConnection();
    // Whether a statement may go out now: the connection worked once and nothing is in
    // flight; a lost (or closed) connection is opened again first.
    bool ReadyToSend();
    // Sends a statement and, with `result` given, takes its result (none for an UPDATE),
    // opening a lost connection again first and sending once more on the rules above. True
    // when the server took it.
    bool Exchange(const char* sql, std::size_t length, st_mysql_res** result);
    bool SendOnce(const char* sql, std::size_t length);
    void SendAndDiscard(const std::string& sql);
    st_mysql_res* StoreResult();
    // Drives a non-blocking call to its end; `resume` continues it with the events that
    // occurred and returns what it waits for next (0 when done).
    void WaitForServer(int status, const std::function<int(int)>& resume);
    void KillRunningStatement();
    // Marks the connection lost when the last call failed for a broken connection.
    void NoteFailure();
    // A call to the server begins: NoteFailure tells a timeout from a broken line by how
    // long the failed call waited.
    void StartCall() { m_callStart = std::chrono::steady_clock::now(); }

    st_mysql* m_handle = nullptr;
    bool m_connected = false;
    bool m_opened = false;  // a connection worked once: only then is it opened again
    bool m_lost = false;
    bool m_waiting = false;  // a statement is in flight under the wait hook
    bool m_reconnectRefused = false;
    unsigned m_reconnects = 0;
    // Streamed results not yet freed: their rows are still on the way, the connection busy.
    unsigned m_openStreams = 0;
    wxString m_lostReason;
    bool m_timedOut = false;  // the loss came when the statement had waited out the Timeout
    WaitHook m_waitHook;
    LostHook m_lostHook;
    // What Open and KillRunningStatement connect with.
    std::string m_host, m_database, m_user, m_password;
    unsigned m_port = 0, m_timeoutSeconds = 0;
    std::chrono::steady_clock::time_point m_callStart;
};

// What a statement that waited out the connection's timeout fails with: the client library
// says only that the connection was lost.
wxString TimeoutMessage(unsigned timeoutSeconds);

// Conversions at the database edge.
std::string ToUtf8(const wxString& text);
wxString FromUtf8(const char* bytes, std::size_t length);
