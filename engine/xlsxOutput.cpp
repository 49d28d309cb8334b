/*
 * Writes query results into an xlsx workbook through libxlsxwriter, giving each query id its own
 * sheet and further sheets when one is full. The constructor opens the workbook, WriteQuery
 * appends rows, and Finish sets the column widths and closes the file; a sink destroyed without
 * Finish writes no workbook. Each cell goes out as a number or date where its value allows that,
 * and otherwise as text. An error is recorded through Fail, after which WriteQuery and Finish
 * return false.
 */
#include "engine/xlsxOutput.h"

#include "db/kcDatabase.h"

#include <wx/log.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Above this, neighbouring integers share one double: 9007199254740993 would become
// 9007199254740992.
constexpr long long kMaxExactInteger = 9007199254740992LL;  // 2^53
// A decimal of up to 15 significant digits survives the way into a double and back; with more,
// that is not certain.
constexpr int kMaxExactDigits = 15;
// Column widths, in characters.
constexpr double kMinWidth = 6, kMaxWidth = 60;
// The most characters a cell holds.
constexpr size_t kMaxCellCharacters = 32767;

// Characters (code points) of UTF-8 text.
size_t CharacterCount(const char* bytes, size_t length)
{
    // Counts every byte except the continuation bytes (10xxxxxx), so the two bytes C3 A9 count as
    // one character.
    size_t n = 0;
    for (size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The lead byte tells how many continuation bytes must follow. C0 and C1 could only begin overlong
// forms and F5 upwards lies beyond Unicode, so they are refused along with a continuation byte
// that has no lead. Empty text passes.
bool IsUtf8(const char* bytes, size_t length)
{
    size_t i = 0;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c < 0xE0)
            more = 1;
        else if (c >= 0xE0 && c < 0xF0)
            more = 2;
        else if (c >= 0xF0 && c < 0xF5)
            more = 3;
        else
            return false;
        if (more > 0 && i + 1 < length) {
            // Overlong forms, UTF-16 surrogates and code points beyond U+10FFFF.
            const unsigned char next = static_cast<unsigned char>(bytes[i + 1]);
            if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next >= 0xA0) ||
                (c == 0xF0 && next < 0x90) || (c == 0xF4 && next >= 0x90))
                return false;
        }
        // A sequence cut off by the end of the text fails here, which is why the check above may
        // skip a missing second byte.
        for (size_t k = 1; k <= more; ++k)
            if (i + k >= length || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// A date or date-time as the server writes it; false for what a spreadsheet date cannot
// hold (zero dates, years before 1900).
bool ParseDateTime(const char* bytes, size_t length, lxw_datetime& out)
{
    // The field is copied because sscanf needs a terminating NUL, which a length-counted field
    // need not have.
    char text[40];
    if (length >= sizeof text)
        return false;
    std::memcpy(text, bytes, length);
    text[length] = '\0';
    lxw_datetime d{};
    const int n = std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%lf", &d.year, &d.month, &d.day, &d.hour,
                              &d.min, &d.sec);
    // Three fields are a date and six a date with time; "2024-05-01 12:30" yields five and is
    // refused. For a plain date the time stays at the zeros set above.
    if (n != 3 && n != 6)
        return false;
    if (d.year < 1900 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 ||
        d.hour < 0 || d.hour > 23 || d.min < 0 || d.min > 59 || d.sec < 0 || d.sec >= 60)
        return false;
    out = d;
    return true;
}

}  // namespace

