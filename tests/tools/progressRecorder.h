#pragma once
// Records the progress dialogs of the tools' fetches in window tests.

#include "tests/support/progress.h"

#include <wx/string.h>

#include <functional>
#include <vector>

namespace tools_test {

// Records the progress dialogs and their updates; may act as the user on an update.
class ProgressRecorder : public testing_support::ProgressWatch {
public:
    struct Shown {
        wxString title, message;
        int maximum;
    };
    std::vector<Shown> shown;
    std::vector<wxString> updates;
    // Called on every update; returning true cancels as the user would.
    std::function<bool(int value, const wxString& message)> onUpdate;

    void OnShown(const wxString& title, const wxString& message, int maximum) override
    {
        shown.push_back({title, message, maximum});
    }
    bool OnUpdate(int value, const wxString& message) override
    {
        updates.push_back(message);
        return onUpdate ? onUpdate(value, message) : false;
    }
    unsigned CountShown(const wxString& message) const
    {
        unsigned n = 0;
        for (const Shown& s : shown)
            n += s.message == message;
        return n;
    }
    void Clear()
    {
        shown.clear();
        updates.clear();
    }
};

}  // namespace tools_test
