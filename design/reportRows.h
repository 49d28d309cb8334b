#pragma once
// Removing a report: its rows in every report definition table go together or not at all.

#include <wx/string.h>

class kcDatabase;

// Deletes the report `reportId` with its layout, background picture, queries and their
// layouts, parameters and triggers, in one transaction. False (with the server's message in
// `error`) when anything failed; then nothing is deleted.
bool DeleteReportRows(kcDatabase& db, unsigned reportId, wxString* error);
