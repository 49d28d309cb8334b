#pragma once
// Watches the progress the program shows: while a ProgressWatch lives, every progress made
// through kcProgressMaker (the tools' fetches) is the real progress dialog, reported to the
// watch, which may also act as the user pressing Cancel.

#include "db/kcProgress.h"
#include "tools/kcProgressDialog.h"

#include <memory>

namespace testing_support {

class ProgressWatch : public kcProgressMaker {
public:
    ProgressWatch() : m_previous(kcProgressMaker::Install(this)) {}
    ~ProgressWatch() override { kcProgressMaker::Install(m_previous); }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    virtual void OnShown(const wxString& /*title*/, const wxString& /*message*/, int /*maximum*/)
    {
    }
    // True to act as if the user had pressed Cancel.
    virtual bool OnUpdate(int /*value*/, const wxString& /*message*/) { return false; }
    // The dialog was repainted and asked whether Cancel was pressed.
    virtual void OnRepainted() {}
    virtual void OnRemoved() {}

    std::unique_ptr<kcProgress> Make(const kcProgressLook& look) override
    {
        OnShown(look.title, look.message, look.maximum);
        return std::make_unique<Watched>(*this, look);
    }

private:
    class Watched : public kcProgress {
    public:
        Watched(ProgressWatch& watch, const kcProgressLook& look) : m_watch(watch), m_dialog(look)
        {
        }
        ~Watched() override { m_watch.OnRemoved(); }
        bool Update(int value, const wxString& message) override
        {
            return Seen(value, message, m_dialog.Update(value, message));
        }
        bool Step(int value, const wxString& message) override
        {
            return Seen(value, message, m_dialog.Step(value, message));
        }
        bool IsShown() const override { return true; }

    private:
        bool Seen(int value, const wxString& message, bool goOn)
        {
            if (m_dialog.RepaintCount() != m_repaints) {
                m_repaints = m_dialog.RepaintCount();
                m_watch.OnRepainted();
            }
            if (m_watch.OnUpdate(value, message))
                m_cancelled = true;
            return goOn && !m_cancelled;
        }

        ProgressWatch& m_watch;
        kcProgressDialog m_dialog;
        unsigned m_repaints = 0;
        bool m_cancelled = false;
    };

    kcProgressMaker* m_previous;
};

}  // namespace testing_support
