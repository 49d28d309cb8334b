/*
 * Turns the rows of query results into CSV bytes on an output stream. WriteQuery settles the
 * separator once per query, builds each record in a string through AppendField, and passes it to a
 * writer that stands between the records and the stream. Finish comes last, because it flushes
 * that writer before it judges the stream.
 */
#include "engine/csvOutput.h"

#include "db/kcDatabase.h"
#include "engine/saveText.h"

#include <cstring>

namespace csvOutput {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string Separator(const std::string& valueSeparator)
{
    const std::string fallback = ",";
    if (valueSeparator.empty())
        return fallback;
    // One character: one ASCII byte, or one UTF-8 sequence (a lead byte and its continuations).
    const unsigned char lead = static_cast<unsigned char>(valueSeparator[0]);
    size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    else if (lead >= 0x80)
        return fallback;
    // The size must match exactly, so two characters such as "; " (lead 0x3B, length 1, size 2)
    // fall back to ",", while the two bytes C2 A7 pass.
    if (valueSeparator.size() != length)
        return fallback;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(valueSeparator[i]) & 0xC0) != 0x80)
            return fallback;
    // These would end a field or a record, not separate fields.
    if (valueSeparator == "\"" || valueSeparator == "\r" || valueSeparator == "\n")
        return fallback;
    return valueSeparator;
}

void AppendField(std::string& out, const char* bytes, size_t length, const std::string& separator)
{
    // A null field becomes an empty view, so it is written just as an empty string is: nothing
    // between two separators.
    const std::string_view field(bytes ? bytes : "", bytes ? length : 0);
    // The separator is searched for as a whole, since one byte of a multi-byte separator may also
    // occur in other characters. It must not be empty, or every field would match; Separator()
    // never returns an empty one.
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

}  // namespace csvOutput

krCsvSink::krCsvSink(wxOutputStream& out, bool byteOrderMark)
    : m_out(out), m_writer(std::make_unique<saveText::Writer>(out))
{
    if (byteOrderMark)
        m_writer->Append(csvOutput::kByteOrderMark, std::strlen(csvOutput::kByteOrderMark));
}

// Defined here because the header only forward-declares Writer, and unique_ptr needs the complete
// type to delete it.
krCsvSink::~krCsvSink() = default;

bool krCsvSink::WriteQuery(unsigned /*queryId*/, const wxString& /*queryName*/,
                           const std::string& valueSeparator, kcResult& rows,
                           const bool& cancelled)
{
    if (Failed())
        return false;
    const std::string separator = csvOutput::Separator(valueSeparator);
    const unsigned columns = rows.FieldCount();
    std::string record;
    // The flag is a reference read again before each row, so a cancel stops between records, never
    // inside one.
    while (!cancelled && rows.Next()) {
        record.clear();
        for (unsigned i = 0; i < columns; ++i) {
            if (i > 0)
                record += separator;
            size_t length = 0;
            const char* bytes = rows.RawField(i, &length);
            csvOutput::AppendField(record, bytes, length, separator);
        }
        record += "\r\n";
        m_writer->Append(record);
    }
    return true;
}

bool krCsvSink::Finish()
{
    m_writer->Flush();
    // The file reports its own failures when it is committed; a stream error here is the same.
    if (m_out.GetLastError() == wxSTREAM_WRITE_ERROR)
        Fail("the file could not be written");
    return !Failed();
}
