#pragma once
// Rows come from the server behind a progress dialog that is updated once per 100 rows and
// can be cancelled. The chooser's tree and the searcher share this loop.

#include <wx/string.h>

#include <functional>
#include <iosfwd>
#include <memory>

class kcResult;
class wxProgressDialog;
class wxStopWatch;
class wxWindow;

// The row id written in decimal at the start of a column; 0 when the text does not start
// with a digit or the number does not fit an id.
unsigned ParseRowId(const wxString& text);

// "Fetching 100 to 199 of 250".
wxString FetchMessage(unsigned count, unsigned total);

// A progress dialog of the toolkit. Tests watch it (and may cancel it) through an observer,
// since they cannot press its button while a fetch loop runs.
class kcFetchProgress {
public:
    kcFetchProgress(const wxString& title, const wxString& message, int maximum,
                    wxWindow* parent, int style);
    ~kcFetchProgress();
    kcFetchProgress(const kcFetchProgress&) = delete;
    kcFetchProgress& operator=(const kcFetchProgress&) = delete;

    // Shows `value` and `message` at once. False once the user asked to stop.
    bool Update(int value, const wxString& message);
    // The same for the steps of a fetch: every step is checked, but the toolkit's dialog is
    // repainted (and asked for Cancel) at most every kRepaintMs. A repaint costs about half a
    // millisecond, which for 100,000 rows would be a third of the whole fetch.
    bool Step(int value, const wxString& message);
    static constexpr long kRepaintMs = 30;

    struct Observer {
        virtual ~Observer() = default;
        virtual void OnShown(const wxString& title, const wxString& message, int maximum) {}
        // True to act as if the user had pressed Cancel.
        virtual bool OnUpdate(int value, const wxString& message) { return false; }
        // The toolkit's dialog was repainted and asked whether Cancel was pressed.
        virtual void OnRepainted() {}
        virtual void OnRemoved() {}
    };
    // At most one observer; null removes it. The observer is not owned.
    static void SetObserver(Observer* observer);

    void Dump(std::ostream& out) const;

private:
    bool Show(int value, const wxString& message, bool repaint);

    std::unique_ptr<wxProgressDialog> m_dialog;
    std::unique_ptr<wxStopWatch> m_sinceRepaint;
    bool m_cancelled = false;
};

// Hands the rows of `result` one by one to `onRow` (with their count from 1) until the rows
// end or `stop` is set. Every 100th row updates `progress` with FetchMessage; when the user
// cancels there, `stop` is set and that row is still handed on. `stop` may also be set from
// elsewhere while the progress dialog lets events through. Returns the number of rows handed
// on.
unsigned FetchRows(kcResult& result, unsigned total, kcFetchProgress& progress, bool& stop,
                   const std::function<void(const kcResult& row, unsigned count)>& onRow);

// The bell of the toolkit; counted so that tests can tell that it rang.
void RingBell();
unsigned BellsRung();
