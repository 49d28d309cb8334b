#pragma once
// The statement of the searcher: every listed column tested with LIKE against the typed
// text, joined by OR, in the searcher's sort order.

#include <wx/string.h>

#include <vector>

// The typed text as the body of a LIKE pattern: a backslash stands for itself, percent and
// underscore stay wildcards. The result still has to go through Escape.
wxString LikeText(const wxString& text);

// `columns` starts with "ID"; result column k + 1 holds columns[k] (empty for NULL).
// `table`, `columns` and `sortKey` are the program's own names and go in verbatim.
wxString SearchStatement(const wxString& table, const std::vector<wxString>& columns,
                         const wxString& escapedText, bool caseSensitive, bool wholeWord,
                         const wxString& sortKey);

// The sort key after a click on the header whose key is `key`: the same key again turns the
// order round.
wxString NextSortKey(const wxString& current, const wxString& key);
