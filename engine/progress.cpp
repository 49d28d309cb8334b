#include "engine/progress.h"

#include "db/kcDatabase.h"
#include "engine/headless.h"

#include <wx/progdlg.h>

namespace {
wxProgressDialog* g_current = nullptr;
krProgress::UpdateHook& Hook()
{
    static krProgress::UpdateHook hook;
    return hook;
}
}  // namespace

krProgress::krProgress(wxWindow* fallbackParent, const wxString& title, const wxString& message,
                       int maximum)
    : m_previous(g_current), m_maximum(maximum > 0 ? maximum : 1)
{
    if (IsHeadless())
        return;  // nobody to show it to, and no display to show it on
    wxWindow* parent = g_current ? static_cast<wxWindow*>(g_current) : fallbackParent;
    m_dialog = new wxProgressDialog(title, message, m_maximum, parent,
                                    wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    g_current = m_dialog;
}

krProgress::~krProgress()
{
    if (!m_dialog)
        return;
    g_current = m_previous;
    // At once, not at idle time: the dialog must go while the event loop it began with is
    // still the active one.
    delete m_dialog;
}

bool krProgress::Update(int value, const wxString& message)
{
    if (!m_dialog)
        return true;
    // The count of queries and their list come from two statements; never pass the end.
    bool goOn = m_dialog->Update(value < 0 ? 0 : (value > m_maximum ? m_maximum : value), message);
    if (Hook())
        Hook()(*m_dialog);
    return goOn && !m_dialog->WasCancelled();
}

wxProgressDialog* krProgress::Current() { return g_current; }

void krProgress::SetUpdateHook(UpdateHook hook) { Hook() = std::move(hook); }

krCancelStatements::krCancelStatements(kcDatabase& db, krProgress& progress, bool& cancelled)
    : m_db(db)
{
    if (!progress.IsShown())
        return;
    m_installed = true;
    m_previous = m_db.SetWaitHook([this, &progress, &cancelled] {
        if (cancelled)
            return false;
        if (!progress.Update(m_value, m_message))
            cancelled = true;
        return !cancelled;
    });
}

krCancelStatements::~krCancelStatements()
{
    if (m_installed)
        m_db.SetWaitHook(std::move(m_previous));
}

void krCancelStatements::SetStep(int value, const wxString& message)
{
    m_value = value;
    m_message = message;
}
