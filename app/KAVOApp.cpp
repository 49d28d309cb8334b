#include "app/KAVOApp.h"

#include "app/KAVOFrame.h"
#include "app/myConfig.h"
#include "app/product.h"
#include "app/translations.h"
#include "db/KAVOUser.h"

#include <wx/crt.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/tooltip.h>

#include <ostream>

wxIMPLEMENT_DYNAMIC_CLASS(KAVOApp, wxApp);

wxBEGIN_EVENT_TABLE(KAVOApp, wxApp)
    EVT_CHAR_HOOK(KAVOApp::OnCharHook)
wxEND_EVENT_TABLE()

bool HandleEscapeKey(const wxKeyEvent& event)
{
    KAVOFrame* frame = MainFrame();
    if (!frame || event.GetKeyCode() != WXK_ESCAPE || !frame->IsEnabled())
        return false;
    // The Escape that closes a menu is the menu's; with nobody signed in (a hidden frame is
    // not disabled under the database choice) there is no page to close and Done would run
    // the connection cycle again.
    if (frame->IsMenuActive() || frame->InConnectionCycle())
        return false;
    const KAVOUser* user = KAVOUser::Current();
    if (!user || !user->IsSignedIn())
        return false;
    // The focused control may sit on the page that closes: let its key event finish first.
    frame->CallAfter([frame] {
        if (MainFrame() == frame && !frame->IsClosing() && !frame->InConnectionCycle() &&
            !frame->IsMenuActive() && frame->IsEnabled())
            frame->Dispatch(kCmdDone, 1);
    });
    return true;
}

namespace {
// A released program never shows the toolkit's assertion dialog to a user: the failed check
// goes to the log (stderr) and the program carries on.
void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    wxFprintf(stderr, "%s:%d: assertion \"%s\" failed in %s(): %s\n", file, line, cond, func,
              msg);
}
}  // namespace

KAVOApp::KAVOApp()
{
    // Log dialogs are captioned with it ("... Warning"); without it the toolkit uses the
    // executable's file name.
    SetAppDisplayName(product::kName);
}

bool KAVOApp::OnInit()
{
    wxSetAssertHandler(LogAssertion);
    // Before the first window: every text after this point is in the user's language.
    translations::Install(
        translations::CatalogFolders(wxStandardPaths::Get().GetExecutablePath()));
    wxInitAllImageHandlers();
    wxHandleFatalExceptions(true);
    m_windowed.Install();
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
    m_windowed.Uninstall();
    return 0;
}

void KAVOApp::OnFatalException()
{
    wxLogError("Fatal Exception - You will need to restart the program");
    wxLog::FlushActive();
}

KAVOFrame* KAVOApp::GetMainFrame() const { return MainFrame(); }

void KAVOApp::Dump(std::ostream& out) const { out << "Dump : KAVOApp\n"; }

void KAVOApp::OnCharHook(wxKeyEvent& event)
{
    if (!HandleEscapeKey(event))
        event.Skip();
}
