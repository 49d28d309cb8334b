#include "app/KAVOApp.h"

#include "app/KAVOFrame.h"
#include "app/myConfig.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/tooltip.h>

wxIMPLEMENT_DYNAMIC_CLASS(KAVOApp, wxApp);

wxBEGIN_EVENT_TABLE(KAVOApp, wxApp)
    EVT_CHAR_HOOK(KAVOApp::OnCharHook)
wxEND_EVENT_TABLE()

bool KAVOApp::OnInit()
{
    wxInitAllImageHandlers();
    m_config = myConfig::Get();
    wxToolTip::Enable(true);
    wxToolTip::SetDelay(500);
    m_frame = nullptr;
    m_frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize);
    return true;
}

int KAVOApp::OnExit()
{
    // The store is also the toolkit's global configuration: delete it exactly once.
    delete wxConfigBase::Set(nullptr);
    m_config = nullptr;
    return 0;
}

void KAVOApp::OnFatalException()
{
    wxLogError("Fatal Exception - You will need to restart the program");
}

void KAVOApp::OnCharHook(wxKeyEvent& event)
{
    KAVOFrame* frame = MainFrame();
    if (frame && event.GetKeyCode() == WXK_ESCAPE && frame->IsEnabled()) {
        frame->Dispatch(kCmdDone, 1);
        return;
    }
    event.Skip();
}
