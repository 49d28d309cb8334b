// The printer output: one print job per report page, through the toolkit's printing.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "engine/KAVOReport.h"
#include "engine/headless.h"

#include <cups/cups.h>
#include <wx/cmndata.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/print.h>

namespace {
const char* const kPrintingCaption = "Printing";
const char* const kPrintingProblem =
    "There was a problem printing.\nPerhaps your current printer is not set correctly?";
const char* const kPrintingCancelled = "You canceled printing";
}  // namespace

namespace printing {
// The toolkit's printing waits forever for the list of printers when no print server
// answers; ask the print server first, which fails at once.
bool PrintServerHasPrinters()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cupsFreeDests(n, dests);
    return n > 0;
}
}  // namespace printing

bool krRunner::Print(unsigned reportId, const wxPrintData& printData, int page)
{
    m_morePages = false;
    if (IsHeadless()) {
        // The toolkit prints through GTK, which needs a display.
        wxLogError("Report \"%s\" was not printed: a batch run cannot print",
                   m_db->GetString(tables::kReports, "name", reportId));
        return false;
    }
    if (!AskParameters(reportId))
        return false;
    wxString title = m_db->GetString(tables::kReports, "name", reportId);
    if (page >= 2)
        title = wxString::Format("%s %d", title, page);

    if (!printing::PrintServerHasPrinters()) {
        wxMessageBox(kPrintingProblem, kPrintingCaption, wxOK);
        return true;
    }

    wxPageSetupDialogData setup(printData);
    setup.SetMarginTopLeft(wxPoint(0, 0));
    setup.SetMarginBottomRight(wxPoint(0, 0));
    wxPrintDialogData dialogData(setup.GetPrintData());
    wxPrinter printer(&dialogData);
    KAVOReport printout(title, reportId, this, page);
    if (!printer.Print(m_parent, &printout, false)) {
        if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
            wxMessageBox(kPrintingProblem, kPrintingCaption, wxOK);
        else
            wxMessageBox(kPrintingCancelled, kPrintingCaption, wxOK);
    }
    return true;
}
