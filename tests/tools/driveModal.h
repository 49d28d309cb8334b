#pragma once
// Helpers for the tools' window tests: run code inside the modal loop that a call is about
// to start, find that dialog, press its buttons, and watch the progress dialogs.

#include "tools/fetchRows.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <vector>

namespace tools_test {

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

// Runs `drive` once the next modal loop is running, with the modal dialog of type T. The
// watchdog ends every modal dialog that is still open after `seconds` and fails the test,
// so that a driver which forgets to close its dialog cannot hang the suite.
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

// What a button press does, without a pointer and a display.
inline void Press(wxWindow& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr) << "no control with id " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Records the progress dialogs and their updates; may act as the user on an update.
class ProgressRecorder : public kcFetchProgress::Observer {
public:
    ProgressRecorder() { kcFetchProgress::SetObserver(this); }
    ~ProgressRecorder() override { kcFetchProgress::SetObserver(nullptr); }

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
