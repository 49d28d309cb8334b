#pragma once
// The windowed progress: the toolkit's progress dialog behind kcProgress, for the tools'
// fetches and for report runs alike. Stacked progress (nested runs: a sub-report inside a
// report, a report inside a send) is a child of the stacked dialog open at the moment and
// puts it back when it closes.

#include "db/kcProgress.h"

#include <iosfwd>
#include <memory>

class wxProgressDialog;
class wxStopWatch;

class kcProgressDialog : public kcProgress {
public:
    explicit kcProgressDialog(const kcProgressLook& look);
    ~kcProgressDialog() override;
    kcProgressDialog(const kcProgressDialog&) = delete;
    kcProgressDialog& operator=(const kcProgressDialog&) = delete;

    bool Update(int value, const wxString& message) override;
    // Every step is checked, but the dialog is repainted (and asked for Cancel) at most
    // every kRepaintMs. A repaint costs about half a millisecond, which for 100,000 rows
    // would be a third of the whole fetch.
    bool Step(int value, const wxString& message) override;
    bool IsShown() const override { return true; }
    static constexpr long kRepaintMs = 30;

    wxProgressDialog& Dialog() { return *m_dialog; }
    // How often the dialog was repainted: a press of Cancel waits for the next one.
    unsigned RepaintCount() const { return m_repaints; }

    // The stacked progress dialog open at the moment, or nullptr.
    static wxProgressDialog* Current();

    void Dump(std::ostream& out) const;

private:
    bool Show(int value, const wxString& message, bool repaint);

    std::unique_ptr<wxProgressDialog> m_dialog;
    std::unique_ptr<wxStopWatch> m_sinceRepaint;
    wxProgressDialog* m_previous = nullptr;
    bool m_stacked = false;
    bool m_cancelled = false;
    unsigned m_repaints = 0;
};

// Makes kcProgressDialog; the application installs one (see kcProgressMaker).
class kcProgressDialogMaker : public kcProgressMaker {
public:
    std::unique_ptr<kcProgress> Make(const kcProgressLook& look) override
    {
        return std::make_unique<kcProgressDialog>(look);
    }
};
