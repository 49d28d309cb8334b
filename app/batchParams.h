#pragma once
// Parameter values given on the batch command line. A dialog only lets a user pick a date,
// type a whole number or choose a row; a value from the command line is held to the same
// forms (it ends up inside SQL) and written the way the dialog writes it.

#include <wx/string.h>

// The value as the parameter's dialog would have set it, or false with a reason. `type` is
// the parameter's paramType: 0 date, 1 money, 2 number, 3 quick pick; any other type (and
// none) has no dialog and takes no value.
bool BatchParameterValue(long type, const wxString& given, wxString* value, wxString* why);
