#pragma once
// The console program: batch runs without any window, and --help. It starts the toolkit
// without GTK (there may be no display at all), so nothing here or below may open a window.

#include <wx/string.h>

struct BatchOptions;
class kcDatabase;

// The command line, read before any toolkit starts. False for a usage error, which has been
// told on stderr; its exit status is kBatchUsage.
bool ReadCommandLine(int argc, char** argv, BatchOptions* options);

// The console program once its command line is read (--help or a batch run); the exit status.
// `program` is the path the program was started by.
int RunConsole(const BatchOptions& options, char* program);

// A batch run once the toolkit is up: profile, connection, then the report or stored report.
int RunBatch(const BatchOptions& options);

// A row of `table` named on the command line: the id when `text` is the decimal id of a
// row, otherwise the one row whose name is exactly `text` (letter case counts). 0 with a
// one-line reason when there is no such row or the name is not unique.
unsigned FindNamedRow(kcDatabase& db, const char* table, const wxString& text,
                      const wxString& what, wxString* error);
