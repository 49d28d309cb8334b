#pragma once
#include "app/krWindowedHost.h"

#include <wx/app.h>

#include <iosfwd>

class KAVOFrame;
class myConfig;
class wxKeyEvent;

class KAVOApp : public wxApp {
public:
    KAVOApp();
    bool OnInit() override;
    int OnExit() override;
    void OnFatalException() override;

    // Null until the frame's constructor starts.
    KAVOFrame* GetMainFrame() const;
    myConfig* GetConfig() const { return m_config; }

    void Dump(std::ostream& out) const;

private:
    void OnCharHook(wxKeyEvent& event);

    myConfig* m_config = nullptr;
    // What runs and tools show: installed for the life of the application.
    krWindowedServices m_windowed;

    wxDECLARE_DYNAMIC_CLASS(KAVOApp);
    wxDECLARE_EVENT_TABLE();
};
wxDECLARE_APP(KAVOApp);

// The Escape key of every window: while the main frame is enabled (no modal dialog is up)
// it asks the frame to close the current page and consumes the key (true). Any other key, or
// Escape with the frame disabled, is left to normal handling (false).
bool HandleEscapeKey(const wxKeyEvent& event);
