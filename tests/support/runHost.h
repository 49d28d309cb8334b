#pragma once
// Hosts of report runs for tests. While one lives it is the installed host (krRunHost), so
// every runner that was given none (and its sub-reports) asks it.

#include "app/krWindowedHost.h"
#include "engine/krRunHost.h"
#include "tools/kcProgressDialog.h"

#include <wx/cmndata.h>
#include <wx/datetime.h>
#include <wx/progdlg.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace testing_support {

// The windowed host, whose progress dialogs are handed to `hook` after every update, so that
// a test can press their buttons the way a user would.
class ProgressDialogHook : public krWindowedHost {
public:
    using Hook = std::function<void(wxProgressDialog&)>;
    explicit ProgressDialogHook(Hook hook) : m_hook(std::move(hook)), m_scope(*this) {}

    std::unique_ptr<kcProgress> MakeProgress(wxWindow* parent, const wxString& title,
                                             const wxString& message, int maximum) override
    {
        return std::make_unique<Hooked>(krWindowedHost::MakeProgress(parent, title, message,
                                                                     maximum),
                                        m_hook);
    }

private:
    class Hooked : public kcProgress {
    public:
        Hooked(std::unique_ptr<kcProgress> inner, const Hook& hook)
            : m_inner(std::move(inner)), m_hook(hook)
        {
        }
        bool Update(int value, const wxString& message) override
        {
            const bool goOn = m_inner->Update(value, message);
            auto& dialog = static_cast<kcProgressDialog&>(*m_inner).Dialog();
            if (m_hook)
                m_hook(dialog);
            return goOn && !dialog.WasCancelled();
        }
        bool IsShown() const override { return m_inner->IsShown(); }

    private:
        std::unique_ptr<kcProgress> m_inner;
        const Hook& m_hook;
    };

    Hook m_hook;
    krRunHostScope m_scope;
};

// Answers given in advance, and a count of what was asked. A question without an answer
// left is declined. Errors and send errors are recorded; progress shows nothing but may be
// cancelled at a given message.
class ScriptedHost : public krRunHost {
public:
    ScriptedHost() : m_scope(*this) {}

    std::deque<wxDateTime> dates;
    std::deque<long> numbers;
    std::deque<unsigned> quickPicks;
    std::deque<bool> confirmSends, retries, abandons;
    std::deque<bool> pageSetups;  // true: the stored setup is taken as chosen
    bool offersScreen = true;
    bool offersPrinter = true;
    // A progress update with this message answers Cancel.
    wxString cancelAt;

    struct Counts {
        int dates = 0, numbers = 0, quickPicks = 0, pages = 0, prints = 0, pageSetups = 0,
            confirmSends = 0, abandons = 0, retries = 0, progresses = 0, updates = 0;
    } asked;
    std::vector<wxString> questions;     // parameter names in the order they were asked
    std::vector<wxString> errors;        // "caption: message"
    std::vector<wxString> retryReasons;  // why each connection failed
    std::vector<wxString> progressMessages;

    bool AskDate(wxWindow*, const krParameterQuestion& q, wxDateTime& date) override
    {
        ++asked.dates;
        questions.push_back(q.name);
        return Take(dates, date);
    }
    bool AskNumber(wxWindow*, const krParameterQuestion& q, long& value) override
    {
        ++asked.numbers;
        questions.push_back(q.name);
        return Take(numbers, value);
    }
    krAnswer ChooseQuickPick(wxWindow*, kcDatabase&, const krParameterQuestion& q,
                             unsigned& rowId) override
    {
        ++asked.quickPicks;
        questions.push_back(q.name);
        return Take(quickPicks, rowId) && rowId != 0 ? krAnswer::kGiven : krAnswer::kCancelled;
    }
    bool OffersScreen(kcDatabase&, unsigned) override { return offersScreen; }
    bool OffersPrinter(kcDatabase&, unsigned) override { return offersPrinter; }
    void ShowPage(wxWindow*, const wxBitmap&) override { ++asked.pages; }
    void PrintPage(wxWindow*, wxPrintout&, const wxPrintData&) override { ++asked.prints; }
    bool ChoosePageSetup(wxWindow*, wxPrintData&) override
    {
        ++asked.pageSetups;
        bool chosen = false;
        return Take(pageSetups, chosen) && chosen;
    }
    bool ConfirmSend(wxWindow*, const wxString&) override
    {
        ++asked.confirmSends;
        bool yes = false;
        return Take(confirmSends, yes) && yes;
    }
    bool AbandonOffline(wxWindow*) override
    {
        ++asked.abandons;
        bool yes = true;
        Take(abandons, yes);
        return yes;
    }
    bool RetryConnect(wxWindow*, const wxString& reason) override
    {
        ++asked.retries;
        retryReasons.push_back(reason);
        bool yes = false;
        return Take(retries, yes) && yes;
    }
    void ShowSendError(wxWindow*, const wxString& message, const wxString& caption) override
    {
        errors.push_back(caption + ": " + message);
    }
    void ShowError(wxWindow*, const wxString& message, const wxString& caption, const wxString&,
                   const wxString&) override
    {
        errors.push_back(caption + ": " + message);
    }
    std::unique_ptr<kcProgress> MakeProgress(wxWindow*, const wxString&, const wxString&,
                                             int) override
    {
        ++asked.progresses;
        return std::make_unique<Scripted>(*this);
    }

private:
    template <typename T, typename U>
    static bool Take(std::deque<T>& answers, U& into)
    {
        if (answers.empty())
            return false;
        into = answers.front();
        answers.pop_front();
        return true;
    }

    class Scripted : public kcProgress {
    public:
        explicit Scripted(ScriptedHost& host) : m_host(host) {}
        bool Update(int, const wxString& message) override
        {
            ++m_host.asked.updates;
            m_host.progressMessages.push_back(message);
            if (!m_host.cancelAt.empty() && message == m_host.cancelAt)
                m_cancelled = true;
            return !m_cancelled;
        }
        // Nobody sees it: statements are not pumped for a Cancel.
        bool IsShown() const override { return false; }

    private:
        ScriptedHost& m_host;
        bool m_cancelled = false;
    };

    krRunHostScope m_scope;
};

}  // namespace testing_support
