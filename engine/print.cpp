// The printer output: one print job per report page, run by the host.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/KAVOReport.h"
#include "engine/krRunHost.h"

#include <wx/cmndata.h>

// Turns one report page into a print job for the host, asking for parameters only once a printer
// is offered.
bool krRunner::Print(unsigned reportId, const wxPrintData& printData, int page)
{
    // Cleared first, so an early return leaves no earlier page's value.
    m_morePages = false;
    if (!Host().OffersPrinter(*m_db, reportId))
        return false;
    if (!AskParameters(reportId))
        return false;
    wxString title = m_db->GetString(tables::kReports, "name", reportId);
    // Page 3 of "Sales" is titled "Sales 3".
    if (page >= 2)
        title = wxString::Format("%s %d", title, page);
    KAVOReport printout(title, reportId, this, page);
    Host().PrintPage(m_parent, printout, printData);
    return true;
}
