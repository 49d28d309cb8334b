#pragma once
// A spreadsheet workbook (XLSX, through libxlsxwriter) of a report's text queries: one sheet
// per query, named after it, with a bold, frozen header row of the column names and one row
// per record. Numbers are numbers, dates and date-times dates, NULL an empty cell, as the
// result's field metadata says. Written in libxlsxwriter's constant memory mode: each row
// goes to disk as soon as the next one starts, so a million rows are never held.

#include "engine/tableOutput.h"

#include <wx/string.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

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

}  // namespace xlsxOutput

class krXlsxSink : public krTableSink {
public:
    // The workbook is written to `path` (libxlsxwriter opens the file by name) when Finish
    // is called.
    explicit krXlsxSink(const std::string& path);
    ~krXlsxSink() override;

    bool WriteQuery(unsigned queryId, const wxString& queryName, const std::string& valueSeparator,
                    kcResult& rows, const bool& cancelled) override;
    bool Finish() override;

    // Rows whose text sets the column widths.
    static constexpr unsigned kFitRows = 100;

private:
    struct Sheet {
        lxw_worksheet* sheet = nullptr;
        wxString baseName;
        std::vector<wxString> header;
        unsigned row = 0;     // the next row to write; 0 is the header
        unsigned parts = 1;   // sheets this query filled: a sheet holds 1,048,576 rows
        std::vector<double> widths;  // characters, of the rows seen so far
        unsigned fitted = 0;
    };

    bool StartSheet(Sheet& sheet, const wxString& name);
    bool Check(int error, const wxString& what);
    void WriteCell(Sheet& sheet, unsigned column, const kcResult& rows, unsigned index, int kind);
    void FitWidths(const Sheet& sheet);

    lxw_workbook* m_workbook = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    std::set<wxString> m_usedNames;
    // One sheet per query, also when a sub-report's query is met again for another record.
    std::map<unsigned, std::unique_ptr<Sheet>> m_sheets;
    std::vector<Sheet*> m_order;
    bool m_truncated = false;
};
