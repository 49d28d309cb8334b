#pragma once
// Answering modal dialogs in window tests through the toolkit's wx/testing.h: a dialog run
// under wxTEST_DIALOG is not shown; the expectation plays the user and gives ShowModal its
// result. Buttons and menus are "pressed" by sending the event a click or a choice sends.

#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/window.h>

#include <functional>
#include <utility>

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

}  // namespace testing_support
