#pragma once
// Progress of long database work, as the lower layers report it. They never make the window
// that shows it: the application installs a maker of windowed progress, a run without a
// display keeps the silent one, and a test installs one that records what it was shown.

#include <wx/string.h>

#include <memory>

class wxWindow;

class kcProgress {
public:
    virtual ~kcProgress() = default;
    // Shows `value` and `message` at once. False once the user asked to stop.
    virtual bool Update(int value, const wxString& message) = 0;
    // The same for the many small steps of a fetch: every step is asked for a Cancel, but
    // the window may be brought up to date only now and then.
    virtual bool Step(int value, const wxString& message) { return Update(value, message); }
    // False when nobody sees it (and so nobody can press its Cancel).
    virtual bool IsShown() const = 0;
};

// What a progress looks like: the toolkit's progress dialog styles (wxPD_*) in `style`.
// `stacked`: a nested run's progress, shown over the progress that is open at the moment.
struct kcProgressLook {
    wxString title;
    wxString message;
    int maximum = 1;
    wxWindow* parent = nullptr;
    int style = 0;
    bool stacked = false;
};

class kcProgressMaker {
public:
    virtual ~kcProgressMaker() = default;
    virtual std::unique_ptr<kcProgress> Make(const kcProgressLook& look) = 0;

    // The installed maker, or null.
    static kcProgressMaker* Get();
    // Null uninstalls; the caller keeps ownership. The previous one is returned.
    static kcProgressMaker* Install(kcProgressMaker* maker);
};

// A progress made by the installed maker; one that shows nothing and always goes on when
// none is installed.
std::unique_ptr<kcProgress> MakeProgress(const kcProgressLook& look);

// A progress that shows nothing and never stops.
class kcSilentProgress : public kcProgress {
public:
    bool Update(int, const wxString&) override { return true; }
    bool IsShown() const override { return false; }
};
