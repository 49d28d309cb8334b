/*
 * Drives the searcher dialog as a user would: typing, ticking options, clicking headers, answering
 * the question about many rows and opening a row. Search opens the dialog on a table and returns
 * the chosen id, or 0 after Cancel, while a driver queued beforehand does the clicking and
 * checking. AddReports supplies rows in bulk, and a ProgressRecorder notes the progress dialogs
 * and can cancel a fetch from inside an update. Results that are needed after the dialog has
 * closed are copied into variables outside the driver.
 */
#include "db/kcDatabase.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tests/tools/progressRecorder.h"
#include "tools/KAVOSearcher.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

using testing_support::BellsRung;
using testing_support::Click;
using testing_support::DbTest;
using testing_support::LogRecorder;
using testing_support::WhenModal;
using tools_test::ProgressRecorder;

namespace {

// Answers the over-1000 question and remembers how it was asked.
class ExpectQuestion : public wxExpectModalBase<wxMessageDialog, ExpectQuestion> {
public:
    // Both strings belong to the caller and must live until the question has been answered.
    ExpectQuestion(int answer, wxString* title, wxString* message)
        : m_answer(answer), m_title(title), m_message(message)
    {
    }

protected:
    // Called in place of showing the message box; the value returned is what the searcher receives
    // as the user's answer. The method is const, so the texts are stored through pointers.
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        *m_title = dlg->GetTitle();
        *m_message = dlg->GetMessage();
        return m_answer;
    }

private:
    // The id of the button to press, wxID_YES or wxID_NO.
    int m_answer;
    wxString* m_title;
    wxString* m_message;
};

class SearcherTest : public DbTest {
protected:
    // Adds the ids from to to, both included, named "row 1", "row 2" and so on. The seq_ tables
    // are MariaDB's sequence tables, which supply the numbers without being created.
    void AddReports(unsigned from, unsigned to)
    {
        tdb.Exec(
            wxString::Format("insert into reports(ID,name) select seq,concat('row ',seq) "
                             "from seq_%u_to_%u",
                             from, to));
    }
    static void Type(KAVOSearcher& s, const wxString& text)
    {
        // SetValue sends a text event, so the dialog reacts as it does to typing.
        static_cast<wxTextCtrl*>(s.FindWindow(KAVOSearcher::ID_TEXT))->SetValue(text);
    }
    static void Tick(KAVOSearcher& s, int id, bool on)
    {
        auto* box = static_cast<wxCheckBox*>(s.FindWindow(id));
        // SetValue on a check box sends no event, so the click is sent by hand. The dialog is told
        // even if the box already had this state.
        box->SetValue(on);
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetEventObject(box);
        click.SetInt(on);
        box->GetEventHandler()->ProcessEvent(click);
    }
    static bool Enabled(KAVOSearcher& s, int id) { return s.FindWindow(id)->IsEnabled(); }
    // Column `column` of every listed row.
    static std::vector<wxString> Listed(KAVOSearcher& s, int column = 0)
    {
        std::vector<wxString> rows;
        for (long i = 0; i < s.GetList()->GetItemCount(); ++i)
            rows.push_back(s.GetList()->GetItemText(i, column));
        return rows;
    }
    // Columns count from 0, and column 0 is the id that the dialog puts before the requested
    // columns.
    static void ClickHeader(KAVOSearcher& s, int column)
    {
        wxListEvent click(wxEVT_LIST_COL_CLICK, KAVOSearcher::ID_LIST);
        click.SetEventObject(s.GetList());
        click.SetColumn(column);
        s.GetList()->GetEventHandler()->ProcessEvent(click);
    }
    unsigned Search(std::function<void(KAVOSearcher&)> drive, const wxString& text = "",
                    const wxString& table = "reports",
                    std::vector<wxString> columns = {"name", "created"})
    {
        testing_support::Watchdog watchdog;
        KAVOSearcher searcher(&db(), nullptr);
        // The driver must be queued before Search, which returns only after the dialog has closed.
        // Unlike the quick pick tests, nothing here presses a closing button afterwards, so each
        // driver has to end the dialog itself.
        WhenModal<KAVOSearcher>(drive);
        return searcher.Search(table, columns, text);
    }
};

}  // namespace

