// The PDF kind: every page of the report, composed as for a JPEG file but onto PDF pages, in
// one file.

#include "engine/krOutputSink.h"

#include "db/kcDatabase.h"
#include "engine/krRunFailureWatch.h"
#include "engine/krRunHost.h"
#include "engine/krRunner.h"
#include "engine/saveErrors.h"
#include "output/pdf/krPdfDocument.h"
#include "report/tables.h"

namespace {
const char* const kPageSizeNotPdf =
    "The report's page is %g x %g inches; a PDF page is 1/24 to 200 inches a side.  "
    "Report not saved";

class PdfFileSink : public krOutputSink {
public:
    bool HoldsEveryPage() const override { return true; }

    // Page `page` and every page after it into the one document, so the caller's page loop
    // ends with this call.
    bool Write(krRunner& runner, unsigned reportId, const wxString& path,
               int page) const override
    {
        krRunFailureWatch failures;
        if (!runner.AskParameters(reportId))
            return false;
        krRunHost& host = runner.Host();
        wxWindow* const parent = runner.GetParent();
        kcDatabase& db = *runner.GetDatabase();
        const double widthIn = db.GetDouble(tables::kReportLayouts, "width", reportId);
        const double heightIn = db.GetDouble(tables::kReportLayouts, "height", reportId);
        if (!runner.CheckConnection())
            return false;
        // Cairo would write whatever it is given (a MediaBox of inf) into a file no reader
        // opens.
        if (!krPdfDocument::PageSizeFits(widthIn, heightIn)) {
            host.ShowError(parent, wxString::Format(kPageSizeNotPdf, widthIn, heightIn),
                           saveErrors::kCaption);
            return false;
        }
        krPdfDocument pdf(path, widthIn, heightIn);
        if (!pdf.IsOk()) {
            wxString why;
            pdf.Close(&why);
            host.ShowError(parent, saveErrors::kCannotOpen, saveErrors::kCaption, path, why);
            return false;
        }
        // The pages of one document are one output of the caller's loop, which has no more
        // pages once this loop ends. Parameters asked for the first page stay for the
        // others, as in every page loop.
        runner.ForEachPage(
            [&](int pageNumber) {
                runner.ComposePage(reportId, pdf.BeginPage(), pdf.PageRectPx(), pageNumber);
                pdf.EndPage();
                return true;
            },
            krRunner::PageFailure::kGoOn, page);
        if (runner.IsCancelled() || failures.Failed() || runner.HasFailed()) {
            // A document cut short by a failure must not pass for the report; whatever failed
            // has said so, and the older file stays.
            pdf.Abandon();
            return false;
        }
        wxString why;
        if (!pdf.Close(&why)) {
            host.ShowError(parent, saveErrors::kCannotWrite, saveErrors::kCaption, path, why);
            return false;
        }
        return true;
    }
};
}  // namespace

const krOutputSink& PdfSink()
{
    static const PdfFileSink sink;
    return sink;
}
