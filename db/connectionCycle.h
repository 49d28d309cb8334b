#pragma once
// Helpers of the connection cycle (KAVOFrame::EnsureUser, defined in connectionCycle.cpp).

#include <wx/string.h>

class kcDatabase;

// Creates the report tables in the connected database and files the quick pick that lists
// every report under "Reports", so that the report chooser has something to offer. False with
// the server's message on the first failure.
bool InstallReportTables(kcDatabase& db, wxString* error);
