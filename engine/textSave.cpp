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
    bool HoldsEveryPage() const override { return true; }

    bool Write(krRunner& runner, unsigned reportId, const wxString& path, int) const override
    {
        krRunFailureWatch failures;
        if (!runner.AskParameters(reportId))
            return false;
        krOutputFile file(path);
        if (!file.IsOk()) {
            runner.Host().ShowError(runner.GetParent(), saveErrors::kCannotOpen,
                                    saveErrors::kCaption, path, file.Error());
            return false;
        }
        const bool complete = runner.WriteText(reportId, &file.Stream());
        // The data of a failed run is incomplete and must not pass for the report.
        return saveErrors::Finish(runner.Host(), file,
                                  complete && !runner.IsCancelled() && !failures.Failed() &&
                                      !runner.HasFailed(),
                                  runner.GetParent());
    }
};
}  // namespace

const krOutputSink& TextSink()
{
    static const TextFileSink sink;
    return sink;
}
