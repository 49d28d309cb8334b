#include "output/sheets/krXlsxSink.h"

#include "db/kcDatabase.h"
#include "output/krOutputFile.h"
#include "output/sheets/krZipWriter.h"
#include "output/utf8.h"

#include <wx/log.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kMaxRows = 1048576;
constexpr unsigned kMaxColumns = 16384;
constexpr size_t kMaxSheetName = 31;
// Rows gather into blocks of about this size before they are deflated.
constexpr size_t kBlockBytes = 1 << 16;
// Cell formats (the order of cellXfs in the styles part).
constexpr const char* kBoldStyle = "1";
constexpr const char* kDateStyle = "2";
constexpr const char* kDateTimeStyle = "3";
constexpr const char* kDateTimeFractionStyle = "4";
constexpr long long kMaxExactInteger = 9007199254740992LL;  // 2^53
constexpr int kMaxExactDigits = 15;
constexpr double kMinWidth = 6, kMaxWidth = 60;
// The most characters a cell holds, in UTF-16 units as spreadsheet programs count them.
constexpr size_t kMaxCellUnits = 32767;

// Characters (code points) of UTF-8 text.
size_t CharacterCount(const char* bytes, size_t length)
{
    size_t n = 0;
    for (size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            ++n;
    return n;
}

// UTF-16 units of UTF-8 text: a character beyond the basic plane (four bytes) takes two.
size_t Utf16Units(const char* bytes, size_t length)
{
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80)
            n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

bool IsUtf8(const char* bytes, size_t length)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0, n = 0; i < length; i += n)
        if ((n = Utf8CharacterBytes(b + i, length - i)) == 0)
            return false;
    return true;
}

// A date or date-time as the server writes it.
struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, min = 0;
    double sec = 0;
    bool fraction = false;  // the seconds have digits after the point that are not all 0
};

enum class DateFit {
    kFits,
    // What spreadsheet programs do not read alike stays text: zero dates, years before 1900,
    // and the first two months of 1900, whose serial numbers Excel and LibreOffice read as
    // different days (Excel counts a 29 February 1900).
    kOutOfRange,
    // A day the calendar does not have, which a server allowing invalid dates keeps
    // (2024-02-30): as a serial number it would become another day.
    kNoSuchDay,
};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

DateFit ParseDateTime(const char* bytes, size_t length, DateTime& out)
{
    char text[40];
    if (length >= sizeof text)
        return DateFit::kOutOfRange;
    std::memcpy(text, bytes, length);
    text[length] = '\0';
    DateTime d;
    const int n = std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%lf", &d.year, &d.month, &d.day, &d.hour,
                              &d.min, &d.sec);
    if (n != 3 && n != 6)
        return DateFit::kOutOfRange;
    if (d.year < 1900 || d.year > 9999 || (d.year == 1900 && d.month < 3))
        return DateFit::kOutOfRange;
    if (d.hour < 0 || d.hour > 23 || d.min < 0 || d.min > 59 || d.sec < 0 || d.sec >= 60)
        return DateFit::kNoSuchDay;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > kDays[d.month - 1] + (d.month == 2 && IsLeapYear(d.year) ? 1 : 0))
        return DateFit::kNoSuchDay;
    if (const char* point = std::strchr(text, '.'))
        d.fraction = std::strspn(point + 1, "0") != std::strlen(point + 1);
    out = d;
    return DateFit::kFits;
}

}  // namespace

