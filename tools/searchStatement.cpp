/*
 * Builds the search statement as plain text. The typed text passes through LikeText and then the
 * caller's Escape before SearchStatement puts it between quotes, once per column.
 */
#include "tools/searchStatement.h"

namespace {

// " LIKE '%abc%'" and its case-sensitive and whole-value forms. `escapedText` has been
// through LikeText and Escape.
wxString SearchMatchClause(const wxString& escapedText, bool caseSensitive, bool wholeWord)
{
    const wxString like = caseSensitive ? " LIKE BINARY '" : " LIKE '";
    return wholeWord ? like + escapedText + "'" : like + "%" + escapedText + "%'";
}

}  // namespace

wxString LikeText(const wxString& text)
{
    wxString out = text;
    // With the later Escape this is the first of two doublings: a\b becomes a\\b here, one level
    // for the LIKE pattern, the other for the quoted string.
    out.Replace("\\", "\\\\");
    return out;
}

wxString SearchStatement(const wxString& table, const std::vector<wxString>& columns,
                         const wxString& escapedText, bool caseSensitive, bool wholeWord,
                         const wxString& sortKey)
{
    // The plain ID leads so that the row id is always field 0; the listed columns follow it.
    wxString select = "SELECT xxx.ID";
    for (const wxString& c : columns)
        select << ",if(xxx." << c << " is not null,xxx." << c << ",'')";
    const wxString from = wxString::Format(" FROM %s xxx ", table);
    const wxString match = SearchMatchClause(escapedText, caseSensitive, wholeWord);
    wxString where = " WHERE ";
    // `columns` must not be empty, since WHERE is written in any case.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        where << " xxx." << columns[i] << match;
        if (i + 1 < columns.size())
            where << " OR ";
    }
    const wxString order = sortKey.empty() ? wxString() : " ORDER BY xxx." + sortKey;
    return select + from + where + order;
}

wxString NextSortKey(const wxString& current, const wxString& key)
{
    // Clicking NAME repeatedly gives NAME, NAME DESC, NAME: the descending key no longer equals
    // the plain one.
    return current == key ? current + " DESC" : key;
}
