#pragma once
// What the toolkit's printing lacks on this platform: a check that a print server answers
// (GTK waits forever for the printer list when none does), and print jobs named after the
// printout (GTK would call every job "<program> job #n").

#include <wx/string.h>

class wxPrintData;

namespace printing {

// True when the print server answers and knows at least one printer.
bool PrintServerHasPrinters();

// A copy of `data` whose print jobs take the name given to NameNextJob. The copy has its own
// platform settings, made after the job naming was set up.
wxPrintData NamingCopy(const wxPrintData& data);

// The name of the jobs started from now on (empty: the toolkit's default).
void NameNextJob(const wxString& name);

}  // namespace printing
