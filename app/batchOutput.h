#pragma once
// The two batch actions, on an open connection. False when the run failed; what went wrong
// is in the log (which a batch run writes to stderr).

struct BatchOptions;
class kcDatabase;
class krBatchHost;

// --save REPORT --output PATH: every page of the report through the Save route, its
// parameters answered by `host` (the run's installed host) from the --param values.
bool SaveReportInBatch(kcDatabase& db, const BatchOptions& options, const krBatchHost& host);
// --run-stored NAME: the stored report's pre-run statements, triggers and post-run statements.
bool RunStoredReportInBatch(kcDatabase& db, const BatchOptions& options);
