#pragma once
// One run of a report: the parameter values given so far, the more-pages and cancelled
// flags, and the resolution pages are composed at.

#include <wx/string.h>

class kcDatabase;
class wxWindow;
class wxPrintData;

class krRunner {
public:
    krRunner(wxWindow* parent, kcDatabase* db, unsigned reportId);
    ~krRunner();

    bool View(unsigned reportId, int page);
    bool Print(unsigned reportId, const wxPrintData& printData, int page);
    bool HasMorePages() const { return m_morePages; }
    bool IsCancelled() const { return m_cancelled; }

private:
    wxWindow* m_parent;
    kcDatabase* m_db;
    unsigned m_reportId;
    bool m_morePages = false;
    bool m_cancelled = false;
};
