// The printer output: one print job per report page, through the toolkit's printing.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "engine/KAVOReport.h"
#include "engine/printJobs.h"
#include "engine/headless.h"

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

    wxPageSetupDialogData setup(printing::NamingCopy(printData));
    setup.SetMarginTopLeft(wxPoint(0, 0));
    setup.SetMarginBottomRight(wxPoint(0, 0));
    wxPrintDialogData dialogData(setup.GetPrintData());
    wxPrinter printer(&dialogData);
    KAVOReport printout(title, reportId, this, page);
    printing::NameNextJob(title);
    const bool printed = printer.Print(m_parent, &printout, false);
    printing::NameNextJob(wxString());
    if (!printed) {
        if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
            wxMessageBox(kPrintingProblem, kPrintingCaption, wxOK);
        else
            wxMessageBox(kPrintingCancelled, kPrintingCaption, wxOK);
    }
    return true;
}
