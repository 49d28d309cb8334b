#pragma once
// Creating the report tables from the schema compiled into the program.

#include <wx/string.h>

#include <vector>

class kcDatabase;

// The statements of the schema file, in order.
std::vector<wxString> ReportTableStatements();
// True when every report table exists in the connected database.
bool ReportTablesExist(kcDatabase& db);
// Runs every statement; false with the server's message on the first failure.
bool CreateReportTables(kcDatabase& db, wxString* error);
// Adds the columns later versions added to report tables made before them; false with the
// server's message when it cannot (an account without ALTER rights).
bool UpgradeReportTables(kcDatabase& db, wxString* error);
// Creates the report tables and files the quick pick that lists every report under
// "Reports", so that the report chooser has something to offer. False with the server's
// message on the first failure.
bool InstallReportTables(kcDatabase& db, wxString* error);
// Splits SQL text at ";" that ends a statement, reading quotes and comments as the server
// does; statements keep their comments, pieces of only blanks and comments are left out.
std::vector<wxString> SplitStatements(const wxString& sql);
