// The JPEG kind: a picture of one composed page per file, page p > 1 beside the path.

#include "engine/krOutputSink.h"

#include "db/kcDatabase.h"
#include "engine/krRunFailureWatch.h"
#include "engine/krRunHost.h"
#include "engine/krRunner.h"
#include "engine/layoutMath.h"
#include "engine/saveErrors.h"
#include "engine/viewerZoom.h"
#include "output/krOutputFile.h"
#include "report/tables.h"

#include <wx/image.h>
#include <wx/log.h>

namespace {
class JpegFileSink : public krOutputSink {
public:
    using krOutputSink::krOutputSink;

    bool Begin() override { return m_runner.AskParameters(m_reportId); }

    // The page's whole file: each page of a picture report is a file of its own, complete or
    // not written.
    bool WritePage(int page) override
    {
        krRunHost& host = m_runner.Host();
        wxWindow* const parent = m_runner.GetParent();
        kcDatabase& db = *m_runner.GetDatabase();
        // The page is composed before its file is made: a page loop learns from it whether
        // another page follows, also when this one cannot be written.
        const int w = layout::ToPx(db.GetDouble(tables::kReportLayouts, "width", m_reportId) *
                                   m_runner.GetScreenPPI());
        const int h = layout::ToPx(db.GetDouble(tables::kReportLayouts, "height", m_reportId) *
                                   m_runner.GetScreenPPI());
        wxImage picture;
        if (!m_runner.CheckConnection())
            return false;
        if (w > 0 && h > 0 && viewer::PageFitsBitmap(w, h))
            picture = m_runner.ComposePicture(m_reportId, w, h, page);
        const wxString pagePath = PageFilePath(m_path, page);
        if (!picture.IsOk()) {
            host.ShowError(parent, saveErrors::kCannotWrite, saveErrors::kCaption, pagePath,
                           wxString::Format("the page of %d x %d pixels cannot be made", w, h));
            return false;
        }
        // Whatever failed has said so; the older file stays.
        if (m_runner.IsCancelled() || m_failures.Failed() || m_runner.HasFailed())
            return false;
        krOutputFile file(pagePath);
        if (!file.IsOk()) {
            host.ShowError(parent, saveErrors::kCannotOpen, saveErrors::kCaption, pagePath,
                           file.Error());
            return false;
        }
        bool encoded = false;
        {
            wxLogNull quiet;
            encoded = picture.SaveFile(file.Stream(), wxBITMAP_TYPE_JPEG);
        }
        if (encoded || !file.IsOk())
            return saveErrors::Finish(host, file, true, parent);
        file.Discard();
        host.ShowError(parent, saveErrors::kCannotWrite, saveErrors::kCaption, pagePath,
                       "the picture could not be encoded");
        return false;
    }

    // The page's file was put in place with it.
    bool Finish() override { return true; }

private:
    krRunFailureWatch m_failures;
};
}  // namespace

std::unique_ptr<krOutputSink> MakeJpegSink(krRunner& runner, unsigned reportId,
                                           const wxString& path)
{
    return std::make_unique<JpegFileSink>(runner, reportId, path);
}
