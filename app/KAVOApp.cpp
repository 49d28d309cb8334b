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

bool HandleEscapeKey(const wxKeyEvent& event)
{
    KAVOFrame* frame = MainFrame();
    if (!frame || event.GetKeyCode() != WXK_ESCAPE || !frame->IsEnabled())
        return false;
    // The focused control may sit on the page that closes: let its key event finish first.
    frame->CallAfter([frame] {
        if (MainFrame() == frame && !frame->IsClosing())
            frame->Dispatch(kCmdDone, 1);
    });
    return true;
}

bool KAVOApp::OnInit()
{
    wxInitAllImageHandlers();
    wxHandleFatalExceptions(true);
    krRunHost::Install(&m_runHost);
    kcProgressMaker::Install(&m_progressMaker);
    m_config = myConfig::Get();
    wxToolTip::Enable(true);
    wxToolTip::SetDelay(500);
    new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize);
    return true;
}

int KAVOApp::OnExit()
{
    // The store is also the toolkit's global configuration: delete it exactly once.
    delete wxConfigBase::Set(nullptr);
    m_config = nullptr;
    krRunHost::Install(nullptr);
    kcProgressMaker::Install(nullptr);
    return 0;
}

void KAVOApp::OnFatalException()
{
    wxLogError("Fatal Exception - You will need to restart the program");
    wxLog::FlushActive();
}

KAVOFrame* KAVOApp::GetMainFrame() const { return MainFrame(); }

void KAVOApp::OnCharHook(wxKeyEvent& event)
{
    if (!HandleEscapeKey(event))
        event.Skip();
}
