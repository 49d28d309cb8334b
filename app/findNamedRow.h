#pragma once
// A report or stored report named on the batch command line, by its id or its exact name.

#include <wx/string.h>

class kcDatabase;

// A row of `table` named on the command line: the id when `text` is the decimal id of a
// row, otherwise the one row whose name is exactly `text` (letter case counts). 0 with a
// one-line reason when there is no such row or the name is not unique.
unsigned FindNamedRow(kcDatabase& db, const char* table, const wxString& text,
                      const wxString& what, wxString* error);
