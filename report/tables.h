#pragma once
// The one spelling of every table name. The server resolves names without regard to case,
// but the program writes them as the backup list does.

namespace tables {
inline constexpr const char* kReports = "reports";
inline constexpr const char* kReportLayouts = "reportLayouts";
inline constexpr const char* kReportPictures = "reportPictures";
inline constexpr const char* kReportQueries = "reportQueries";
inline constexpr const char* kReportQueryLayouts = "reportQueryLayouts";
inline constexpr const char* kReportParameters = "reportParameters";
inline constexpr const char* kReportTriggers = "reportTriggers";
inline constexpr const char* kStoredReports = "storedReports";
inline constexpr const char* kQuickPicks = "quickpicks";

// The report tables in the order the report-tables backup writes them.
inline constexpr const char* kReportTables[] = {kReportTriggers,     kReports,
                                                kReportLayouts,      kReportParameters,
                                                kReportPictures,     kReportQueries,
                                                kReportQueryLayouts, kStoredReports,
                                                kQuickPicks};
}  // namespace tables
