#pragma once
// Driving modal dialogs in window tests, two ways.
// - Through the toolkit's wx/testing.h: a dialog run under wxTEST_DIALOG is not shown; the
//   expectation plays the user and gives ShowModal its result (ExpectWith).
// - For real: the dialog's own modal loop runs and the test acts from inside it
//   (WhenModal, WhenShown), with a Watchdog so that a dialog left open cannot hang the suite.
// Buttons and menus are "pressed" by sending the event a click or a choice sends.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace testing_support {

// Expects a modal dialog of type T; `act` plays the user and returns what ShowModal returns.
// Controls may be changed and buttons clicked in `act`: a dialog that ends itself with
// EndDialog (not EndModal) works both for real and under the test hook.
template <class T>
class ExpectWith : public wxExpectModalBase<T, ExpectWith<T>> {
public:
    explicit ExpectWith(std::function<int(T*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(T* dialog) const override { return m_act(dialog); }

private:
    std::function<int(T*)> m_act;
};

// What a click on the button `control` does.
inline void Click(wxWindow* control)
{
    ASSERT_NE(control, nullptr) << "no control to click";
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
}

// What a click on the control `id` of `parent` does.
inline void Click(wxWindow* parent, int id)
{
    wxWindow* control = parent->FindWindow(id);
    ASSERT_NE(control, nullptr) << "no control with id " << id;
    Click(control);
}

// What choosing the menu item `id` of `frame` does.
inline void ChooseMenu(wxWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

// The first window of type T below `top`, depth first, or null.
template <class T>
T* FindChild(wxWindow* top)
{
    for (wxWindow* child : top->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (T* deeper = FindChild<T>(child))
            return deeper;
    }
    return nullptr;
}

// The innermost dialog of type T that runs modally, or null.
template <class T>
T* ModalDialog()
{
    T* found = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d && d->IsModal())
            found = d;
    return found;
}

// Runs `drive` once the next modal loop is running, with the modal dialog of type T.
template <class T>
void WhenModal(std::function<void(T&)> drive)
{
    wxTheApp->CallAfter([drive] {
        T* dialog = ModalDialog<T>();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog of the expected type";
            return;
        }
        drive(*dialog);
    });
}

// Ends every modal dialog that is still open after `seconds` and fails the test, so that a
// driver which forgets to close its dialog cannot hang the suite.
class Watchdog : public wxTimer {
public:
    explicit Watchdog(int seconds = 20) { StartOnce(seconds * 1000); }
    void Notify() override
    {
        ADD_FAILURE() << "a modal dialog was still open; closing it";
        for (int i = 0; i < 10; ++i)
            if (wxDialog* d = ModalDialog<wxDialog>())
                d->EndModal(wxID_CANCEL);
    }
};

// Drives the modal dialog of type T titled `title` once it is up. It polls with a timer
// rather than waiting for idle time (as WhenModal does), because the progress dialogs of a
// composition process events (and run idle calls) long before the dialog of interest opens.
class WhenShownTimer : public wxTimer {
public:
    explicit WhenShownTimer(std::function<bool()> attempt) : m_attempt(std::move(attempt))
    {
        Start(20);
    }
    void Notify() override
    {
        if (!m_busy && !m_done) {
            m_busy = true;
            m_done = m_attempt();
            m_busy = false;
            if (m_done)
                Stop();
        }
    }
    bool Done() const { return m_done; }

private:
    std::function<bool()> m_attempt;
    bool m_busy = false;
    bool m_done = false;
};

template <class T>
std::unique_ptr<WhenShownTimer> WhenShown(const wxString& title, std::function<void(T&)> drive)
{
    return std::make_unique<WhenShownTimer>([title, drive] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<T*>(w);
            if (d && !dynamic_cast<wxGenericProgressDialog*>(w) && d->IsModal() &&
                d->GetTitle() == title) {
                drive(*d);
                return true;
            }
        }
        return false;
    });
}

// While alive, every message box is answered with `answer` (and its text kept) without
// being shown; all other dialogs run for real. For tests that drive a real dialog with keys
// and clicks and meet a question on the way.
class AnswerMessageBoxes : public wxModalDialogHook {
public:
    explicit AnswerMessageBoxes(int answer) : m_answer(answer) { Register(); }
    ~AnswerMessageBoxes() override { Unregister(); }
    const std::vector<wxString>& Messages() const { return m_messages; }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            m_messages.push_back(box->GetMessage());
            return m_answer;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
    std::vector<wxString> m_messages;
};

}  // namespace testing_support
