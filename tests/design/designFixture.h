#pragma once
// A fresh database and a shown top-level window to build designer panels in.

#include "db/kcDatabase.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tests/support/shell.h"

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>

namespace design_testing {

class DesignTest : public testing_support::DbTest {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "designer test", wxPoint(0, 0), wxSize(1100, 760));
        panel = new wxPanel(frame);
        shell = std::make_unique<testing_support::TestShell>(frame);
        frame->Show();
        testing_support::PumpEvents(20);
    }
    void TearDown() override
    {
        shell.reset();
        frame->Destroy();
        testing_support::PumpEvents(20);
    }
    // Puts `window` alone into the test window and lays it out.
    void Place(wxWindow* window)
    {
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(window, 1, wxEXPAND | wxALL, 5);
        panel->SetSizer(box);
        frame->Layout();
        panel->Layout();
        testing_support::PumpEvents(20);
    }
    wxString Cell(const wxString& sql) { return db().QueryValue(sql); }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::unique_ptr<testing_support::TestShell> shell;
};

using testing_support::Click;
using testing_support::ExpectWith;

// Sends a selection event from a choice, as the user picking item `index` does.
inline void PickChoice(wxWindow* choiceWindow, int index)
{
    auto* choice = dynamic_cast<wxChoice*>(choiceWindow);
    ASSERT_NE(choice, nullptr);
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

inline void Toggle(wxWindow* checkBox)
{
    ASSERT_NE(checkBox, nullptr);
    wxCommandEvent event(wxEVT_CHECKBOX, checkBox->GetId());
    event.SetEventObject(checkBox);
    checkBox->GetEventHandler()->ProcessEvent(event);
}

}  // namespace design_testing
