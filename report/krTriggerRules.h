#pragma once
// What a trigger's columns mean for a run: the value each report parameter gets, and the
// print data of a printer trigger.

#include <wx/arrstr.h>
#include <wx/string.h>

class kcDatabase;
class wxPrintData;

namespace triggerRules {

// The value of the k-th named parameter (from 0) of a trigger run: the k-th entry of
// `values` when there is one, otherwise `number` when it is greater than 0; false when the
// parameter is left to be asked for.
bool ParameterValue(size_t k, unsigned number, const wxArrayString* values, wxString& value);

// `base` with the trigger's print settings applied; a column without a value leaves the
// base's setting.
wxPrintData TriggerPrintData(kcDatabase& db, unsigned triggerId, const wxPrintData& base);
// Stores what a print dialog chose into the trigger's columns.
void StorePrintData(kcDatabase& db, unsigned triggerId, const wxPrintData& data);

// True when the printing system knows a printer of that name; the empty name is the
// default printer and always counts.
bool PrinterIsInstalled(const wxString& name);
// The toolkit's own test, plus the printer's existence: on this platform the toolkit
// accepts any printer name and would print to the default queue instead.
bool PrintDataUsable(const wxPrintData& data);

}  // namespace triggerRules
