/*
 * Expands separator escapes, hands buffered text to a stream and packs sub-report values into one
 * byte string indexed by end offsets. SetColumns has to run before the first Add, because the
 * number of distinct names is the stride by which Value finds a record.
 */
#include "output/saveText.h"

#include "db/kcDatabase.h"

#include <wx/log.h>

namespace saveText {

namespace {
// Matches exactly two characters of `from`; a lone backslash at the end stays as it is.
void ReplaceAll(std::string& text, const char* from, char to)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == from[0] && i + 1 < text.size() && text[i + 1] == from[1]) {
            out += to;
            ++i;
        } else {
            out += text[i];
        }
    }
    text.swap(out);
}
}  // namespace

std::string Unescape(std::string separator)
{
    ReplaceAll(separator, "\\n", '\n');
    ReplaceAll(separator, "\\r", '\r');
    ReplaceAll(separator, "\\t", '\t');
    return separator;
}

bool Writer::Flush()
{
    if (m_buffer.empty())
        return !Failed();
    // A failing write is logged by the file layer at every block; the caller reports it once
    // from the stream's state.
    wxLogNull quiet;
    m_out.Write(m_buffer.data(), m_buffer.size());
    // Emptied even after a failed write, so the destructor's Flush does not send the same bytes
    // again.
    m_buffer.clear();
    return !Failed();
}

void SubReportRecords::SetColumns(const std::vector<wxString>& columnNames)
{
    m_names.clear();
    m_columns.clear();
    for (unsigned i = 0; i < columnNames.size(); ++i) {
        size_t k = 0;
        while (k < m_names.size() && m_names[k] != columnNames[i])
            ++k;
        if (k == m_names.size()) {
            m_names.push_back(columnNames[i]);
            m_columns.push_back(i);
        } else {
            // Columns A, B, A give names A, B and columns 2, 1.
            m_columns[k] = i;
        }
    }
}

void SubReportRecords::Add(const kcResult& rows)
{
    for (unsigned column : m_columns) {
        size_t length = 0;
        if (const char* bytes = rows.RawField(column, &length))
            m_bytes.append(bytes, length);
        // A null field adds no bytes but still gets an end, which keeps the stride and reads back
        // as empty.
        m_ends.push_back(m_bytes.size());
    }
    ++m_count;
}

wxString SubReportRecords::Value(size_t record, size_t k) const
{
    // With two names, record 3 and k 1 give 7: the bytes from m_ends[6] to m_ends[7].
    const size_t at = record * m_columns.size() + k;
    const size_t begin = at == 0 ? 0 : m_ends[at - 1];
    return FromUtf8(m_bytes.data() + begin, m_ends[at] - begin);
}

}  // namespace saveText
