#include "db/kcDatabase.h"

#include <mysql.h>

#include <cstdlib>
#include <cstring>
#include <ostream>

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buf = text.utf8_str();
    return std::string(buf.data(), buf.length());
}

wxString FromUtf8(const char* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return wxString();
    wxString text = wxString::FromUTF8(bytes, length);
    // Bytes that are not UTF-8 (a latin1 column read as binary) still show as something.
    if (text.empty())
        text = wxString(bytes, wxConvISO8859_1, length);
    return text;
}

// ---- kcResult ---------------------------------------------------------------------------

kcResult::kcResult(kcResult&& other) noexcept
    : m_res(other.m_res), m_row(other.m_row), m_lengths(other.m_lengths)
{
    other.m_res = nullptr;
    other.m_row = nullptr;
    other.m_lengths = nullptr;
}

kcResult& kcResult::operator=(kcResult&& other) noexcept
{
    if (this != &other) {
        Free();
        m_res = other.m_res;
        m_row = other.m_row;
        m_lengths = other.m_lengths;
        other.m_res = nullptr;
        other.m_row = nullptr;
        other.m_lengths = nullptr;
    }
    return *this;
}

kcResult::~kcResult() { Free(); }

void kcResult::Free()
{
    if (m_res)
        mysql_free_result(m_res);
    m_res = nullptr;
    m_row = nullptr;
    m_lengths = nullptr;
}

bool kcResult::Next()
{
    if (!m_res)
        return false;
    m_row = mysql_fetch_row(m_res);
    m_lengths = m_row ? mysql_fetch_lengths(m_res) : nullptr;
    return m_row != nullptr;
}

const char* kcResult::RawField(unsigned i, std::size_t* length) const
{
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

bool kcResult::IsNull(unsigned i) const
{
    return !m_row || i >= mysql_num_fields(m_res) || !m_row[i];
}

unsigned kcResult::FieldCount() const { return m_res ? mysql_num_fields(m_res) : 0; }

unsigned kcResult::RowCount() const
{
    return m_res ? static_cast<unsigned>(mysql_num_rows(m_res)) : 0;
}

// ---- kcDatabase -------------------------------------------------------------------------

kcDatabase::kcDatabase(const wxString& host, const wxString& database, const wxString& user,
                       const wxString& password, unsigned port)
{
    m_handle = mysql_init(nullptr);
    if (!m_handle)
        return;
    // The character set must be known before connecting: Escape depends on it.
    mysql_options(m_handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    unsigned timeout = kConnectTimeoutSeconds;
    mysql_options(m_handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const std::string h = ToUtf8(host), d = ToUtf8(database), u = ToUtf8(user),
                      p = ToUtf8(password);
    m_connected = mysql_real_connect(m_handle, h.empty() ? nullptr : h.c_str(), u.c_str(),
                                     p.c_str(), d.empty() ? nullptr : d.c_str(), port, nullptr,
                                     0) != nullptr;
}

kcDatabase::~kcDatabase()
{
    if (m_handle)
        mysql_close(m_handle);
}

bool kcDatabase::IsConnected() { return m_connected && m_handle && mysql_ping(m_handle) == 0; }

bool kcDatabase::HasError() { return !m_handle || mysql_errno(m_handle) != 0; }

wxString kcDatabase::GetError()
{
    if (!m_handle)
        return "Out of memory";
    const char* message = mysql_error(m_handle);
    return FromUtf8(message, std::strlen(message));
}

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

bool kcDatabase::Send(const char* sql, std::size_t length)
{
    if (!m_handle)
        return false;
    return mysql_real_query(m_handle, sql, length) == 0;
}

void kcDatabase::SendAndDiscard(const std::string& sql)
{
    if (Send(sql.data(), sql.size())) {
        // Leave no unread result pending on the connection.
        MYSQL_RES* res = mysql_store_result(m_handle);
        if (res)
            mysql_free_result(res);
    }
}

bool kcDatabase::Execute(const wxString& sql)
{
    const std::string text = ToUtf8(sql);
    if (!Send(text.data(), text.size()))
        return false;
    MYSQL_RES* res = mysql_store_result(m_handle);
    if (res)
        mysql_free_result(res);
    return mysql_errno(m_handle) == 0;
}

unsigned kcDatabase::LastInsertId()
{
    return m_handle ? static_cast<unsigned>(mysql_insert_id(m_handle)) : 0;
}

unsigned kcDatabase::NewRow(const wxString& table)
{
    SendAndDiscard(ToUtf8("insert into " + QuoteName(table) + "(ID) values(0)"));
    const unsigned id = m_handle && mysql_errno(m_handle) == 0 && mysql_affected_rows(m_handle) > 0
                            ? LastInsertId()
                            : 0;
    if (id > 0)
        SetField(table, "created", id, "now()");
    return id;
}

unsigned kcDatabase::NewRowWithId(const wxString& table, unsigned id)
{
    SendAndDiscard(ToUtf8(wxString::Format("insert into %s(ID) values(%u)", QuoteName(table), id)));
    SetField(table, "created", id, "now()");
    return id;
}

wxString kcDatabase::GetString(const wxString& table, const wxString& column, unsigned id)
{
    return QueryValue(
        wxString::Format("select %s from %s where ID=%u", QuoteName(column), QuoteName(table), id));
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

long kcDatabase::TextToInteger(const wxString& text)
{
    if (text.empty() || text == "NULL")
        return 0;
    return std::strtol(text.utf8_str(), nullptr, 10);
}

bool kcDatabase::SetField(const wxString& table, const wxString& column, unsigned id,
                          const wxString& expression)
{
    SendAndDiscard(ToUtf8(wxString::Format("update %s set %s=%s where ID=%u", QuoteName(table),
                                           QuoteName(column),
                                           expression.empty() ? wxString("NULL") : expression, id)));
    return true;
}

bool kcDatabase::SetDouble(const wxString& table, const wxString& column, unsigned id, double value)
{
    // Always a dot as decimal separator, whatever the user's locale.
    char number[64];
    std::snprintf(number, sizeof number, "%f", value);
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
    std::string escaped(2 * size + 1, '\0');
    const unsigned long n = mysql_real_escape_string(m_handle, escaped.data(),
                                                     static_cast<const char*>(bytes), size);
    escaped.resize(n);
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
    return res.Field(0);
}

wxString kcDatabase::Escape(const wxString& text)
{
    const std::string in = ToUtf8(text);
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
    if (!Send(sql, length))
        return kcResult();
    return kcResult(mysql_store_result(m_handle));
}

bool kcDatabase::QueryBlob(const wxString& sql, std::vector<unsigned char>& bytes)
{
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
    if (!data || length == 0)
        return false;
    bytes.assign(data, data + length);
    return true;
}

void kcDatabase::FlushTables() { RunQuery("FLUSH TABLES"); }

void kcDatabase::Dump(std::ostream& out) const { out << "Dump : kcDatabase\n"; }