TEST_F(SearcherTest, StatementOfTheDialogForReportsByNameAndCreated)
{
    Search([](KAVOSearcher& s) {
        EXPECT_EQ(s.GetTitle(), "Find");
        // Two columns were asked for; the id is added in front as the third.
        EXPECT_EQ(s.GetList()->GetColumnCount(), 3);
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        const char* headings[] = {"id", "name", "created"};
        for (int c = 0; c < 3; ++c) {
            s.GetList()->GetColumn(c, header);
            EXPECT_EQ(header.GetText(), headings[c]);
        }
        EXPECT_FALSE(Enabled(s, KAVOSearcher::ID_START));
        EXPECT_FALSE(Enabled(s, KAVOSearcher::ID_OPEN));
        // Focus is settled by events, so they are let through before it is checked.
        testing_support::PumpEvents(50);
        EXPECT_EQ(wxWindow::FindFocus(), s.FindWindow(KAVOSearcher::ID_TEXT));
        Type(s, "abc");
        EXPECT_TRUE(Enabled(s, KAVOSearcher::ID_START));
        EXPECT_EQ(s.BuildStatement(),
                  "SELECT xxx.ID,if(xxx.ID is not null,xxx.ID,''),if(xxx.name is not null,"
                  "xxx.name,''),if(xxx.created is not null,xxx.created,'') FROM reports xxx  "
                  "WHERE  xxx.ID LIKE '%abc%' OR  xxx.name LIKE '%abc%' OR  xxx.created LIKE "
                  "'%abc%' ORDER BY xxx.id DESC");
        Type(s, "");
        EXPECT_FALSE(Enabled(s, KAVOSearcher::ID_START));
        Click(&s, KAVOSearcher::ID_CANCEL);
    });
}

TEST_F(SearcherTest, CaseSensitiveFindsAbcAndNotABC)
{
    tdb.Exec(
        "insert into reports(ID,name,created) values(1,'abc',NULL),(2,'ABC',NULL),"
        "(3,'xyz','2026-03-04 05:06:07')");
    Search([](KAVOSearcher& s) {
        Type(s, "abc");
        Click(&s, KAVOSearcher::ID_START);
        // The newest id comes first, as the sort key starts as "id DESC", and without the case
        // option both spellings match.
        EXPECT_EQ(Listed(s), (std::vector<wxString>{"2", "1"}));
        EXPECT_EQ(Listed(s, 2), (std::vector<wxString>{"", ""})) << "NULL shows empty";
        EXPECT_FALSE(Enabled(s, KAVOSearcher::ID_START)) << "until the text or an option changes";
        EXPECT_TRUE(Enabled(s, KAVOSearcher::ID_OPEN));

        Tick(s, KAVOSearcher::ID_CASE, true);
        EXPECT_TRUE(Enabled(s, KAVOSearcher::ID_START));
        Click(&s, KAVOSearcher::ID_START);
        EXPECT_EQ(Listed(s), (std::vector<wxString>{"1"}));
        EXPECT_EQ(Listed(s, 1), (std::vector<wxString>{"abc"}));

        Type(s, "ABC");
        Click(&s, KAVOSearcher::ID_START);
        EXPECT_EQ(Listed(s), (std::vector<wxString>{"2"}));

        Type(s, "nothing");
        Click(&s, KAVOSearcher::ID_START);
        EXPECT_TRUE(Listed(s).empty());
        EXPECT_FALSE(Enabled(s, KAVOSearcher::ID_OPEN));

        // An empty text can be searched once an option was clicked: every row matches.
        Type(s, "");
        // The box is already ticked from above. The click alone enables Start again, although the
        // empty text had disabled it.
        Tick(s, KAVOSearcher::ID_CASE, true);
        Click(&s, KAVOSearcher::ID_START);
        EXPECT_EQ(Listed(s), (std::vector<wxString>{"3", "2", "1"}));
        EXPECT_EQ(Listed(s, 2)[0], "2026-03-04 05:06:07");
        Click(&s, KAVOSearcher::ID_CANCEL);
        EXPECT_EQ(s.GetList()->GetItemCount(), 0) << "Cancel clears the list";
    });
}