namespace xlsxOutput {

wxString MakeSheetName(const wxString& name, std::set<wxString>& used)
{
    wxString clean;
    for (wxUniChar c : name) {
        // Besides the characters a sheet name may not have, those XML cannot carry at all.
        const wxUint32 code = c.GetValue();
        if (wxString("[]:*?/\\").Find(c) != wxNOT_FOUND || code < 0x20 || code == 0x7F ||
            (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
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
    clean = cut(clean, kMaxSheetName);
    trim(clean);
    if (clean.empty())
        clean = "Sheet";
    // Spreadsheet programs keep "History" for themselves.
    used.insert("history");
    wxString candidate = clean;
    for (int k = 2; used.count(candidate.Lower()); ++k) {
        const wxString suffix = wxString::Format(" (%d)", k);
        wxString base = cut(clean, kMaxSheetName - suffix.length());
        trim(base);
        candidate = base + suffix;
    }
    used.insert(candidate.Lower());
    return candidate;
}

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
            digits += zeros + 1;
            zeros = 0;
        }
    }
    return digits;
}

double DateSerial(int year, int month, int day, int hour, int minute, double second)
{
    // Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
    auto civil = [](int y, int m, int d) {
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    long days = civil(year, month, day) - civil(1899, 12, 30);
    // Spreadsheet programs count a 29 February 1900 that never was: days before it are one less.
    if (days < 61)
        --days;
    return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double StoredColumnWidth(double characters)
{
    // The default font's digit is 7 pixels wide; a column has 5 pixels of padding.
    constexpr double kDigit = 7, kPadding = 5;
    const double pixels = characters < 1 ? std::floor(characters * (kDigit + kPadding) + 0.5)
                                         : std::floor(characters * kDigit + 0.5) + kPadding;
    return std::floor(pixels / kDigit * 256) / 256;
}

}  // namespace xlsxOutput

namespace {

// The shortest text that reads back as the same double.
void AppendNumber(std::string& out, double value)
{
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendUnsigned(std::string& out, unsigned long long value)
{
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// "_xHHHH_" at `text`: what spreadsheet programs read as the character HHHH. LibreOffice
// reads fewer digits too ("_x12_" as U+0012).
bool LooksLikeEscape(const char* text, size_t length)
{
    if (length < 4 || text[0] != '_' || text[1] != 'x')
        return false;
    size_t k = 2;
    while (k < length && k < 6 && std::isxdigit(static_cast<unsigned char>(text[k])))
        ++k;
    return k > 2 && k < length && text[k] == '_';
}

// Text as XML element content. Characters XML cannot carry (control characters but tab and
// line feed, and U+FFFE and U+FFFF) are written as "_xHHHH_", as spreadsheet files have them;
// a text that holds such an escape itself has its "_" escaped ("_x005F_"), so that it reads
// back as written.
void AppendEscaped(std::string& out, const char* text, size_t length)
{
    size_t plain = 0;
    auto flush = [&](size_t i) {
        out.append(text + plain, i - plain);
        plain = i + 1;
    };
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != 0xEF && c != '_')
            continue;
        if (c == '\t' || c == '\n')
            continue;
        switch (c) {
        case '&':
            flush(i);
            out += "&amp;";
            break;
        case '<':
            flush(i);
            out += "&lt;";
            break;
        case '>':
            flush(i);
            out += "&gt;";
            break;
        case '_':
            if (LooksLikeEscape(text + i, length - i)) {
                flush(i);
                out += "_x005F_";
            }
            break;
        case 0xEF:
            if (i + 2 < length && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                flush(i);
                out += static_cast<unsigned char>(text[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
                i += 2;
                plain = i + 1;
            }
            break;
        default: {
            flush(i);
            char code[8];
            std::snprintf(code, sizeof code, "_x%04X_", c);
            out += code;
            break;
        }
        }
    }
    out.append(text + plain, length - plain);
}

void AppendEscaped(std::string& out, const std::string& text)
{
    AppendEscaped(out, text.data(), text.size());
}

// An attribute value: the content escapes and the quote.
std::string Attribute(const wxString& text)
{
    std::string escaped;
    AppendEscaped(escaped, ToUtf8(text));
    std::string out;
    for (char c : escaped) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string ColumnLetters(unsigned column)
{
    std::string letters;
    for (unsigned n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string ContentTypes(size_t sheets)
{
    std::string x = kXmlHead;
    x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
         "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
    for (size_t i = 1; i <= sheets; ++i)
        x += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
             ".xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    x += "</Types>";
    return x;
}

std::string PackageRelations()
{
    return std::string(kXmlHead) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"" +
           kRelNs +
           "/officeDocument\" "
           "Target=\"xl/workbook.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"" +
           kRelNs +
           "/extended-properties\" "
           "Target=\"docProps/app.xml\"/>"
           "</Relationships>";
}

std::string AppProperties()
{
    return std::string(kXmlHead) +
           "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "extended-properties\"><Application>VEXA SQL Reports</Application></Properties>";
}

std::string Workbook(const std::vector<wxString>& names)
{
    std::string x = kXmlHead;
    x += std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs +
         "\">"
         "<bookViews><workbookView/></bookViews><sheets>";
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        x += "<sheet name=\"" + Attribute(names[i]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n +
             "\"/>";
    }
    x += "</sheets></workbook>";
    return x;
}

std::string WorkbookRelations(size_t sheets)
{
    std::string x = kXmlHead;
    x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 1; i <= sheets; ++i)
        x += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kRelNs +
             "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    x += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + kRelNs +
         "/styles\" Target=\"styles.xml\"/></Relationships>";
    return x;
}

std::string Styles()
{
    // Formats 0 plain, 1 bold (the header), 2 date, 3 date and time, 4 date and time with
    // milliseconds (a value with a fraction of a second would show rounded up to the next
    // second: 23:59:59.7 as the next day).
    return std::string(kXmlHead) + "<styleSheet xmlns=\"" + kMainNs +
           "\">"
           "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/>"
           "<numFmt numFmtId=\"166\" formatCode=\"yyyy-mm-dd hh:mm:ss.000\"/></numFmts>"
           "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
           "<family val=\"2\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/>"
           "<family val=\"2\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
           "</borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"5\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyFont=\"1\"/>"
           "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/></cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
           "</cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
}

// What comes before a sheet's rows: the frozen header row and the column widths.
std::string SheetHead(const std::vector<double>& widths, bool selected, bool frozen)
{
    std::string x = kXmlHead;
    x += std::string("<worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
    x += selected ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                  : "<sheetViews><sheetView workbookViewId=\"0\">";
    if (frozen)
        x += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
             "<selection pane=\"bottomLeft\"/>";
    x += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!widths.empty()) {
        x += "<cols>";
        for (size_t c = 0; c < widths.size(); ++c) {
            const double chars = std::clamp(widths[c] + 2, kMinWidth, kMaxWidth);
            const std::string n = std::to_string(c + 1);
            x += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"";
            AppendNumber(x, xlsxOutput::StoredColumnWidth(chars));
            x += "\" customWidth=\"1\"/>";
        }
        x += "</cols>";
    }
    x += "<sheetData>";
    return x;
}

const char* const kSheetTail =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/></worksheet>";

}  // namespace

krXlsxSink::krXlsxSink(krOutputFile& file) : m_file(file)
{
    const std::string& path = file.WritePath();
    const size_t slash = path.rfind('/');
    m_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

krXlsxSink::~krXlsxSink() = default;

krXlsxSink::Sheet* krXlsxSink::StartSheet(const wxString& name, const wxString& baseName,
                                          const std::vector<wxString>& header, unsigned parts)
{
    auto sheet = std::make_unique<Sheet>();
    sheet->name = xlsxOutput::MakeSheetName(name, m_usedNames);
    sheet->baseName = baseName;
    sheet->header = header;
    sheet->parts = parts;
    sheet->widths.assign(header.size(), 0);
    sheet->xml = "<row r=\"1\">";
    for (size_t c = 0; c < header.size(); ++c) {
        sheet->letters.push_back(ColumnLetters(static_cast<unsigned>(c)));
        const std::string text = ToUtf8(header[c]);
        sheet->xml += "<c r=\"" + sheet->letters[c] + "1\" s=\"" + kBoldStyle +
                      "\" t=\"inlineStr\"><is><t>";
        AppendEscaped(sheet->xml, text);
        sheet->xml += "</t></is></c>";
        // Bold text is wider.
        sheet->widths[c] = CharacterCount(text.data(), text.size()) * 1.1;
    }
    sheet->xml += "</row>";
    sheet->row = 1;
    m_sheets.push_back(std::move(sheet));
    return m_sheets.back().get();
}

bool krXlsxSink::Pass(Sheet& sheet, const std::string& bytes)
{
    if (!sheet.data->Write(bytes.data(), bytes.size())) {
        Fail(wxString::Format("the sheet \"%s\": %s", sheet.name, sheet.data->Error()));
        return false;
    }
    return true;
}

bool krXlsxSink::Flush(Sheet& sheet)
{
    if (!sheet.started) {
        // The widths are known: the head goes first, then the rows that waited for it.
        sheet.started = true;
        if (!m_workers)
            m_workers = std::make_shared<krDeflateWorkers>();
        sheet.data = std::make_unique<krZipEntryFile>(m_folder, m_workers);
        if (!sheet.data->IsOk()) {
            Fail(sheet.data->Error());
            return false;
        }
        if (!Pass(sheet, SheetHead(sheet.widths, m_sheets.front().get() == &sheet,
                                   !sheet.header.empty())))
            return false;
    }
    if (!Pass(sheet, sheet.xml))
        return false;
    sheet.xml.clear();
    return true;
}

bool krXlsxSink::WriteQuery(unsigned queryId, const wxString& queryName,
                            const std::string& /*valueSeparator*/, kcResult& rows,
                            const bool& cancelled)
{
    if (Failed())
        return false;
    const unsigned columns = rows.FieldCount();
    if (columns > kMaxColumns) {
        Fail(wxString::Format("the query \"%s\" has %u columns; a sheet holds at most %u",
                              queryName, columns, kMaxColumns));
        return false;
    }
    Sheet*& current = m_current[queryId];
    if (!current) {
        std::vector<wxString> header;
        for (unsigned i = 0; i < columns; ++i)
            header.push_back(rows.FieldName(i));
        current = StartSheet(queryName, queryName, header, 1);
    }
    std::vector<int> kinds(columns);
    for (unsigned i = 0; i < columns; ++i)
        kinds[i] = static_cast<int>(rows.FieldKind(i));

    while (!cancelled && rows.Next()) {
        Sheet* sheet = current;
        if (sheet->row >= kMaxRows) {
            // A sheet is full: the query goes on in a sheet of its own beside it.
            current = StartSheet(wxString::Format("%s (%u)", sheet->baseName, sheet->parts + 1),
                                 sheet->baseName, sheet->header, sheet->parts + 1);
            sheet = current;
        }
        // A sub-report's query may bring more columns on another record than the first did.
        while (sheet->letters.size() < columns)
            sheet->letters.push_back(ColumnLetters(static_cast<unsigned>(sheet->letters.size())));
        if (sheet->fitted < kFitRows && sheet->widths.size() < columns)
            sheet->widths.resize(columns, 0);
        sheet->xml += "<row r=\"";
        AppendUnsigned(sheet->xml, sheet->row + 1);
        sheet->xml += "\">";
        for (unsigned i = 0; i < columns; ++i)
            WriteCell(*sheet, i, rows, i, kinds[i]);
        sheet->xml += "</row>";
        ++sheet->row;
        if (sheet->fitted < kFitRows) {
            ++sheet->fitted;
            if (sheet->fitted == kFitRows && !Flush(*sheet))
                return false;
        } else if (sheet->xml.size() >= kBlockBytes && !Flush(*sheet)) {
            return false;
        }
    }
    return !Failed();
}

void krXlsxSink::WriteCell(Sheet& sheet, unsigned column, const kcResult& rows, unsigned index,
                           int kind)
{
    size_t length = 0;
    const char* bytes = rows.RawField(index, &length);
    if (!bytes)
        return;  // NULL: an empty cell
    std::string& x = sheet.xml;
    const bool fitting = sheet.fitted < kFitRows;
    auto reference = [&](const char* style, const char* type) {
        // Every cell says where it is: Gnumeric drops a cell without its reference (and
        // says nothing), though other readers count such a cell on from the one before.
        x += "<c r=\"";
        x += sheet.letters[column];
        AppendUnsigned(x, sheet.row + 1);
        x += '"';
        if (style) {
            x += " s=\"";
            x += style;
            x += '"';
        }
        if (type) {
            x += " t=\"";
            x += type;
            x += '"';
        }
        x += '>';
    };
    // A number cell; while the column is being fitted, it grows to widthChars.
    auto number = [&](const char* style, double widthChars, const auto& appendValue) {
        reference(style, nullptr);
        x += "<v>";
        appendValue();
        x += "</v></c>";
        if (fitting)
            sheet.widths[column] = std::max(sheet.widths[column], widthChars);
    };

    switch (static_cast<kcFieldKind>(kind)) {
    case kcFieldKind::kInteger: {
        long long whole = 0;
        const auto r = std::from_chars(bytes, bytes + length, whole);
        // An integer a double cannot hold exactly stays text, digit for digit.
        if (r.ec == std::errc() && r.ptr == bytes + length && whole <= kMaxExactInteger &&
            whole >= -kMaxExactInteger) {
            number(nullptr, static_cast<double>(length), [&] {
                char text[24];
                x.append(text, std::to_chars(text, text + sizeof text, whole).ptr);
            });
            return;
        }
        break;
    }
    case kcFieldKind::kDecimal:
    case kcFieldKind::kFloat: {
        double value = 0;
        const auto r = std::from_chars(bytes, bytes + length, value);
        // A number a double cannot hold exactly stays text, digit for digit.
        bool exact = r.ec == std::errc() && r.ptr == bytes + length && std::isfinite(value);
        if (exact && kind == static_cast<int>(kcFieldKind::kDecimal))
            exact = xlsxOutput::SignificantDigits(std::string(bytes, length)) <= kMaxExactDigits;
        if (exact) {
            number(nullptr, static_cast<double>(length), [&] { AppendNumber(x, value); });
            return;
        }
        break;
    }
    case kcFieldKind::kDate:
    case kcFieldKind::kDateTime: {
        DateTime when;
        const DateFit fit = ParseDateTime(bytes, length, when);
        if (fit == DateFit::kNoSuchDay && !m_warnedNoSuchDay) {
            wxLogWarning("The date %s is not in the calendar; it was written as text",
                         FromUtf8(bytes, length));
            m_warnedNoSuchDay = true;
        }
        if (fit == DateFit::kFits) {
            const bool date = kind == static_cast<int>(kcFieldKind::kDate);
            const char* style = date            ? kDateStyle
                                : when.fraction ? kDateTimeFractionStyle
                                                : kDateTimeStyle;
            number(style, date ? 10.0 : 19.0, [&] {
                AppendNumber(x, xlsxOutput::DateSerial(when.year, when.month, when.day, when.hour,
                                                       when.min, when.sec));
            });
            return;
        }
        break;
    }
    default:
        break;
    }

    std::string fixed;
    const char* text = bytes;
    if (!IsUtf8(bytes, length) || std::memchr(bytes, '\0', length)) {
        fixed = IsUtf8(bytes, length) ? std::string(bytes, length)
                                      : ToUtf8(FromUtf8(bytes, length));
        // A NUL byte cannot be in a cell; the rest of the value is kept.
        fixed.erase(std::remove(fixed.begin(), fixed.end(), '\0'), fixed.end());
        text = fixed.data();
        length = fixed.size();
    }
    if (length > kMaxCellUnits && Utf16Units(text, length) > kMaxCellUnits) {
        size_t n = 0, i = 0;
        for (; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c & 0xC0) == 0x80)
                continue;
            n += c >= 0xF0 ? 2 : 1;
            if (n > kMaxCellUnits)
                break;
        }
        length = i;
        if (!m_truncated)
            wxLogWarning("A value longer than %zu characters was cut to fit a spreadsheet cell",
                         kMaxCellUnits);
        m_truncated = true;
    }
    // An empty text is an empty cell, as spreadsheet programs keep it.
    if (length == 0)
        return;
    reference(nullptr, "inlineStr");
    // Spaces at either end are kept only when the text says so.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    x += space(text[0]) || space(text[length - 1]) ? "<is><t xml:space=\"preserve\">" : "<is><t>";
    AppendEscaped(x, text, length);
    x += "</t></is></c>";
    if (fitting) {
        // The first line is what shows in the cell.
        const void* line = std::memchr(text, '\n', length);
        const double chars = static_cast<double>(
            CharacterCount(text, line ? static_cast<const char*>(line) - text : length));
        sheet.widths[column] = std::max(sheet.widths[column], chars);
    }
}

bool krXlsxSink::Finish()
{
    if (Failed())
        return false;
    // An empty report is still a workbook a spreadsheet program opens: it needs one sheet.
    if (m_sheets.empty())
        StartSheet("Sheet1", "Sheet1", {}, 1)->xml.clear();
    krZipWriter zip(m_file);
    std::vector<wxString> names;
    for (const auto& sheet : m_sheets)
        names.push_back(sheet->name);
    zip.Add("[Content_Types].xml", ContentTypes(m_sheets.size()));
    zip.Add("_rels/.rels", PackageRelations());
    zip.Add("docProps/app.xml", AppProperties());
    zip.Add("xl/workbook.xml", Workbook(names));
    zip.Add("xl/_rels/workbook.xml.rels", WorkbookRelations(m_sheets.size()));
    zip.Add("xl/styles.xml", Styles());
    for (size_t i = 0; i < m_sheets.size() && zip.IsOk() && !Failed(); ++i) {
        Sheet& sheet = *m_sheets[i];
        const std::string entry = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        if (sheet.started) {
            sheet.xml += kSheetTail;
            if (Flush(sheet))
                zip.Add(entry, *sheet.data);
            sheet.data.reset();
        } else {
            // A short sheet never left memory.
            const std::string head = SheetHead(sheet.widths, i == 0, !sheet.header.empty());
            zip.Add(entry, head + sheet.xml + kSheetTail);
        }
        std::string().swap(sheet.xml);
    }
    if (!Failed() && !zip.Finish())
        Fail(zip.Error());
    return !Failed();
}
