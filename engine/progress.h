#pragma once
// The "Gathering Data" style progress dialogs of a run. Nested runs (a sub-report inside a
// report, a report inside a send) stack their dialogs: each one is a child of the dialog
// that is open, and puts the previous one back when it closes.

#include <wx/string.h>

#include <functional>
#include <memory>

class kcDatabase;
class wxProgressDialog;
class wxWindow;

class krProgress {
public:
    krProgress(wxWindow* fallbackParent, const wxString& title, const wxString& message,
               int maximum);
    ~krProgress();
    krProgress(const krProgress&) = delete;
    krProgress& operator=(const krProgress&) = delete;

    // False once the user has pressed Cancel.
    bool Update(int value, const wxString& message);
    // False in a run without a display, which shows no dialog.
    bool IsShown() const { return m_dialog != nullptr; }

    // The progress dialog open at the moment, or nullptr.
    static wxProgressDialog* Current();

    // Called after every update with the dialog, so that a test can press its buttons the
    // way a user would. Empty: nothing.
    using UpdateHook = std::function<void(wxProgressDialog&)>;
    static void SetUpdateHook(UpdateHook hook);

private:
    wxProgressDialog* m_dialog = nullptr;
    wxProgressDialog* m_previous = nullptr;
    int m_maximum = 1;
};

// While alive, Cancel in the progress dialog also works while a statement waits for the
// server: pressing it stops the statement (see kcDatabase::SetWaitHook) and sets
// `cancelled`. Nothing happens without a dialog.
class krCancelStatements {
public:
    krCancelStatements(kcDatabase& db, krProgress& progress, bool& cancelled);
    ~krCancelStatements();
    krCancelStatements(const krCancelStatements&) = delete;
    krCancelStatements& operator=(const krCancelStatements&) = delete;

    // The step the dialog shows while a statement waits.
    void SetStep(int value, const wxString& message);

private:
    kcDatabase& m_db;
    bool m_installed = false;
    std::function<bool()> m_previous;
    int m_value = 0;
    wxString m_message;
};