TEST_F(SearcherTest, OverAThousandRowsAskFirst)
{
    AddReports(1, 1001);
    // The order of the cases matters: rows are only ever deleted, so the case with 1000 rows must
    // come last.
    struct Case {
        int answer;  // 0: no question expected
        unsigned rowsInTable;
        int listed;
    } cases[] = {{wxID_NO, 1001, 0}, {wxID_YES, 1001, 1001}, {0, 1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        tdb.Exec(wxString::Format("delete from reports where ID>%u", c.rowsInTable));
        wxString title, message;
        // Stays -1 if the driver never gets as far as counting, which no case expects.
        int listed = -1;
        ProgressRecorder progress;
        Search([&](KAVOSearcher& s) {
            Type(s, "row");
            if (c.answer) {
                wxTEST_DIALOG(Click(&s, KAVOSearcher::ID_START),
                              ExpectQuestion(c.answer, &title, &message));
            } else {
                // A hook without expectations fails the test if a modal dialog opens while it
                // exists. It is made inside the driver, when the searcher itself is already open.
                wxTestingModalHook noDialog(__FILE__, __LINE__, __func__);
                Click(&s, KAVOSearcher::ID_START);
            }
            listed = s.GetList()->GetItemCount();
            Click(&s, KAVOSearcher::ID_CANCEL);
        });
        EXPECT_EQ(listed, c.listed);
        if (c.answer) {
            EXPECT_EQ(title, "Over 1000 results");
            EXPECT_EQ(message,
                      "There are 1001 results for your search.\nAre you sure you want to see "
                      "them all ?\nIf not, press no and refine your search.\nUse the 'Whole "
                      "Word' or 'Case Sensitive' options to get a closer match.");
        }
        // One update for the question to the database and one for each full hundred rows: 1 after
        // No, and 11 for both 1001 and 1000 rows.
        EXPECT_EQ(progress.updates.size(), 1 + c.listed / 100u)
            << "Asking Database, then fetching";
    }
}

TEST_F(SearcherTest, HeaderClicksSortAscendingThenDescending)
{
    tdb.Exec("insert into reports(ID,name) values(1,'b x'),(2,'c x'),(3,'a x')");
    wxString keys;
    // The text "x" is passed to Search, so the dialog has searched before the driver starts; it
    // matches all three names.
    Search(
        [&](KAVOSearcher& s) {
            EXPECT_EQ(Listed(s), (std::vector<wxString>{"3", "2", "1"})) << "searched at once";
            // The key was "id DESC", so the first click on the same column turns to ascending.
            ClickHeader(s, 0);
            EXPECT_EQ(Listed(s), (std::vector<wxString>{"1", "2", "3"}));
            ClickHeader(s, 0);
            EXPECT_EQ(Listed(s), (std::vector<wxString>{"3", "2", "1"}));
            ClickHeader(s, 1);
            EXPECT_EQ(Listed(s, 1), (std::vector<wxString>{"a x", "b x", "c x"}));
            ClickHeader(s, 1);
            EXPECT_EQ(Listed(s, 1), (std::vector<wxString>{"c x", "b x", "a x"}));
            // The searcher is local to Search, so its key is copied while the dialog still exists.
            keys = s.GetSortKey();
            Click(&s, KAVOSearcher::ID_CANCEL);
        },
        "x");
    EXPECT_EQ(keys, "name DESC");
}

TEST_F(SearcherTest, FetchingReportsEveryHundredRowsAndStops)
{
    AddReports(1, 450);
    // With 450 rows there is an update after 100, 200, 300 and 400 rows; the last 50 cause none.
    // The upper number in the message is not cut to the total, hence "400 to 499 of 450".
    struct Case {
        const char* how;
        std::vector<wxString> updates;
        int listed;
    } cases[] = {
        {"to the end",
         {"Asking Database", "Fetching 100 to 199 of 450", "Fetching 200 to 299 of 450",
          "Fetching 300 to 399 of 450", "Fetching 400 to 499 of 450"},
         450},
        {"Cancel",
         {"Asking Database", "Fetching 100 to 199 of 450", "Fetching 200 to 299 of 450"},
         200},
        {"Alt+.", {"Asking Database", "Fetching 100 to 199 of 450"}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new recorder for each case, since the callback set below refers to that case's dialog
        // and must not be called once it is gone.
        ProgressRecorder progress;
        int listed = -1;
        Search([&](KAVOSearcher& s) {
            const wxString how = c.how;
            progress.onUpdate = [&s, how](int value, const wxString&) {
                // The value is the number of rows fetched so far. Cancelling at 200 therefore
                // falls on "Fetching 200 to 299", and exactly 200 rows stay listed.
                if (how == "Cancel")
                    return value == 200;
                // The key is sent on each update, so also during "Asking Database", yet the fetch
                // is expected to go on to the first hundred rows and stop there.
                if (how == "Alt+.") {
                    // The key reaches the dialog while the progress dialog lets events through;
                    // the row being fetched is still listed.
                    wxKeyEvent key(wxEVT_CHAR_HOOK);
                    // wxKeyEvent has no setter for the key code, so the public member is written
                    // directly.
                    key.m_keyCode = '.';
                    key.SetAltDown(true);
                    key.SetEventObject(&s);
                    s.GetEventHandler()->ProcessEvent(key);
                }
                return false;
            };
            Type(s, "row");
            Click(&s, KAVOSearcher::ID_START);
            listed = s.GetList()->GetItemCount();
            EXPECT_TRUE(Enabled(s, KAVOSearcher::ID_OPEN));
            // Rows arrive in descending order of id, so a stopped fetch keeps the highest ids and
            // 450 is on top in all cases.
            EXPECT_EQ(s.GetList()->GetItemText(0, 0), "450") << "rows so far stay listed";
            Click(&s, KAVOSearcher::ID_CANCEL);
        });
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(progress.updates, c.updates);
        // Stops the test before the two entries are indexed below.
        ASSERT_GE(progress.shown.size(), 2u);
        EXPECT_EQ(progress.shown[0].message, "Building Question");
        EXPECT_EQ(progress.shown[0].maximum, 2);
        EXPECT_EQ(progress.shown[1].message, "Fetching Data");
        EXPECT_EQ(progress.shown[1].maximum, 450);
    }
}

TEST_F(SearcherTest, OpenReturnsTheSelectedRow)
{
    tdb.Exec("insert into reports(ID,name) values(7,'Sales'),(8,'Stock'),(9,'Staff')");
    struct Case {
        // All three names contain an S, so the list shows 9, 8, 7 from the top. Open takes the
        // second row and returns 8, activating the first returns 9, and Cancel returns 0.
        const char* how;
        unsigned id;
    } cases[] = {{"Open", 8}, {"activate", 9}, {"Cancel", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const wxString how = c.how;
        unsigned bells = 0;
        const unsigned id = Search(
            [&](KAVOSearcher& s) {
                wxListCtrl* list = s.GetList();
                EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED)
                    << "the first row is selected after a search";
                // Removes the selection that the search made, so that Open has nothing to return;
                // it must ring the bell once and leave the dialog open.
                list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
                const unsigned before = BellsRung();
                Click(&s, KAVOSearcher::ID_OPEN);
                bells = BellsRung() - before;
                ASSERT_TRUE(s.IsModal()) << "Open without a selection keeps the dialog open";
                if (how == "Open") {
                    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    Click(&s, KAVOSearcher::ID_OPEN);
                } else if (how == "activate") {
                    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    // The event is given no row index, so the id returned has to come from the
                    // selected row.
                    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, KAVOSearcher::ID_LIST);
                    activated.SetEventObject(list);
                    list->GetEventHandler()->ProcessEvent(activated);
                } else {
                    // A row is selected on purpose: the 0 must come from Cancel and not from a
                    // missing selection.
                    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    Click(&s, KAVOSearcher::ID_CANCEL);
                }
            },
            "S");
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(bells, 1u);
    }
}

TEST_F(SearcherTest, AFailingStatementIsLoggedAndTheDialogStaysOpen)
{
    // The recorder must exist before Search is called, because the passed text makes the dialog
    // search, and fail, before the driver runs.
    LogRecorder log;
    Search(
        [&](KAVOSearcher& s) {
            EXPECT_TRUE(s.IsModal());
            EXPECT_EQ(s.GetList()->GetItemCount(), 0);
            // The dialog must still take input after the failure, or the user could not correct
            // the search or cancel.
            EXPECT_TRUE(s.IsEnabled());
            Click(&s, KAVOSearcher::ID_CANCEL);
        },
        "x", "noSuchTable", {"name"});
    EXPECT_TRUE(log.Contains("nosuchtable"))
        << (log.Messages().empty() ? wxString() : log.Messages()[0]);
}
