#pragma once
// Where a report is sent: the parts of an FTP connect string
// "user:password@host/path/to/file", the port a server name may carry ("host:2121"), and
// the file names of the pages of a multi-page picture report.

#include <wx/string.h>

struct krFtpDestination {
    wxString user;
    wxString password;
    wxString host;  // as typed, with its port if it has one: split with SplitServerPort
    wxString remotePath;
    bool textOnly = false;
};

// The user is the text before the first "@" up to its first ":", the password the text after
// the last ":" before the first "@", the host the text after the last "@" up to the first
// "/", the remote path everything after the first "/". Text output is chosen when the file
// name ends in ".txt" (OutputKindOf). User and password can therefore hold none of ":",
// "@" and "/".
krFtpDestination SplitConnectString(const wxString& connect);

// What a path asks to be written as, by the extension of its file name in any letter case:
// "txt" is text, "pdf" one PDF document of every page, "xlsx" a spreadsheet workbook and
// "csv" comma-separated values of the text queries' records, anything else (or none) a JPEG
// picture per page. Every route (save, trigger, send, batch) asks this one rule.
enum class krOutputKind { kText, kPdf, kJpeg, kXlsx, kCsv };
krOutputKind OutputKindOf(const wxString& path);
bool IsTextOutputPath(const wxString& path);
bool IsPdfOutputPath(const wxString& path);
// The extension a file of that kind is given (".pdf"), empty for kJpeg.
wxString ExtensionOf(krOutputKind kind);

// "host:2121" gives host and 2121; a host without a port (or with one that is not a number
// from 1 to 65535) is left whole, with port 21.
void SplitServerPort(const wxString& server, wxString& host, unsigned short& port);

// Page 1 keeps `path`; page p > 1 goes beside it with "-p" before the extension:
// report.jpg, report-2.jpg, report-3.jpg. Works for local paths and remote FTP paths.
wxString PageFilePath(const wxString& path, int page);
