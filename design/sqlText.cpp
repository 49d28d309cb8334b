#include "design/sqlText.h"

#include "report/schema.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstring>

namespace sqlText {

namespace {

bool IsWordChar(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '$' || c.GetValue() > 127;
}

bool LessNoCase(const wxString& a, const wxString& b)
{
    const int order = a.CmpNoCase(b);
    return order != 0 ? order < 0 : a < b;
}

bool StartsNoCase(const wxString& text, const wxString& prefix)
{
    return text.length() >= prefix.length() && text.Left(prefix.length()).CmpNoCase(prefix) == 0;
}

// The code of a statement, read as the server reads it: words (plain or in backticks) with
// their offsets; string literals and comments are skipped. `end` stops the reading; `inside`
// says whether `end` falls inside a literal or a comment.
struct Word {
    wxString text;
    size_t at;
};

std::vector<Word> WordsOf(const wxString& sql, size_t end, bool* inside = nullptr)
{
    std::vector<Word> words;
    const size_t length = std::min(end, sql.length());
    size_t i = 0;
    if (inside)
        *inside = false;
    while (i < length) {
        const wxUniChar c = sql[i];
        size_t next = i + 1;
        if (c == '\'' || c == '"') {
            while (next < sql.length() && sql[next] != c) {
                if (sql[next] == '\\' && next + 1 < sql.length())
                    ++next;
                ++next;
            }
            if (inside && next >= length)
                *inside = true;
            ++next;
        } else if (c == '`') {
            next = sql.find('`', i + 1);
            next = next == wxString::npos ? sql.length() : next;
            words.push_back({sql.Mid(i + 1, std::min(next, length) - i - 1), i});
            ++next;
        } else if (c == '#' || (c == '-' && i + 1 < sql.length() && sql[i + 1] == '-' &&
                                (i + 2 >= sql.length() || sql[i + 2] == ' ' ||
                                 sql[i + 2] == '\t' || sql[i + 2] == '\n'))) {
            next = sql.find('\n', i);
            next = next == wxString::npos ? sql.length() : next;
            if (inside && next >= length)
                *inside = true;
        } else if (c == '/' && i + 1 < sql.length() && sql[i + 1] == '*') {
            next = sql.find("*/", i + 2);
            next = next == wxString::npos ? sql.length() : next + 2;
            if (inside && next > length)
                *inside = true;
        } else if (IsWordChar(c)) {
            while (next < length && IsWordChar(sql[next]))
                ++next;
            words.push_back({sql.Mid(i, next - i), i});
        }
        i = next;
    }
    return words;
}

bool IsKeyword(const wxString& word)
{
    const auto& words = Keywords();
    return std::any_of(words.begin(), words.end(),
                       [&](const wxString& k) { return k.CmpNoCase(word) == 0; });
}

// The tables the statement names, by their own name and by the aliases given them
// ("people p", "people as p").
std::map<wxString, wxString> NamedTables(const wxString& sql, const SchemaNames& names)
{
    std::map<wxString, wxString> named;  // lower-case name or alias -> table
    const std::vector<Word> words = WordsOf(sql, sql.length());
    auto blankBetween = [&](size_t a, size_t b) {
        const size_t from = words[a].at + words[a].text.length();
        const wxString gap = sql.Mid(from, words[b].at - from);
        return gap.find_first_not_of(" \t\r\n`") == wxString::npos;
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const wxString table = names.TableNamed(words[i].text);
        if (table.empty())
            continue;
        named[table.Lower()] = table;
        size_t alias = i + 1;
        if (alias < words.size() && words[alias].text.CmpNoCase("as") == 0 &&
            blankBetween(i, alias))
            ++alias;
        if (alias < words.size() && !IsKeyword(words[alias].text) &&
            blankBetween(alias - 1, alias))
            named.emplace(words[alias].text.Lower(), table);
    }
    return named;
}

}  // namespace

const std::vector<wxString>* SchemaNames::ColumnsOf(const wxString& table) const
{
    const auto found = columns.find(table.Lower());
    return found == columns.end() ? nullptr : &found->second;
}

wxString SchemaNames::TableNamed(const wxString& name) const
{
    for (const wxString& table : tables)
        if (table.CmpNoCase(name) == 0)
            return table;
    return wxString();
}

const std::vector<wxString>& Keywords()
{
    static const std::vector<wxString> words = {
        "ALL",       "ALTER",     "AND",    "AS",       "ASC",           "BETWEEN",
        "BINARY",    "BY",        "CASE",   "COLLATE",  "CREATE",        "CROSS",
        "DAY",       "DEFAULT",   "DELETE", "DESC",     "DISTINCT",      "DIV",
        "DROP",      "ELSE",      "END",    "ESCAPE",   "EXISTS",        "EXPLAIN",
        "FALSE",     "FOR",       "FROM",   "FULL",     "GROUP",         "HAVING",
        "HOUR",      "IN",        "INDEX",  "INNER",    "INSERT",        "INTERVAL",
        "INTO",      "IS",        "JOIN",   "KEY",      "LEFT",          "LIKE",
        "LIMIT",     "MINUTE",    "MOD",    "MONTH",    "NATURAL",       "NOT",
        "NULL",      "OFFSET",    "ON",     "OR",       "ORDER",         "OUTER",
        "PRIMARY",   "QUARTER",   "REGEXP", "RIGHT",    "ROLLUP",        "SECOND",
        "SELECT",    "SEPARATOR", "SET",    "SHOW",     "STRAIGHT_JOIN", "TABLE",
        "TEMPORARY", "THEN",      "TRUE",   "TRUNCATE", "UNION",         "UNIQUE",
        "UNSIGNED",  "UPDATE",    "USING",  "VALUES",   "VIEW",          "WEEK",
        "WHEN",      "WHERE",     "WITH",   "XOR",      "YEAR",
    };
    return words;
}

const std::vector<wxString>& Functions()
{
    static const std::vector<wxString> words = {
        "ABS",         "AVG",
        "CAST",        "CEIL",
        "CHAR_LENGTH", "COALESCE",
        "CONCAT",      "CONCAT_WS",
        "CONVERT",     "COUNT",
        "CURDATE",     "CURTIME",
        "DATE",        "DATEDIFF",
        "DATE_ADD",    "DATE_FORMAT",
        "DATE_SUB",    "DAYNAME",
        "DAYOFMONTH",  "DAYOFWEEK",
        "FLOOR",       "FORMAT",
        "GREATEST",    "GROUP_CONCAT",
        "IF",          "IFNULL",
        "INSTR",       "LAST_DAY",
        "LEAST",       "LENGTH",
        "LOCATE",      "LOWER",
        "LPAD",        "LTRIM",
        "MAX",         "MIN",
        "MONTHNAME",   "NOW",
        "NULLIF",      "REPLACE",
        "ROUND",       "RPAD",
        "RTRIM",       "STR_TO_DATE",
        "SUBSTRING",   "SUBSTRING_INDEX",
        "SUM",         "TIMESTAMPDIFF",
        "TRIM",        "TRUNCATE",
        "UPPER",       "WEEKDAY",
    };
    return words;
}

wxString LexerWords(const std::vector<wxString>& words)
{
    wxString out;
    for (const wxString& word : words)
        out << (out.empty() ? "" : " ") << word.Lower();
    return out;
}

Completion CompletionAt(const wxString& text, size_t caret, const SchemaNames& names,
                        const std::vector<Parameter>& parameters)
{
    Completion completion;
    caret = std::min(caret, text.length());
    completion.wordStart = caret;
    bool inside = false;
    const std::vector<Word> before = WordsOf(text, caret, &inside);
    size_t start = caret;
    while (start > 0 && IsWordChar(text[start - 1]))
        --start;
    const bool parameter = start > 0 && text[start - 1] == '%';
    if (parameter)
        --start;
    // Placeholders stand in literals too ('%since%'); nothing else completes there.
    if (inside && !parameter)
        return completion;
    completion.wordStart = start;
    completion.typed = text.Mid(start, caret - start);

    std::vector<wxString> candidates;
    auto offer = [&](const std::vector<wxString>& words) {
        candidates.insert(candidates.end(), words.begin(), words.end());
    };
    auto offerParameters = [&] {
        for (const Parameter& p : parameters)
            candidates.push_back("%" + p.name + "%");
    };

    wxString qualifier;
    if (!parameter && start > 0 && text[start - 1] == '.') {
        size_t q = start - 1;
        if (q > 0 && text[q - 1] == '`') {
            const size_t open = text.rfind('`', q - 2);
            if (open != wxString::npos)
                qualifier = text.Mid(open + 1, q - 2 - open);
        } else {
            size_t from = q;
            while (from > 0 && IsWordChar(text[from - 1]))
                --from;
            qualifier = text.Mid(from, q - from);
        }
    }
    // The word just before the one being typed.
    wxString previous;
    for (auto w = before.rbegin(); w != before.rend(); ++w)
        if (w->at + w->text.length() <= start && w->at < start) {
            previous = w->text;
            break;
        }

    if (parameter) {
        offerParameters();
    } else if (!qualifier.empty()) {
        const auto named = NamedTables(text, names);
        const auto alias = named.find(qualifier.Lower());
        const wxString table = alias != named.end() ? alias->second : names.TableNamed(qualifier);
        if (const auto* columns = names.ColumnsOf(table))
            offer(*columns);
    } else if (previous.CmpNoCase("from") == 0 || previous.CmpNoCase("join") == 0 ||
               previous.CmpNoCase("update") == 0 || previous.CmpNoCase("into") == 0 ||
               previous.CmpNoCase("table") == 0) {
        offer(names.tables);
    } else {
        for (const auto& [key, table] : NamedTables(text, names))
            if (key == table.Lower())
                if (const auto* columns = names.ColumnsOf(table))
                    offer(*columns);
        offer(names.tables);
        offer(Keywords());
        offer(Functions());
        offerParameters();
    }

    for (const wxString& candidate : candidates)
        if (candidate.length() > completion.typed.length() &&
            StartsNoCase(candidate, completion.typed))
            completion.items.push_back(candidate);
    std::sort(completion.items.begin(), completion.items.end(), LessNoCase);
    completion.items.erase(std::unique(completion.items.begin(), completion.items.end()),
                           completion.items.end());
    return completion;
}

wxString SampleValue(storedCodes::ParameterType type, const wxDateTime& today)
{
    // The date as the parameter's dialog writes it.
    if (type == storedCodes::ParameterType::kDate)
        return wxString::Format("%d-%d-%d", today.GetYear(),
                                static_cast<int>(today.GetMonth()) + 1, today.GetDay());
    return "0";
}

size_t Sampled::ToOriginal(size_t at) const
{
    long shift = 0;
    for (const Replacement& r : replacements) {
        if (at < r.at)
            break;
        if (at < r.at + r.length)
            return static_cast<size_t>(static_cast<long>(r.at) + shift);
        shift += static_cast<long>(r.original) - static_cast<long>(r.length);
    }
    return static_cast<size_t>(static_cast<long>(at) + shift);
}

Sampled WithSampleValues(const wxString& text, const std::vector<Parameter>& parameters,
                         const wxDateTime& today)
{
    using storedCodes::ParameterType;
    std::vector<std::pair<wxString, wxString>> values;  // placeholder, value
    for (const Parameter& p : parameters)
        if (p.type != ParameterType::kUnknown && p.type != ParameterType::kNone)
            values.emplace_back("%" + p.name + "%", SampleValue(p.type, today));
    values.emplace_back("%PAGE%", "1");

    Sampled sampled;
    size_t i = 0;
    while (i < text.length()) {
        bool replaced = false;
        if (text[i] == '%') {
            for (const auto& [placeholder, value] : values) {
                if (text.compare(i, placeholder.length(), placeholder) == 0) {
                    sampled.replacements.push_back(
                        {sampled.text.length(), value.length(), placeholder.length()});
                    sampled.text << value;
                    i += placeholder.length();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            sampled.text << text[i++];
    }
    return sampled;
}

namespace {
wxString FirstWord(const wxString& statement)
{
    const std::vector<Word> words = WordsOf(statement, statement.length());
    return words.empty() ? wxString() : words.front().text;
}
}  // namespace

bool IsExplainable(const wxString& statement)
{
    const wxString first = FirstWord(statement);
    return first.CmpNoCase("select") == 0 || first.CmpNoCase("with") == 0;
}

wxString ExplainStatement(const wxString& statement) { return "EXPLAIN " + statement; }

ErrorPlace ErrorPlaceOf(const wxString& serverError)
{
    ErrorPlace place;
    const wxString atLine = "' at line ";
    const size_t lineAt = serverError.rfind(atLine);
    const size_t nearAt = serverError.find("near '");
    if (lineAt != wxString::npos && nearAt != wxString::npos && nearAt < lineAt) {
        long line = 0;
        if (serverError.Mid(lineAt + atLine.length()).ToLong(&line) && line > 0) {
            place.found = true;
            place.line = static_cast<int>(line);
            place.near = serverError.Mid(nearAt + 6, lineAt - nearAt - 6);
            return place;
        }
    }
    // "Unknown column 'p.nme' in 'field list'", "Table 'db.peple' doesn't exist": the name
    // is the place, wherever it stands.
    for (const char* lead : {"Unknown column '", "Table '", "Unknown table '"}) {
        const size_t at = serverError.find(lead);
        if (at == wxString::npos)
            continue;
        const size_t from = at + strlen(lead);
        const size_t close = serverError.find('\'', from);
        if (close == wxString::npos)
            continue;
        wxString name = serverError.Mid(from, close - from);
        if (wxString(lead) == "Table '" && name.find('.') != wxString::npos)
            name = name.AfterLast('.');
        place.found = !name.empty();
        place.near = name;
        return place;
    }
    return place;
}

wxString ErrorInBrief(const wxString& serverError)
{
    const size_t nearAt = serverError.find("near '");
    if (!serverError.StartsWith("You have an error in your SQL syntax") ||
        nearAt == wxString::npos)
        return serverError;
    return wxString::Format(_("Syntax error %s"), serverError.Mid(nearAt));
}

size_t ErrorOffset(const wxString& sent, const ErrorPlace& place)
{
    if (!place.found)
        return wxString::npos;
    if (place.line == 0) {
        // A name: the first place it stands as a whole word, without regard to case.
        const wxString lower = sent.Lower();
        const wxString name = place.near.Lower();
        for (size_t at = lower.find(name); at != wxString::npos; at = lower.find(name, at + 1)) {
            const size_t end = at + name.length();
            if ((at == 0 || !IsWordChar(sent[at - 1])) &&
                (end >= sent.length() || !IsWordChar(sent[end])))
                return at;
        }
        return wxString::npos;
    }
    size_t lineStart = 0;
    for (int line = 1; line < place.line; ++line) {
        lineStart = sent.find('\n', lineStart);
        if (lineStart == wxString::npos)
            return wxString::npos;
        ++lineStart;
    }
    if (place.near.empty())
        return sent.length();
    // The near text is the rest of the statement, cut at 80 characters: one that was not
    // cut ends the statement.
    if (place.near.length() < 80 && sent.EndsWith(place.near) &&
        sent.length() - place.near.length() >= lineStart)
        return sent.length() - place.near.length();
    const size_t at = sent.find(place.near, lineStart);
    return at;
}

size_t TokenLength(const wxString& text, size_t offset)
{
    if (offset >= text.length())
        return 0;
    const wxUniChar c = text[offset];
    size_t end = offset + 1;
    if (IsWordChar(c)) {
        while (end < text.length() && IsWordChar(text[end]))
            ++end;
    } else if (c == '\'' || c == '"' || c == '`') {
        while (end < text.length() && text[end] != c && text[end] != '\n')
            ++end;
        if (end < text.length() && text[end] == c)
            ++end;
    }
    return end - offset;
}

std::vector<Piece> PiecesToCheck(const wxString& text, bool several)
{
    std::vector<Piece> pieces;
    if (!several) {
        if (!wxString(text).Trim().Trim(false).empty())
            pieces.push_back({text, 0});
        return pieces;
    }
    size_t from = 0;
    for (const wxString& statement : SplitStatements(text)) {
        const size_t at = text.find(statement, from);
        pieces.push_back({statement, at == wxString::npos ? from : at});
        if (at != wxString::npos)
            from = at + statement.length();
    }
    return pieces;
}

}  // namespace sqlText
