#pragma once
// Running a stored report (a row of storedReports): its pre-run statements, one run of its
// trigger per row of its parameter query (or one run without values), its post-run
// statements.

#include "db/cellText.h"

#include <wx/arrstr.h>
#include <wx/string.h>

class kcDatabase;
class kcResult;
class wxWindow;

// Runs stored report `id`: pre-run statements, one trigger run per row of its parameter
// query (or one run without values when it has none), post-run statements. The runs' dialogs
// belong to `parent`. False, with the reason logged, when the run failed: its trigger does not
// exist (then nothing runs), its parameter query failed (no trigger ran), or a statement of a
// trigger run failed; false too when an output of a trigger was not made (the host told why).
bool RunStoredReport(wxWindow* parent, kcDatabase* db, unsigned id);

// How messages name stored report `id`: its name in double quotes, or "number <id>" when
// the name cannot be read.
wxString StoredReportLabel(kcDatabase& db, unsigned id);

// Runs each statement of `text` (separated by ";"; a ";" inside a quoted literal or a
// comment belongs to its statement, see SplitStatements). Results and errors are ignored:
// the list is a job's own preparation or clean-up, and the job goes on regardless.
void RunStatements(kcDatabase& db, const wxString& text);

// The parameter values one row of a parameter query hands to a trigger run: the texts of all
// its columns, and the first column read as a number for the parameters the row does not
// cover.
struct krTriggerValues {
    unsigned number = 0;
    wxArrayString values;
};
krTriggerValues TriggerValuesOfRow(const kcResult& row);
