#pragma once
// The output kind of a path: every route (save, trigger, send, mail, batch) asks this one rule,
// and the file names of the pages of a multi-page picture report.

#include <wx/string.h>

// What a path asks to be written as, by the extension of its file name in any letter case:
// "txt" is text, "pdf" one PDF document of every page, "xlsx" a spreadsheet workbook and
// "csv" comma-separated values of the text queries' records, anything else (or none) a JPEG
// picture per page. Every route (save, trigger, send, batch) asks this one rule.
enum class krOutputKind { kText, kPdf, kJpeg, kXlsx, kCsv };
krOutputKind OutputKindOf(const wxString& path);
// The kind a route writes: text when it is asked for text only (a trigger's "Text Only"),
// otherwise the path's kind.
krOutputKind OutputKindOf(const wxString& path, bool textOnly);
bool IsTextOutputPath(const wxString& path);
bool IsPdfOutputPath(const wxString& path);
// The extension a file of that kind is given (".pdf"), empty for kJpeg.
wxString ExtensionOf(krOutputKind kind);

// Page 1 keeps `path`; page p > 1 goes beside it with "-p" before the extension:
// report.jpg, report-2.jpg, report-3.jpg. Works for local paths and remote FTP paths.
wxString PageFilePath(const wxString& path, int page);
