#pragma once
// What the SQL editor decides without a window: the completion list for a text and a caret
// position, the sample values a check gives a report's parameters, the statements a check
// sends, and the place a server's error names.

#include "report/storedCodes.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <map>
#include <vector>

namespace sqlText {

// The profile database's tables and their columns, as information_schema lists them.
struct SchemaNames {
    std::vector<wxString> tables;
    // Keyed by the table name in lower case (the server reads names without regard to case).
    std::map<wxString, std::vector<wxString>> columns;

    // Null for a table the database does not have.
    const std::vector<wxString>* ColumnsOf(const wxString& table) const;
    // The one spelling of a table name; empty when there is no such table.
    wxString TableNamed(const wxString& name) const;
};

// A parameter of the report, offered and checked as its placeholder %name%.
struct Parameter {
    wxString name;
    storedCodes::ParameterType type = storedCodes::ParameterType::kNumber;
};

// The keywords and functions completion offers, in upper case; the lexer colours the same.
const std::vector<wxString>& Keywords();
const std::vector<wxString>& Functions();
// Both, in lower case and separated by blanks, as the SQL lexer takes its word lists.
wxString LexerWords(const std::vector<wxString>& words);

struct Completion {
    // Where the word being completed starts; the list replaces text from here to the caret.
    size_t wordStart = 0;
    wxString typed;
    // Sorted without regard to case, no duplicates.
    std::vector<wxString> items;
};

// What may complete the word that ends at `caret`:
// - after "name." the columns of table `name` (or of the table the alias `name` stands for);
// - a word that starts with "%" the report's parameters as %name%;
// - right after FROM, JOIN, UPDATE, INTO or TABLE the table names;
// - elsewhere the columns of the tables the statement names, the table names, the keywords,
//   the functions and the parameters.
// Only entries that start with what is typed (without regard to case) and are longer than
// it are offered. Inside a string literal or a comment only placeholders are offered.
Completion CompletionAt(const wxString& text, size_t caret, const SchemaNames& names,
                        const std::vector<Parameter>& parameters);

// The value a check gives a parameter: today's date as the date dialog writes it, 0 for a
// number, money or quick pick id. %PAGE% stands for the first page, 1.
wxString SampleValue(storedCodes::ParameterType type, const wxDateTime& today);

// A text with the placeholders of `parameters` (and %PAGE%) replaced by sample values, and
// what it takes to find a place of it in the text as written.
struct Sampled {
    wxString text;
    struct Replacement {
        size_t at;        // in `text`
        size_t length;    // in `text`
        size_t original;  // the placeholder's length
    };
    std::vector<Replacement> replacements;

    // The place in the text as written of the place `at` in `text`.
    size_t ToOriginal(size_t at) const;
};
Sampled WithSampleValues(const wxString& text, const std::vector<Parameter>& parameters,
                         const wxDateTime& today);

// A statement that EXPLAIN can show without running it (SELECT, WITH); anything else is
// only prepared.
bool IsExplainable(const wxString& statement);
wxString ExplainStatement(const wxString& statement);

// The server's error place: "... near 'rest of the statement' at line N". The near text is
// what follows the place in the statement (cut short by the server); empty at the end.
struct ErrorPlace {
    bool found = false;
    int line = 0;  // 1 for the first line
    wxString near;
};
ErrorPlace ErrorPlaceOf(const wxString& serverError);
// The server's error without the words every syntax error has ("You have an error in your
// SQL syntax; check the manual ... to use near 'x' at line 2" is "Syntax error near 'x' at
// line 2"); any other error as it is.
wxString ErrorInBrief(const wxString& serverError);
// The offset in `sent` of the place, looked for on its line; wxString::npos when the
// statement does not have it there.
size_t ErrorOffset(const wxString& sent, const ErrorPlace& place);
// The token at `offset` (a word, a quoted string or one character), for marking it.
size_t TokenLength(const wxString& text, size_t offset);

// One statement of a text to check and where it starts in the text.
struct Piece {
    wxString statement;
    size_t at = 0;
};
// The statements a check sends, split as a run splits them when the field holds several.
std::vector<Piece> PiecesToCheck(const wxString& text, bool several);

}  // namespace sqlText
