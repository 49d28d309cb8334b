// The text kind: the records of the report's queries, joined by the separators stored in
// their layouts (WriteText), in one file.

#include "engine/krOutputSink.h"

#include "engine/krRunFailureWatch.h"
#include "engine/krRunHost.h"
#include "engine/krRunner.h"
#include "engine/saveErrors.h"
#include "output/krOutputFile.h"

namespace {
class TextFileSink : public krOutputSink {
public:
    using krOutputSink::krOutputSink;

    bool Begin() override
    {
        if (!m_runner.AskParameters(m_reportId))
            return false;
        m_file = std::make_unique<krOutputFile>(m_path);
        if (!m_file->IsOk()) {
            m_runner.Host().ShowError(m_runner.GetParent(), saveErrors::kCannotOpen,
                                      saveErrors::kCaption, m_path, m_file->Error());
            return false;
        }
        return true;
    }

    bool WritePage(int) override
    {
        m_complete = m_runner.WriteText(m_reportId, &m_file->Stream());
        return true;
    }

    bool Finish() override
    {
        // The data of a failed run is incomplete and must not pass for the report.
        return saveErrors::Finish(m_runner.Host(), *m_file,
                                  m_complete && !m_runner.IsCancelled() && !m_failures.Failed() &&
                                      !m_runner.HasFailed(),
                                  m_runner.GetParent());
    }

private:
    krRunFailureWatch m_failures;
    std::unique_ptr<krOutputFile> m_file;
    bool m_complete = false;
};
}  // namespace

std::unique_ptr<krOutputSink> MakeTextSink(krRunner& runner, unsigned reportId,
                                           const wxString& path)
{
    return std::make_unique<TextFileSink>(runner, reportId, path);
}
