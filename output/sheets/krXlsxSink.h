#pragma once
// A spreadsheet workbook (XLSX) of a report's text queries: one sheet per query, named after
// it, with a bold, frozen header row of the column names and one row per record. Numbers are
// numbers, dates and date-times dates, NULL an empty cell, as the result's field metadata
// says. Each sheet's XML is deflated as its rows come (only the first rows wait, for the column
// widths that precede them), so a million rows are never held; the ZIP container is written
// when the workbook is finished.

#include "output/krTableSink.h"

#include <wx/string.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class krDeflateWorkers;
class krOutputFile;
class krZipEntryFile;

namespace xlsxOutput {

// A valid sheet name made from `name` that is not in `used` (names in lower case): the
// characters []:*?/\ and control characters become "_", apostrophes at either end go, at
// most 31 characters (UTF-16 units, as spreadsheet programs count), "Sheet" for nothing
// left, and " (2)", " (3)", ... when the name (in any case) is taken. The name is added to
// `used`.
wxString MakeSheetName(const wxString& name, std::set<wxString>& used);

// The digits of a decimal number's text that are significant (no sign, no zeros at either end, no
// point, no exponent); a double holds 15 of them exactly.
int SignificantDigits(const std::string& number);

// The serial number a spreadsheet stores for a date and time (days since its epoch, with the
// year 1900 taken as a leap year, as spreadsheet programs count).
double DateSerial(int year, int month, int day, int hour, int minute, double second);

// The column width a spreadsheet file stores for a width in characters: what a program shows
// for it, rounded to whole pixels of its default font, as spreadsheet programs write it.
double StoredColumnWidth(double characters);

}  // namespace xlsxOutput

class krXlsxSink : public krTableSink {
public:
    // The workbook is written to `file` when Finish is called; the sheets grow in scratch
    // files beside it until then.
    explicit krXlsxSink(krOutputFile& file);
    ~krXlsxSink() override;

    bool WriteQuery(unsigned queryId, const wxString& queryName,
                    const std::string& valueSeparator, kcResult& rows,
                    const bool& cancelled) override;
    bool Finish() override;

    // Rows whose text sets the column widths.
    static constexpr unsigned kFitRows = 100;

private:
    struct Sheet {
        wxString name;
        wxString baseName;
        std::vector<wxString> header;
        std::vector<std::string> letters;  // the column letters of the cell references
        unsigned row = 0;                  // the next row to write; 0 is the header
        unsigned parts = 1;          // sheets this query filled: a sheet holds 1,048,576 rows
        std::vector<double> widths;  // characters, of the rows seen so far
        unsigned fitted = 0;
        std::string xml;       // rows not yet deflated; the first rows wait for the widths
        bool started = false;  // the sheet's head, with the widths, is deflated
        std::unique_ptr<krZipEntryFile> data;
    };

    Sheet* StartSheet(const wxString& name, const wxString& baseName,
                      const std::vector<wxString>& header, unsigned parts);
    bool Flush(Sheet& sheet);
    bool Pass(Sheet& sheet, const std::string& bytes);
    void WriteCell(Sheet& sheet, unsigned column, const kcResult& rows, unsigned index, int kind);
    bool EndSheet(Sheet& sheet);

    krOutputFile& m_file;
    std::string m_folder;
    std::set<wxString> m_usedNames;
    // Every sheet in the order made; a sub-report's query met again for another record goes on
    // in the sheet it has.
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::map<unsigned, Sheet*> m_current;
    // The threads that deflate the sheets, one set for all of them.
    std::shared_ptr<krDeflateWorkers> m_workers;
    bool m_truncated = false;
    bool m_warnedNoSuchDay = false;
};
