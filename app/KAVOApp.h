#pragma once
#include <wx/app.h>

class KAVOFrame;
class myConfig;

class KAVOApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    void OnFatalException() override;

    KAVOFrame* GetMainFrame() const { return m_frame; }
    myConfig* GetConfig() const { return m_config; }

private:
    void OnCharHook(wxKeyEvent& event);

    KAVOFrame* m_frame = nullptr;
    myConfig* m_config = nullptr;

    wxDECLARE_DYNAMIC_CLASS(KAVOApp);
    wxDECLARE_EVENT_TABLE();
};
wxDECLARE_APP(KAVOApp);
