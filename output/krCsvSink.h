#pragma once
// CSV as RFC 4180 has it: fields separated by one separator for the whole file (a comma, or
// the one asked for), records ended by CR LF, a field quoted with '"' when it holds the
// separator, a quote, CR or LF, and quotes inside doubled. Each query's records start with a
// header of its column names unless asked otherwise. UTF-8, with a byte order mark only when
// asked for (some spreadsheet programs need one to read UTF-8); a NUL byte or bytes that are
// not UTF-8 are written as U+FFFD, with one warning for the file.

#include "output/krTableSink.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <memory>
#include <string>

namespace saveText {
class Writer;
}

namespace csvOutput {

extern const char kByteOrderMark[];     // EF BB BF
extern const char kDefaultSeparator[];  // ","

// The separator a user gives (--csv-separator, the Save dialog) as UTF-8: one character that
// can separate fields (not a quote, CR, LF, NUL, a letter or a digit), or "\t" (the
// two characters) for a tab. False when it is none.
bool ParseSeparator(const wxString& text, std::string* separator);

// Appends one field to `out`, quoted when it must be.
void AppendField(std::string& out, const char* bytes, size_t length,
                 const std::string& separator);

// Appends `bytes` as UTF-8, a NUL byte and each byte that does not belong to a UTF-8 character
// as U+FFFD; true when anything was replaced.
bool AppendCleanText(std::string& out, const char* bytes, size_t length);

}  // namespace csvOutput

struct krCsvOptions {
    bool byteOrderMark = false;
    std::string separator = csvOutput::kDefaultSeparator;
    bool header = true;  // a query's records start with its column names
};

// Writes the records of every text query to one stream, one after the other.
class krCsvSink : public krTableSink {
public:
    krCsvSink(wxOutputStream& out, const krCsvOptions& options);
    ~krCsvSink() override;

    bool WriteQuery(unsigned queryId, const wxString& queryName,
                    const std::string& valueSeparator, kcResult& rows,
                    const bool& cancelled) override;
    bool Finish() override;

private:
    void AppendValue(std::string& record, const char* bytes, size_t length);

    wxOutputStream& m_out;
    krCsvOptions m_options;
    std::unique_ptr<saveText::Writer> m_writer;
    // A sub-report's query met again for the next record goes on under the header it has.
    unsigned m_lastQuery = 0;
    bool m_anyQuery = false;
    bool m_warnedBytes = false;
    std::string m_clean;
};