namespace xlsxOutput {

// Gives a name a spreadsheet program accepts: no forbidden characters, no apostrophe at either
// end, at most LXW_SHEETNAME_MAX units, and unique regardless of case. The set holds lower-case
// names and gains the returned one, so the same set must be passed for all sheets of a workbook.
wxString MakeSheetName(const wxString& name, std::set<wxString>& used)
{
    wxString clean;
    for (wxUniChar c : name) {
        if (wxString("[]:*?/\\").Find(c) != wxNOT_FOUND || c < 0x20 || c == 0x7F)
            clean += '_';
        else
            clean += c;
    }
    auto trim = [](wxString& text) {
        while (!text.empty() && text[0] == '\'')
            text.erase(0, 1);
        while (!text.empty() && text.Last() == '\'')
            text.RemoveLast();
    };
    // At most `units` UTF-16 units: a character beyond the basic plane takes two.
    auto cut = [](const wxString& text, size_t units) {
        wxString out;
        size_t n = 0;
        for (wxUniChar c : text) {
            const size_t w = c.GetValue() > 0xFFFF ? 2 : 1;
            if (n + w > units)
                break;
            out += c;
            n += w;
        }
        return out;
    };
    trim(clean);
    clean = cut(clean, LXW_SHEETNAME_MAX);
    // The cut may have left an apostrophe at the new end.
    trim(clean);
    if (clean.empty())
        clean = "Sheet";
    // Spreadsheet programs keep "History" for themselves.
    used.insert("history");
    wxString candidate = clean;
    // A second "Sales" becomes "Sales (2)". The base is shortened to make room for the suffix:
    // with a limit of 31, " (2)" leaves 27 units.
    for (int k = 2; used.count(candidate.Lower()); ++k) {
        const wxString suffix = wxString::Format(" (%d)", k);
        wxString base = cut(clean, LXW_SHEETNAME_MAX - suffix.length());
        trim(base);
        candidate = base + suffix;
    }
    used.insert(candidate.Lower());
    return candidate;
}

// Counts digits from the first nonzero one to the last nonzero one, ignoring sign, point and
// exponent. "1002" gives 4, "0.00120" gives 2, "1200" gives 2 and "0.00" gives 0.
int SignificantDigits(const std::string& number)
{
    int digits = 0, zeros = 0;
    bool started = false;
    for (char c : number) {
        if (c == 'e' || c == 'E')
            break;
        if (c < '0' || c > '9')
            continue;
        if (c == '0' && !started)
            continue;
        started = true;
        // Zeros at the end are significant only when a digit follows them.
        if (c == '0') {
            ++zeros;
        } else {
            // Zeros held back so far turn out to lie between digits, so they count now: in "1002"
            // the final 2 adds three.
            digits += zeros + 1;
            zeros = 0;
        }
    }
    return digits;
}

}  // namespace xlsxOutput

krXlsxSink::krXlsxSink(const std::string& path)
{
    lxw_workbook_options options{};
    // Each row is flushed to disk when the next one begins, which keeps memory flat for long
    // results. In return, the cells of a sheet must be written in row order; an earlier row cannot
    // be revisited.
    options.constant_memory = LXW_TRUE;
    // Allows the file's parts to grow beyond the 4 GB limit of plain zip.
    options.use_zip64 = LXW_TRUE;
    m_workbook = workbook_new_opt(path.c_str(), &options);
    if (!m_workbook) {
        Fail("the workbook could not be started");
        return;
    }
    m_bold = workbook_add_format(m_workbook);
    m_date = workbook_add_format(m_workbook);
    m_dateTime = workbook_add_format(m_workbook);
    if (!m_bold || !m_date || !m_dateTime) {
        Fail("the workbook could not be started");
        return;
    }
    format_set_bold(m_bold);
    format_set_num_format(m_date, "yyyy-mm-dd");
    format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm:ss");
}

