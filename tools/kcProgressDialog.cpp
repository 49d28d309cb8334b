#include "tools/kcProgressDialog.h"

#include <wx/progdlg.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <ostream>

namespace {
wxProgressDialog* g_current = nullptr;
}

kcProgressDialog::kcProgressDialog(const kcProgressLook& look) : m_stacked(look.stacked)
{
    wxWindow* parent = look.parent;
    if (m_stacked && g_current)
        parent = g_current;
    // The toolkit's dialog needs a range of at least 1, even for an empty result.
    m_dialog = std::make_unique<wxProgressDialog>(look.title, look.message,
                                                  std::max(look.maximum, 1), parent, look.style);
    m_sinceRepaint = std::make_unique<wxStopWatch>();
    if (m_stacked) {
        m_previous = g_current;
        g_current = m_dialog.get();
    }
}

kcProgressDialog::~kcProgressDialog()
{
    if (m_stacked)
        g_current = m_previous;
    // At once, not at idle time: the dialog must go while the event loop it began with is
    // still the active one.
    m_dialog.reset();
}

bool kcProgressDialog::Update(int value, const wxString& message)
{
    return Show(value, message, true);
}

bool kcProgressDialog::Step(int value, const wxString& message)
{
    return Show(value, message, m_sinceRepaint->Time() >= kRepaintMs);
}

bool kcProgressDialog::Show(int value, const wxString& message, bool repaint)
{
    const int range = m_dialog->GetRange();
    if (repaint || value >= range) {
        // A count and the list it counts may come from two statements; never pass the end.
        if (!m_dialog->Update(std::clamp(value, 0, range), message) || m_dialog->WasCancelled())
            m_cancelled = true;
        m_sinceRepaint->Start();
        ++m_repaints;
    }
    return !m_cancelled;
}

wxProgressDialog* kcProgressDialog::Current() { return g_current; }

void kcProgressDialog::Dump(std::ostream& out) const { out << "Dump : kcProgressDialog\n"; }
