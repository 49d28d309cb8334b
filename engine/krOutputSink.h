#pragma once
// How a report is written as one kind of file. Each kind has its sink in a file of its own
// and one row in the table of kinds (outputSinks.cpp); Save, and through it every route that
// writes a file (send, mail, trigger, batch), dispatches there and nowhere else.
//
// A sink writes the pages the runner's one page loop brings: Save opens one for the page
// that begins a file, hands it each page, and finishes it after the file's last page. A
// picture's file holds one page; a PDF document stays open while pages follow; text and
// tables are written whole on the first page, which composes nothing, so none follows.

#include "output/krOutputKind.h"

#include <wx/string.h>

#include <memory>

class krRunner;

class krOutputSink {
public:
    krOutputSink(krRunner& runner, unsigned reportId, const wxString& path)
        : m_runner(runner), m_reportId(reportId), m_path(path)
    {
    }
    // A sink given up before Finish leaves the older file of its name as it was.
    virtual ~krOutputSink() = default;
    krOutputSink(const krOutputSink&) = delete;
    krOutputSink& operator=(const krOutputSink&) = delete;

    // Asks the run's parameters and makes the file; false (the host has been told why, or
    // the person cancelled) when there is nothing to write into.
    virtual bool Begin() = 0;
    // Writes page `page`; the run's HasMorePages() then says whether another follows into
    // this file. False when the page cannot be had (told): the file is given up.
    virtual bool WritePage(int page) = 0;
    // After the file's last page: puts it in place. False when the run failed (whatever
    // failed has said so) or the file cannot be completed (told).
    virtual bool Finish() = 0;

    bool Writes(unsigned reportId, const wxString& path) const
    {
        return reportId == m_reportId && path == m_path;
    }

protected:
    krRunner& m_runner;
    const unsigned m_reportId;
    const wxString m_path;
};

// What the table of kinds holds for each kind.
struct krOutputKindRow {
    krOutputKind kind;
    // Whether one file holds the whole report; otherwise each page is a file of its own, page
    // p > 1 beside the path (PageFilePath), and a route delivers each page's file.
    bool holdsEveryPage;
    std::unique_ptr<krOutputSink> (*make)(krRunner& runner, unsigned reportId,
                                          const wxString& path);
};
const krOutputKindRow& OutputKindRowOf(krOutputKind kind);
