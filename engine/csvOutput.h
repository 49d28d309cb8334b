#pragma once
// CSV as RFC 4180 has it: fields separated by "," (or a layout's one-character value
// separator), records ended by CR LF, a field quoted with '"' when it holds the separator, a
// quote, CR or LF, and quotes inside doubled. UTF-8, with a byte order mark only when asked
// for (some spreadsheet programs need one to read UTF-8).

#include "engine/tableOutput.h"

#include <wx/stream.h>

#include <memory>
#include <string>

namespace saveText {
class Writer;
}

namespace csvOutput {

extern const char kByteOrderMark[];  // EF BB BF

// The field separator for a layout's value separator (already unescaped): the separator when
// it is exactly one character that can separate fields (not a quote, CR or LF), else ",".
std::string Separator(const std::string& valueSeparator);

// Appends one field to `out`, quoted when it must be.
void AppendField(std::string& out, const char* bytes, size_t length, const std::string& separator);

}  // namespace csvOutput

// Writes the records of every text query to one stream, one after the other, with no header.
class krCsvSink : public krTableSink {
public:
    krCsvSink(wxOutputStream& out, bool byteOrderMark);
    ~krCsvSink() override;

    bool WriteQuery(unsigned queryId, const wxString& queryName, const std::string& valueSeparator,
                    kcResult& rows, const bool& cancelled) override;
    bool Finish() override;

private:
    wxOutputStream& m_out;
    std::unique_ptr<saveText::Writer> m_writer;
};
