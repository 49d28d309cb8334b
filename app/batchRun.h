#pragma once
// The console program: batch runs without any window, and --help. It starts the toolkit
// without GTK (there may be no display at all), so nothing here or below may open a window.

#include <wx/string.h>

struct BatchOptions;

// The command line, read before any toolkit starts. False for a usage error, which has been
// told on stderr; its exit status is kBatchUsage.
bool ReadCommandLine(int argc, char** argv, BatchOptions* options);

// The console program once its command line is read (--help or a batch run); the exit status.
// `program` is the path the program was started by.
int RunConsole(const BatchOptions& options, char* program);

// A batch run once the toolkit is up: profile, connection, then the report or stored report.
int RunBatch(const BatchOptions& options);
