// The PDF document route of Save: every page of the report, composed as for a JPEG file but
// onto PDF pages, in one file.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunHost.h"
#include "output/pdf/krPdfDocument.h"
#include "engine/krRunFailureWatch.h"
#include "engine/saveErrors.h"

namespace {
const char* const kPageSizeNotPdf =
    "The report's page is %g x %g inches; a PDF page is 1/24 to 200 inches a side.  "
    "Report not saved";
}  // namespace

bool krRunner::SavePdf(unsigned reportId, const wxString& path, int page)
{
    m_morePages = false;
    krRunFailureWatch failures;
    if (!AskParameters(reportId))
        return false;
    // The run's snapshot of the report, which its pages are composed from.
    const RunReport* report = ReadRunReport(reportId);
    if (!report || !CheckConnection())
        return false;
    const double widthIn = report->widthIn, heightIn = report->heightIn;
    // Cairo would write whatever it is given (a MediaBox of inf) into a file no reader opens.
    if (!krPdfDocument::PageSizeFits(widthIn, heightIn)) {
        Host().ShowError(m_parent, wxString::Format(kPageSizeNotPdf, widthIn, heightIn),
                          saveErrors::kCaption);
        return false;
    }
    krPdfDocument pdf(path, widthIn, heightIn);
    if (!pdf.IsOk()) {
        wxString why;
        pdf.Close(&why);
        Host().ShowError(m_parent, saveErrors::kCannotOpen, saveErrors::kCaption, path, why);
        return false;
    }
    // The page loop of the caller, run here: the pages of one document are one output.
    // Parameters asked for the first page stay for the others, as in every page loop.
    ForEachPage(
        [&](int pageNumber) {
            ComposePage(reportId, pdf.BeginPage(), pdf.PageRectPx(), pageNumber);
            pdf.EndPage();
            return true;
        },
        PageFailure::kGoOn, page);
    m_morePages = false;
    if (m_cancelled || failures.Failed() || HasFailed()) {
        // A document cut short by a failure must not pass for the report; whatever failed
        // has said so, and the older file stays.
        pdf.Abandon();
        return false;
    }
    wxString why;
    if (!pdf.Close(&why)) {
        Host().ShowError(m_parent, saveErrors::kCannotWrite, saveErrors::kCaption, path, why);
        return false;
    }
    return true;
}