krXlsxSink::~krXlsxSink()
{
    // A workbook that was not finished is given up without writing it.
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

bool krXlsxSink::Check(int error, const wxString& what)
{
    if (error == LXW_NO_ERROR)
        return true;
    Fail(what + ": " + lxw_strerror(static_cast<lxw_error>(error)));
    return false;
}

// Begins a worksheet for a query, both its first and each continuation. The header must be filled
// in beforehand; row, measured rows and widths start afresh, while the base name and part number
// are left to the caller.
bool krXlsxSink::StartSheet(Sheet& sheet, const wxString& name)
{
    const wxString sheetName = xlsxOutput::MakeSheetName(name, m_usedNames);
    sheet.sheet = workbook_add_worksheet(m_workbook, sheetName.utf8_str());
    if (!sheet.sheet) {
        Fail("the sheet \"" + sheetName + "\" could not be added");
        return false;
    }
    m_order.push_back(&sheet);
    sheet.row = 0;
    sheet.fitted = 0;
    sheet.widths.assign(sheet.header.size(), 0);
    for (size_t c = 0; c < sheet.header.size(); ++c) {
        const std::string text = ToUtf8(sheet.header[c]);
        if (!Check(worksheet_write_string(sheet.sheet, 0, static_cast<lxw_col_t>(c), text.c_str(),
                                          m_bold),
                   "the header of \"" + sheetName + "\""))
            return false;
        // Bold text is wider.
        sheet.widths[c] = CharacterCount(text.data(), text.size()) * 1.1;
    }
    sheet.row = 1;
    worksheet_freeze_panes(sheet.sheet, 1, 0);
    return true;
}

// Appends the rows to the query's sheet, creating it on the first call for that id, so later calls
// with the same id continue below the earlier rows. The cancel flag is a reference read again
// before each row. A cancelled run keeps what it wrote and still returns true; false means a
// failure.
bool krXlsxSink::WriteQuery(unsigned queryId, const wxString& queryName,
                            const std::string& /*valueSeparator*/, kcResult& rows,
                            const bool& cancelled)
{
    if (Failed())
        return false;
    const unsigned columns = rows.FieldCount();
    if (columns > LXW_COL_MAX) {
        Fail(wxString::Format("the query \"%s\" has %u columns; a sheet holds at most %d",
                              queryName, columns, LXW_COL_MAX));
        return false;
    }
    std::unique_ptr<Sheet>& slot = m_sheets[queryId];
    if (!slot) {
        slot = std::make_unique<Sheet>();
        slot->baseName = queryName;
        for (unsigned i = 0; i < columns; ++i)
            slot->header.push_back(rows.FieldName(i));
        if (!StartSheet(*slot, queryName))
            return false;
    }
    Sheet& sheet = *slot;
    // The field kinds hold for the whole result, so they are read once rather than for each cell.
    std::vector<int> kinds(columns);
    for (unsigned i = 0; i < columns; ++i)
        kinds[i] = static_cast<int>(rows.FieldKind(i));
    if (sheet.widths.size() < columns)
        sheet.widths.resize(columns, 0);

    while (!cancelled && rows.Next()) {
        // Rows count from zero and row 0 is the header, so a sheet of 1,048,576 rows takes
        // 1,048,575 rows of data.
        if (sheet.row >= LXW_ROW_MAX) {
            // A sheet is full: the query goes on in a sheet of its own beside it.
            FitWidths(sheet);
            // The widths had to be applied before this point, because StartSheet replaces the
            // worksheet pointer and clears the measurements.
            ++sheet.parts;
            if (!StartSheet(sheet, wxString::Format("%s (%u)", sheet.baseName, sheet.parts)))
                return false;
        }
        for (unsigned i = 0; i < columns && !Failed(); ++i)
            WriteCell(sheet, i, rows, i, kinds[i]);
        if (Failed())
            return false;
        // Raised only after the whole row is written, so all its cells are measured or none; from
        // kFitRows on, the widths stay as they are.
        if (sheet.fitted < kFitRows)
            ++sheet.fitted;
        ++sheet.row;
    }
    return !Failed();
}

// Writes one field as a number or date if that loses nothing; whatever leaves `done` false falls
// through to the text branch. It also widens the column's measured width during the first kFitRows
// rows.
void krXlsxSink::WriteCell(Sheet& sheet, unsigned column, const kcResult& rows, unsigned index,
                           int kind)
{
    size_t length = 0;
    const char* bytes = rows.RawField(index, &length);
    if (!bytes)
        return;  // NULL: an empty cell
    const lxw_row_t row = sheet.row;
    const lxw_col_t col = static_cast<lxw_col_t>(column);
    double chars = 0;
    int error = LXW_NO_ERROR;
    bool done = false;
    std::string text(bytes, length);

    switch (static_cast<kcFieldKind>(kind)) {
    case kcFieldKind::kInteger:
    case kcFieldKind::kDecimal:
    case kcFieldKind::kFloat: {
        // Cleared once for both conversions below, so an overflow in either leaves it set and the
        // value stays text.
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // A number a double cannot hold exactly stays text, digit for digit.
        bool exact = std::isfinite(value);
        if (kind == static_cast<int>(kcFieldKind::kInteger)) {
            // The integer itself, not its nearest double, decides.
            const long long whole = std::strtoll(text.c_str(), nullptr, 10);
            // 9007199254740993 is refused here although its double would pass the comparison, and
            // 18446744073709551615 overflows strtoll, which sets errno.
            exact = errno == 0 && whole <= kMaxExactInteger && whole >= -kMaxExactInteger;
        } else if (kind == static_cast<int>(kcFieldKind::kDecimal)) {
            exact = xlsxOutput::SignificantDigits(text) <= kMaxExactDigits;
        }
        // The whole text must have been used up: an empty value or one with characters left over
        // is written as text.
        if (end != text.c_str() && *end == '\0' && errno == 0 && exact) {
            error = worksheet_write_number(sheet.sheet, row, col, value, nullptr);
            done = true;
        }
        chars = static_cast<double>(length);
        break;
    }
    case kcFieldKind::kDate:
    case kcFieldKind::kDateTime: {
        lxw_datetime when{};
        if (ParseDateTime(bytes, length, when)) {
            const bool date = kind == static_cast<int>(kcFieldKind::kDate);
            error = worksheet_write_datetime(sheet.sheet, row, col, &when,
                                             date ? m_date : m_dateTime);
            done = true;
            // The lengths of "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss", the formats set in the
            // constructor.
            chars = date ? 10 : 19;
        }
        break;
    }
    default:
        break;
    }

    if (!done) {
        // The workbook stores text as UTF-8 XML, so bytes that are not valid UTF-8 are decoded and
        // encoded again first. Valid text skips that cost.
        if (!IsUtf8(text.data(), text.size()))
            text = ToUtf8(FromUtf8(text.data(), text.size()));
        // A C string ends at a NUL byte; the rest of such a value would be lost without a word.
        if (text.find('\0') != std::string::npos)
            text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        // Text never has more characters than bytes, so the cheap size test spares short values
        // the count.
        if (text.size() > kMaxCellCharacters &&
            CharacterCount(text.data(), text.size()) > kMaxCellCharacters) {
            size_t n = 0, i = 0;
            for (; i < text.size(); ++i) {
                const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
                // Stops at the first byte of the character after the last allowed one, so the cut
                // never splits a character. With a limit of 3, "abcd" stops at index 3 and keeps
                // "abc".
                if (starts && n++ == kMaxCellCharacters)
                    break;
            }
            text.resize(i);
            // One warning per sink, however many values are cut.
            if (!m_truncated)
                wxLogWarning("A value longer than %zu characters was cut to fit a spreadsheet cell",
                             kMaxCellCharacters);
            m_truncated = true;
        }
        error = worksheet_write_string(sheet.sheet, row, col, text.c_str(), nullptr);
        if (sheet.fitted < kFitRows) {
            // The first line is what shows in the cell.
            const size_t line = text.find('\n');
            chars = static_cast<double>(
                CharacterCount(text.data(), line == std::string::npos ? text.size() : line));
        }
    }
    if (error != LXW_NO_ERROR) {
        Check(error, wxString::Format("row %u of \"%s\"", row, sheet.baseName));
        return;
    }
    if (sheet.fitted < kFitRows)
        sheet.widths[column] = std::max(sheet.widths[column], chars);
}

// Applies the measured widths to the current worksheet with two characters to spare, within the
// limits: a date column of 10 becomes 12, an empty one 6, and one of 200 characters 60.
void krXlsxSink::FitWidths(const Sheet& sheet)
{
    for (size_t c = 0; c < sheet.widths.size(); ++c) {
        const double width = std::clamp(sheet.widths[c] + 2, kMinWidth, kMaxWidth);
        if (!Check(worksheet_set_column(sheet.sheet, static_cast<lxw_col_t>(c),
                                        static_cast<lxw_col_t>(c), width, nullptr),
                   "the column widths"))
            return;
    }
}

// Completes the file and may succeed only once, since a second call finds no workbook. After an
// earlier failure it returns false without closing, and the destructor frees the workbook.
bool krXlsxSink::Finish()
{
    if (!m_workbook)
        return false;
    // This reaches the last sheet of each query; the full ones before it were fitted in
    // WriteQuery.
    for (const auto& entry : m_sheets)
        FitWidths(*entry.second);
    // An empty report is still a workbook a spreadsheet program opens: it needs one sheet.
    if (m_order.empty() && !workbook_add_worksheet(m_workbook, nullptr))
        Fail("the workbook could not be written");
    if (Failed())
        return false;
    const lxw_error error = workbook_close(m_workbook);
    // workbook_close frees the workbook even when it reports an error, so the pointer is dropped
    // before the result is checked; otherwise the destructor would free it again.
    m_workbook = nullptr;
    return Check(error, "the workbook could not be written");
}
