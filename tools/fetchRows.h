#pragma once
// Rows come from the server behind a progress that is updated once per 100 rows and can be
// cancelled. The chooser's tree and the searcher share this loop.

#include <wx/string.h>

#include <cstddef>
#include <functional>

class kcProgress;
class kcResult;

// The row id written in decimal at the start of a column; 0 when the text does not start
// with a digit or the number does not fit an id.
unsigned ParseRowId(const wxString& text);
// The same, read from a column's bytes as the server sent them.
unsigned ParseRowId(const char* bytes, std::size_t length);

// "Fetching 100 to 199 of 250".
wxString FetchMessage(unsigned count, unsigned total);

// Hands the rows of `result` one by one to `onRow` (with their count from 1) until the rows
// end or `stop` is set. Every 100th row updates `progress` with FetchMessage; when the user
// cancels there, `stop` is set and that row is still handed on. `stop` may also be set from
// elsewhere while the progress dialog lets events through. Returns the number of rows handed
// on.
unsigned FetchRows(kcResult& result, unsigned total, kcProgress& progress, bool& stop,
                   const std::function<void(const kcResult& row, unsigned count)>& onRow);
