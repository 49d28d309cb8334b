#include "tools/fetchRows.h"

#include "db/kcDatabase.h"

#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <limits>
#include <ostream>

namespace {
kcFetchProgress::Observer* g_observer = nullptr;
unsigned g_bells = 0;
}  // namespace

unsigned ParseRowId(const wxString& text)
{
    unsigned long long value = 0;
    bool digits = false;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            break;
        digits = true;
        value = value * 10 + static_cast<unsigned>(c.GetValue() - '0');
        if (value > std::numeric_limits<unsigned>::max())
            return 0;
    }
    return digits ? static_cast<unsigned>(value) : 0;
}

wxString FetchMessage(unsigned count, unsigned total)
{
    return wxString::Format("Fetching %u to %u of %u", count, count + 99, total);
}

kcFetchProgress::kcFetchProgress(const wxString& title, const wxString& message, int maximum,
                                 wxWindow* parent, int style)
{
    // The toolkit's dialog needs a range of at least 1, even for an empty result.
    m_dialog = std::make_unique<wxProgressDialog>(title, message, std::max(maximum, 1), parent,
                                                  style);
    m_sinceRepaint = std::make_unique<wxStopWatch>();
    if (g_observer)
        g_observer->OnShown(title, message, maximum);
}

kcFetchProgress::~kcFetchProgress()
{
    m_dialog.reset();
    if (g_observer)
        g_observer->OnRemoved();
}

bool kcFetchProgress::Update(int value, const wxString& message)
{
    return Show(value, message, true);
}

bool kcFetchProgress::Step(int value, const wxString& message)
{
    return Show(value, message, m_sinceRepaint->Time() >= kRepaintMs);
}

bool kcFetchProgress::Show(int value, const wxString& message, bool repaint)
{
    const int range = m_dialog->GetRange();
    if (repaint || value >= range) {
        if (!m_dialog->Update(std::min(value, range), message))
            m_cancelled = true;
        m_sinceRepaint->Start();
        if (g_observer)
            g_observer->OnRepainted();
    }
    if (g_observer && g_observer->OnUpdate(value, message))
        m_cancelled = true;
    return !m_cancelled;
}

void kcFetchProgress::SetObserver(Observer* observer) { g_observer = observer; }

void kcFetchProgress::Dump(std::ostream& out) const { out << "Dump : kcFetchProgress\n"; }

unsigned FetchRows(kcResult& result, unsigned total, kcFetchProgress& progress, bool& stop,
                   const std::function<void(const kcResult& row, unsigned count)>& onRow)
{
    unsigned count = 0;
    while (!stop && result.Next()) {
        ++count;
        if (count % 100 == 0 && !progress.Step(static_cast<int>(count), FetchMessage(count, total)))
            stop = true;
        onRow(result, count);
    }
    return count;
}

void RingBell()
{
    ++g_bells;
    wxBell();
}

unsigned BellsRung() { return g_bells; }
