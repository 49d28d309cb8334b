#pragma once
// How a report is written as one kind of file. Each kind has its sink in a file of its own
// and one row in the table of kinds (outputSinks.cpp); Save, and through it every route that
// writes a file (send, mail, trigger, batch), dispatches there and nowhere else.

#include "output/krOutputKind.h"

#include <wx/string.h>

class krRunner;

class krOutputSink {
public:
    virtual ~krOutputSink() = default;

    // Whether one file holds the whole report; otherwise each page is a file of its own,
    // page p > 1 beside the path (PageFilePath), and a route delivers each page's file.
    virtual bool HoldsEveryPage() const = 0;
    // Writes the report to `path`: page `page` of a kind whose pages are files of their own,
    // the whole report otherwise (the run then has no more pages). False when cancelled,
    // when the run failed or when the file cannot be written (the host has been told why);
    // the older file of that name is then as it was.
    virtual bool Write(krRunner& runner, unsigned reportId, const wxString& path,
                       int page) const = 0;
};

// The sink of a kind (the table's row for it).
const krOutputSink& OutputSinkOf(krOutputKind kind);
