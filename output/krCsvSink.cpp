/*
 * Turns query results into CSV records, each built whole in a string and then handed to a writer
 * over the output stream. WriteQuery drives the work: column names and row values alike pass
 * through AppendValue, which cleans the bytes with AppendCleanText and then quotes the result with
 * AppendField. The last query id and the warning flag carry over from one WriteQuery call to the
 * next, so the order of calls shapes the file. Finish comes last, since stream errors become a
 * failure only there.
 */
#include "output/krCsvSink.h"

#include "db/kcDatabase.h"
#include "output/saveText.h"
#include "output/utf8.h"

#include <wx/log.h>

#include <cctype>
#include <cstring>

namespace csvOutput {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kDefaultSeparator[] = ",";

bool ParseSeparator(const wxString& text, std::string* separator)
{
    wxString c = text == "\\t" ? wxString("\t") : text;
    if (c.length() != 1)
        return false;
    const wxUniChar ch = c[0];
    // The range test guards isalnum, which is defined only for unsigned char values and EOF.
    const wxUint32 code = ch.GetValue();
    // What would end a field or a record, or read as part of a value.
    if (code == '"' || code == '\r' || code == '\n' || code == 0 ||
        (code < 0x80 && std::isalnum(static_cast<int>(code))) ||
        (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return false;
    *separator = ToUtf8(c);
    return !separator->empty();
}

void AppendField(std::string& out, const char* bytes, size_t length, const std::string& separator)
{
    // A null pointer counts as an empty field, whatever its length.
    const std::string_view field(bytes ? bytes : "", bytes ? length : 0);
    // An empty separator would be found in every field and quote them all; the sink's constructor
    // rules that out.
    const bool quote = field.find_first_of("\"\r\n") != std::string_view::npos ||
                       field.find(separator) != std::string_view::npos;
    if (!quote) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

bool AppendCleanText(std::string& out, const char* bytes, size_t length)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    bool replaced = false;
    // `plain` marks the start of the run not yet copied. For "ab", NUL, "cd", the NUL at 2 flushes
    // "ab", adds U+FFFD and sets `plain` to 3; the final append copies "cd".
    size_t plain = 0, i = 0;
    while (i < length) {
        if (b[i] >= 0x20 && b[i] < 0x80) {
            ++i;
            continue;
        }
        // A NUL byte is no character a reader keeps.
        const size_t n = b[i] == 0 ? 0 : Utf8CharacterBytes(b + i, length - i);
        if (n > 0) {
            i += n;
            continue;
        }
        out.append(bytes + plain, i - plain);
        out += "\xEF\xBF\xBD";
        replaced = true;
        // Only one byte is skipped, as the next may begin a valid character.
        plain = ++i;
    }
    out.append(bytes + plain, length - plain);
    return replaced;
}

}  // namespace csvOutput

krCsvSink::krCsvSink(wxOutputStream& out, const krCsvOptions& options)
    : m_out(out), m_options(options), m_writer(std::make_unique<saveText::Writer>(out))
{
    if (m_options.separator.empty())
        m_options.separator = csvOutput::kDefaultSeparator;
    if (m_options.byteOrderMark)
        m_writer->Append(csvOutput::kByteOrderMark, std::strlen(csvOutput::kByteOrderMark));
}

krCsvSink::~krCsvSink() = default;

void krCsvSink::AppendValue(std::string& record, const char* bytes, size_t length)
{
    // Stays empty for null bytes, so a null value and an empty one look alike in the file.
    m_clean.clear();
    if (bytes && csvOutput::AppendCleanText(m_clean, bytes, length)) {
        if (!m_warnedBytes)
            wxLogWarning(
                "A value held a NUL byte or bytes that are not UTF-8 text; "
                "the CSV file has U+FFFD in their place");
        m_warnedBytes = true;
    }
    csvOutput::AppendField(record, m_clean.data(), m_clean.size(), m_options.separator);
}

bool krCsvSink::WriteQuery(unsigned queryId, const wxString& /*queryName*/,
                           const std::string& /*valueSeparator*/, kcResult& rows,
                           const bool& cancelled)
{
    if (Failed())
        return false;
    const std::string& separator = m_options.separator;
    const unsigned columns = rows.FieldCount();
    std::string record;
    // Ids 1, 1, 2, 1 give headers at the first, third and fourth call. m_anyQuery is needed
    // because a first id of 0 equals the initial m_lastQuery.
    if (m_options.header && (!m_anyQuery || queryId != m_lastQuery)) {
        for (unsigned i = 0; i < columns; ++i) {
            if (i > 0)
                record += separator;
            const std::string name = ToUtf8(rows.FieldName(i));
            AppendValue(record, name.data(), name.size());
        }
        record += "\r\n";
        m_writer->Append(record);
    }
    m_anyQuery = true;
    m_lastQuery = queryId;
    while (!cancelled && rows.Next()) {
        record.clear();
        for (unsigned i = 0; i < columns; ++i) {
            if (i > 0)
                record += separator;
            size_t length = 0;
            const char* bytes = rows.RawField(i, &length);
            AppendValue(record, bytes, length);
        }
        record += "\r\n";
        m_writer->Append(record);
    }
    // Cancelling is no failure: the records written so far stay.
    return true;
}

bool krCsvSink::Finish()
{
    // Flushed before the check, so that an error on the last bytes is seen too.
    m_writer->Flush();
    // The file reports its own failures when it is committed; a stream error here is the same.
    if (m_out.GetLastError() == wxSTREAM_WRITE_ERROR)
        Fail("the file could not be written");
    return !Failed();
}
