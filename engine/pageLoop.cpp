// The page loop that every output shares.

#include "engine/krRunner.h"

// Under kStop a failed page ends the loop at once; otherwise later pages are still output, and one
// failure is enough to make the result false.
bool krRunner::ForEachPage(const std::function<bool(int page)>& output, PageFailure onFailure,
                           int firstPage)
{
    bool allOutput = true;
    for (int page = firstPage;; ++page) {
        m_morePages = false;
        if (!output(page)) {
            allOutput = false;
            if (onFailure == PageFailure::kStop)
                return false;
        }
        if (!HasMorePages())
            return allOutput;
    }
}
