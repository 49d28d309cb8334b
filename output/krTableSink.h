#pragma once
// Where the records of a report's text queries go when the report is saved as a table (a
// spreadsheet workbook or CSV) instead of text. The text output's walk over the queries (in
// runOrder, sub-reports expanded in place, picture queries skipped) hands each text query's
// rows to the sink.

#include <wx/string.h>

#include <string>

class kcResult;

class krTableSink {
public:
    virtual ~krTableSink() = default;

    // Writes the records of one text query. `valueSeparator` is the layout's, unescaped.
    // Stops early when `cancelled` becomes true. False once the output cannot be written
    // (Error says why); later calls then write nothing.
    virtual bool WriteQuery(unsigned queryId, const wxString& queryName,
                            const std::string& valueSeparator, kcResult& rows,
                            const bool& cancelled) = 0;
    // Completes the output; false (Error says why) when it could not be written.
    virtual bool Finish() = 0;

    bool Failed() const { return !m_error.empty(); }
    const wxString& Error() const { return m_error; }

protected:
    // Keeps the first reason only: it is the one that explains the others.
    void Fail(const wxString& why)
    {
        if (m_error.empty())
            m_error = why.empty() ? wxString("unknown error") : why;
    }

private:
    wxString m_error;
};
