#pragma once
// Parameter values given on the batch command line. A dialog only lets a user pick a date,
// type a whole number or choose a row; a value from the command line is held to the same
// forms (it ends up inside SQL) and written the way the dialog writes it.

#include "db/storedCodes.h"

#include <wx/string.h>

// The value as the parameter's dialog would have set it, or false with a reason. A parameter
// of an unknown type (or none) has no dialog and takes no value.
bool BatchParameterValue(storedCodes::ParameterType type, const wxString& given, wxString* value,
                         wxString* why);
