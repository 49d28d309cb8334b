// The connection cycle of the main frame: choose a profile, connect, offer the report tables.

#include "app/KAVOFrame.h"
#include "app/myConfig.h"
#include "app/product.h"
#include "db/KAVOUser.h"
#include "app/kcConfigChooser.h"
#include "db/kcDatabase.h"
#include "report/schema.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

bool KAVOFrame::EnsureUser()
{
    if (!KAVOUser::Current()) {
        KAVOUser::SetCurrent(new KAVOUser);
    } else if (KAVOUser::Current()->IsSignedIn()) {
        return true;
    } else {
        m_db.reset();
    }

    for (;;) {
        if (m_db && m_db->IsConnected()) {
            // A new connection, perhaps through another profile: nothing said before holds.
            ClearStatus();
            KAVOUser::SetCurrent(new KAVOUser(*wxNORMAL_FONT));
            // A connection that breaks later opens itself again when the server answers;
            // when it does not, the user is told at the next rest and offered a logout.
            m_connectionLostUntold = false;
            m_lossTold = false;
            m_db->SetLostHook([this] { m_connectionLostUntold = !m_lossTold; });
            if (m_closing)
                return false;
            OfferReportTables();
            return true;
        }
        if (m_db) {
            if (m_db->HasError())
                wxLogWarning("Database Error : %s", m_db->GetError());
            else
                wxLogWarning("Not Connected... No Error ?");
            // Show the warning now, before the choice comes back over it.
            wxLog::FlushActive();
            m_db.reset();
            m_caption->SetLabel(product::kCaptionLine);
            Layout();
        }
        {
            kcConfigChooser chooser(this, *myConfig::Get());
            m_db = chooser.Connect();
            if (chooser.QuitChosen())
                Close(true);
            else
                m_caption->SetLabel(kcConfigChooser::GetProfileTitle());
        }
        Layout();
        // Raising a frame that start-up has not shown yet would show it early, unplaced.
        if (IsShown()) {
            Raise();
            SetFocus();
        }
        if (m_closing)
            return false;
    }
}

void KAVOFrame::OfferReportTables()
{
    if (ReportTablesExist(*m_db)) {
        wxString error;
        if (!UpgradeReportTables(*m_db, &error))
            wxLogWarning("Database Error : %s", error);
        return;
    }
    const int answer =
        wxMessageBox(_("This database has no report tables yet.\nCreate them now?"),
                     _("Report Tables"), wxYES_NO | wxICON_QUESTION | wxCENTRE, this);
    if (answer != wxYES)
        return;
    wxString error;
    if (!InstallReportTables(*m_db, &error)) {
        wxLogWarning("Database Error : %s", error);
        wxLog::FlushActive();
    }
}
