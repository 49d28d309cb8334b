// The PDF kind: every page of the report, composed as for a JPEG file but onto PDF pages, in
// one document that stays open while the page loop brings its pages.

#include "engine/krOutputSink.h"

#include "engine/krRunFailureWatch.h"
#include "engine/krRunHost.h"
#include "engine/krRunner.h"
#include "engine/saveErrors.h"
#include "output/pdf/krPdfDocument.h"

#include <memory>

namespace {
const char* const kPageSizeNotPdf =
    "The report's page is %g x %g inches; a PDF page is 1/24 to 200 inches a side.  "
    "Report not saved";

class PdfFileSink : public krOutputSink {
public:
    using krOutputSink::krOutputSink;

    bool Begin() override
    {
        if (!m_runner.AskParameters(m_reportId))
            return false;
        // The run's snapshot of the report, which its pages are composed from.
        double widthIn = 0, heightIn = 0;
        if (!m_runner.PageSizeIn(m_reportId, widthIn, heightIn) || !m_runner.CheckConnection())
            return false;
        // Cairo would write whatever it is given (a MediaBox of inf) into a file no reader
        // opens.
        if (!krPdfDocument::PageSizeFits(widthIn, heightIn)) {
            m_runner.Host().ShowError(m_runner.GetParent(),
                                      wxString::Format(kPageSizeNotPdf, widthIn, heightIn),
                                      saveErrors::kCaption);
            return false;
        }
        m_pdf = std::make_unique<krPdfDocument>(m_path, widthIn, heightIn);
        if (!m_pdf->IsOk()) {
            wxString why;
            m_pdf->Close(&why);
            m_runner.Host().ShowError(m_runner.GetParent(), saveErrors::kCannotOpen,
                                      saveErrors::kCaption, m_path, why);
            return false;
        }
        return true;
    }

    // Parameters asked for the first page stay for the others, as in every page loop.
    bool WritePage(int page) override
    {
        m_runner.ComposePage(m_reportId, m_pdf->BeginPage(), m_pdf->PageRectPx(), page);
        m_pdf->EndPage();
        return true;
    }

    bool Finish() override
    {
        if (m_runner.IsCancelled() || m_failures.Failed() || m_runner.HasFailed()) {
            // A document cut short by a failure must not pass for the report; whatever failed
            // has said so, and the older file stays.
            m_pdf->Abandon();
            return false;
        }
        wxString why;
        if (!m_pdf->Close(&why)) {
            m_runner.Host().ShowError(m_runner.GetParent(), saveErrors::kCannotWrite,
                                      saveErrors::kCaption, m_path, why);
            return false;
        }
        return true;
    }

private:
    krRunFailureWatch m_failures;
    std::unique_ptr<krPdfDocument> m_pdf;  // abandoned unless closed
};
}  // namespace

std::unique_ptr<krOutputSink> MakePdfSink(krRunner& runner, unsigned reportId,
                                          const wxString& path)
{
    return std::make_unique<PdfFileSink>(runner, reportId, path);
}
