#pragma once
// The plain parts of a report's text output: the separators as stored in a layout, a
// buffered writer, so that a large query is written in few large blocks, and the records of
// a Report layout kept for their sub-reports.

#include <wx/stream.h>
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

class kcResult;

namespace saveText {

// "\n", "\r" and "\t" written as two characters become a newline, a carriage return and a
// tab, in that order.
std::string Unescape(std::string separator);

class Writer {
public:
    explicit Writer(wxOutputStream& out) : m_out(out) {}
    ~Writer() { Flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Append(const char* bytes, size_t length)
    {
        m_buffer.append(bytes, length);
        if (m_buffer.size() >= kBlockBytes)
            Flush();
    }
    void Append(const std::string& bytes) { Append(bytes.data(), bytes.size()); }
    // Hands the buffer to the stream; false when the stream failed (now or before), so that
    // a writer stops instead of reading rows for a file that cannot be completed.
    bool Flush();
    bool Failed() const { return m_out.GetLastError() == wxSTREAM_WRITE_ERROR; }

    static constexpr size_t kBlockBytes = 1 << 18;

private:
    wxOutputStream& m_out;
    std::string m_buffer;
};

// The records of a Report layout's query as its sub-report takes them: each column gives the
// value of the sub-report parameter named for its position, and where several columns name
// the same parameter the last one's value is the one that counts. Only those values are
// kept, as bytes, so that the records are held in little more than what they hand on.
class SubReportRecords {
public:
    // The parameter name of each column of the rows (empty for a column without one).
    void SetColumns(const std::vector<wxString>& columnNames);
    // Keeps the values of the row `rows` stands on.
    void Add(const kcResult& rows);

    size_t Count() const { return m_count; }
    // The distinct parameter names, in the order the columns first give them.
    const std::vector<wxString>& Names() const { return m_names; }
    // Record `record`'s value of Names()[k], as kcResult::Field reads it.
    wxString Value(size_t record, size_t k) const;

private:
    std::vector<wxString> m_names;
    std::vector<unsigned> m_columns;  // the column that gives each name its value
    std::string m_bytes;              // every value kept, one after the other
    std::vector<size_t> m_ends;       // where each value ends in m_bytes
    size_t m_count = 0;
};

}  // namespace saveText
