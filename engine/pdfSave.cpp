// The PDF document route of Save: every page of the report, composed as for a JPEG file but
// onto PDF pages, in one file.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "engine/headless.h"
#include "engine/pdfOutput.h"

#include <cmath>

namespace {
const char* const kSaveErrorCaption = "Error Saving Report";
const char* const kCannotOpen = "Could not open file.  Report not saved";
const char* const kNoPageSize = "The report's page has no size.  Report not saved";
}  // namespace

bool krRunner::SavePdf(unsigned reportId, const wxString& path, int page)
{
    m_morePages = false;
    if (!AskParameters(reportId))
        return false;
    const double widthIn = m_db->GetDouble(tables::kReportLayouts, "width", reportId);
    const double heightIn = m_db->GetDouble(tables::kReportLayouts, "height", reportId);
    if (!CheckConnection())
        return false;
    if (!(widthIn > 0) || !(heightIn > 0) || !std::isfinite(widthIn) || !std::isfinite(heightIn)) {
        ShowErrorBox(kNoPageSize, kSaveErrorCaption, m_parent);
        return false;
    }
    krPdfDocument pdf(path, widthIn, heightIn);
    if (!pdf.IsOk()) {
        ShowErrorBox(kCannotOpen, kSaveErrorCaption, m_parent);
        return false;
    }
    // The page loop of the caller, run here: the pages of one document are one output.
    // Parameters asked for the first page stay for the others, as in every page loop.
    for (;;) {
        m_morePages = false;
        ComposePage(reportId, pdf.BeginPage(), pdf.PageRectPx(), page);
        pdf.EndPage();
        if (!HasMorePages())
            break;
        ++page;
    }
    m_morePages = false;
    // A document cut short by a failure must not pass for the report; the failure has been
    // reported where it happened.
    if (HasFailed())
        return false;
    wxString why;
    if (!pdf.Close(&why)) {
        ShowErrorBox(wxString::Format("%s (%s)", kCannotOpen, why), kSaveErrorCaption, m_parent);
        return false;
    }
    return true;
}
