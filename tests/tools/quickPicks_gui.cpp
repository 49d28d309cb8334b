/*
 * Drives the quick pick editor, and the chooser that its Test button opens, as a user would, and
 * compares what they show with the quickpicks table. Edit opens the editor, whose constructor
 * returns only when the dialog has closed, so the checks run in a driver queued beforehand. The
 * static helpers reach the controls by id, while Stored reads a row back from the database. For
 * Test, ExpectTest queues a second driver before the click, and that one copies what the chooser
 * shows into a Tried that outlives both dialogs.
 */
#include "db/kcDatabase.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tools/KAVOChooser.h"
#include "tools/KAVOQuickPicks.h"
#include "tools/fetchRows.h"
#include "tools/kcQueryList.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

using testing_support::BellsRung;
using testing_support::Click;
using testing_support::DbTest;
using testing_support::LogRecorder;
using testing_support::WhenModal;

namespace {

// The helpers take the editor by reference and are meant for use inside a driver, since the dialog
// exists only while Edit is running.
class QuickPicksTest : public DbTest {
protected:
    // Runs the editor with `drive` acting as the user.
    void Edit(std::function<void(KAVOQuickPicks&)> drive)
    {
        // Both the watchdog and the driver must be in place before the editor is constructed,
        // because nothing after that line runs until the dialog has closed.
        testing_support::Watchdog watchdog;
        WhenModal<KAVOQuickPicks>([drive](KAVOQuickPicks& q) {
            drive(q);
            // A driver may have closed the editor itself. Otherwise Done ends it here, also after
            // a failed ASSERT, which only returns from the driver's lambda.
            if (q.IsModal())
                Click(&q, KAVOQuickPicks::ID_DONE);
        });
        KAVOQuickPicks editor(nullptr, &db());
    }
    static std::vector<wxString> Entries(KAVOQuickPicks& q)
    {
        auto* list = static_cast<wxListBox*>(q.FindWindow(KAVOQuickPicks::ID_LIST));
        std::vector<wxString> entries;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            entries.push_back(list->GetString(i));
        return entries;
    }
    static int Selection(KAVOQuickPicks& q)
    {
        // Gives wxNOT_FOUND when no entry is selected.
        return static_cast<wxListBox*>(q.FindWindow(KAVOQuickPicks::ID_LIST))->GetSelection();
    }
    static void Select(KAVOQuickPicks& q, int index)
    {
        auto* list = static_cast<wxListBox*>(q.FindWindow(KAVOQuickPicks::ID_LIST));
        // SetSelection sends no event, so the editor would not notice the new selection; the event
        // that a user's click would cause is built and sent by hand.
        list->SetSelection(index);
        wxCommandEvent selected(wxEVT_LISTBOX, KAVOQuickPicks::ID_LIST);
        selected.SetEventObject(list);
        selected.SetInt(index);
        list->GetEventHandler()->ProcessEvent(selected);
    }
    static wxTextCtrl& Field(KAVOQuickPicks& q, int id)
    {
        // The result is dereferenced unchecked, so id must be that of one of the editor's text
        // fields.
        return *static_cast<wxTextCtrl*>(q.FindWindow(id));
    }
    // Class, title and query as the fields show them.
    static std::vector<wxString> Fields(KAVOQuickPicks& q)
    {
        return {Field(q, KAVOQuickPicks::ID_CLASS).GetValue(),
                Field(q, KAVOQuickPicks::ID_TITLE).GetValue(),
                Field(q, KAVOQuickPicks::ID_QUERY).GetValue()};
    }
    static bool Editable(KAVOQuickPicks& q)
    {
        // Save and Delete must be enabled or disabled together, so one value can stand for both; a
        // difference fails the test but does not stop it.
        const bool save = q.FindWindow(KAVOQuickPicks::ID_SAVE)->IsEnabled();
        EXPECT_EQ(q.FindWindow(KAVOQuickPicks::ID_DELETE)->IsEnabled(), save);
        return save;
    }
    wxString Stored(unsigned id, const char* column)
    {
        // NULL comes back as the text <null>, which keeps it apart from an empty text. The column
        // name goes into the statement as it is, so pass only plain column names.
        return db().QueryValue(
            wxString::Format("select if(%s is null,'<null>',%s) from quickpicks where id=%u",
                             column, column, id));
    }
    // What the chooser of Test shows: entry titles and, for each, the children of the first.
    struct Tried {
        std::vector<wxString> entries, children;
        std::vector<unsigned> ids;
        // Bells rung by Choose on the first child; stays 0 when there is no child to choose.
        unsigned bells = 0;
    };
    // Call this before clicking Test, since the click returns only after the chooser has closed.
    // The driver keeps a reference to tried, which must therefore live until then.
    static void ExpectTest(Tried& tried)
    {
        WhenModal<KAVOChooser>([&tried](KAVOChooser& c) {
            kcQueryList& tree = *c.GetTree();
            wxTreeItemIdValue cookie;
            const wxTreeItemId entry = tree.GetFirstChild(tree.GetRootItem(), cookie);
            for (wxTreeItemId i = entry; i.IsOk();
                 i = tree.GetNextChild(tree.GetRootItem(), cookie))
                tried.entries.push_back(tree.GetItemText(i));
            if (entry.IsOk()) {
                // Expanding comes before the children are read, so rows that the tree adds on
                // expansion are seen too.
                tree.Expand(entry);
                for (wxTreeItemId i = tree.GetFirstChild(entry, cookie); i.IsOk();
                     i = tree.GetNextChild(entry, cookie)) {
                    tried.children.push_back(tree.GetItemText(i));
                    // The cast is unchecked: each child must carry a kcQueryListItem as its item
                    // data.
                    tried.ids.push_back(
                        static_cast<kcQueryListItem*>(tree.GetItemData(i))->RowId());
                }
                if (tree.GetChildrenCount(entry) > 0) {
                    tree.SelectItem(tree.GetFirstChild(entry, cookie));
                    // BellsRung is a running count, so only the difference across the click
                    // belongs to Choose.
                    const unsigned before = BellsRung();
                    Click(&c, KAVOChooser::ID_CHOOSE);
                    tried.bells = BellsRung() - before;
                }
            }
            // Choose may already have closed the chooser; Cancel is pressed only if it is still
            // open, so that the click on Test can return.
            if (c.IsModal())
                Click(&c, KAVOChooser::ID_CANCEL);
        });
    }
};

}  // namespace

// NULL sorts before an empty text, and the two are shown differently: row 3 with two NULLs is
// "<empty>:<empty>", row 4 with two empty texts is just ":".
TEST_F(QuickPicksTest, ListsClassColonTitleOrderedByClassThenTitle)
{
    tdb.Exec(
        "insert into quickpicks(id,class,title) values(1,'B','x'),(2,'A','z'),(3,NULL,NULL),"
        "(4,'',''),(5,'A','y'),(6,NULL,'t')");
    Edit([](KAVOQuickPicks& q) {
        EXPECT_EQ(q.GetTitle(), "Quick Pick Editor");
        EXPECT_EQ(Entries(q), (std::vector<wxString>{"<empty>:<empty>", "<empty>:t", ":", "A:y",
                                                     "A:z", "B:x"}));
        // The ids run parallel to the entries: "A:y" is the fourth entry and 5 the fourth id.
        EXPECT_EQ(q.GetIds(), (std::vector<unsigned>{3, 6, 4, 5, 2, 1}));
        // With nothing selected there is no row to save or delete, yet Test is enabled because it
        // works on the fields.
        EXPECT_EQ(Selection(q), wxNOT_FOUND);
        EXPECT_FALSE(Editable(q));
        EXPECT_TRUE(q.FindWindow(KAVOQuickPicks::ID_TEST)->IsEnabled());
    });
}

TEST_F(QuickPicksTest, SaveStoresTheFieldsAndNewFillsTheListAgain)
{
    tdb.Exec(
        "insert into quickpicks(id,class,title,query) values(1,'People','Everybody',"
        "'select 1,''one''')");
    // Quotes of both kinds, a backslash and characters outside ASCII must survive the way into the
    // table and back.
    const wxString title = wxString::FromUTF8("Bob's \"best\" \\ 東京");
    Edit([&](KAVOQuickPicks& q) {
        Select(q, 0);
        EXPECT_EQ(q.GetCurrent(), 1u);
        EXPECT_EQ(Fields(q), (std::vector<wxString>{"People", "Everybody", "select 1,'one'"}));
        EXPECT_TRUE(Editable(q));

        Field(q, KAVOQuickPicks::ID_TITLE).SetValue(title);
        Field(q, KAVOQuickPicks::ID_CLASS).SetValue("");
        Field(q, KAVOQuickPicks::ID_QUERY).SetValue("select id,'it''s' from x\nwhere a='\\'");
        Click(&q, KAVOQuickPicks::ID_SAVE);
        EXPECT_EQ(Stored(1, "title"), title);
        EXPECT_EQ(Stored(1, "class"), "") << "an empty field is stored as an empty text";
        EXPECT_EQ(Stored(1, "query"), "select id,'it''s' from x\nwhere a='\\'");
        EXPECT_EQ(Entries(q), (std::vector<wxString>{"People:Everybody"}))
            << "the list keeps the old texts until it is filled again";

        // New adds a row and fills the list again. The saved row now has an empty class, which
        // sorts before "New", so the new row is at index 1.
        Click(&q, KAVOQuickPicks::ID_NEW);
        const unsigned fresh = q.GetCurrent();
        ASSERT_GT(fresh, 1u);
        EXPECT_EQ(Entries(q), (std::vector<wxString>{":" + title, "New:New Query"}));
        EXPECT_EQ(Selection(q), 1);
        EXPECT_EQ(Fields(q), (std::vector<wxString>{"New", "New Query", ""}));
        EXPECT_TRUE(Editable(q));
        EXPECT_NE(Stored(fresh, "created"), "<null>");
        // The query of a new row is NULL in the table although its field shows an empty text.
        EXPECT_EQ(Stored(fresh, "query"), "<null>");
    });
}

TEST_F(QuickPicksTest, DeleteAsksThenRemovesAtOnceAndTestStillTriesTheFields)
{
    tdb.Exec("create table people(id int primary key, name varchar(20))");
    tdb.Exec("insert into people values(3,'Ann'),(4,'Bob')");
    tdb.Exec(
        "insert into quickpicks(id,class,title,query) values(1,'People','Everybody',"
        "'select id,name from people order by id'),(2,'People','Nobody','select 1')");
    Tried tried;
    Edit([&](KAVOQuickPicks& q) {
        Select(q, 0);
        {
            // Each answer has its own block, so that No no longer applies when Yes is set up.
            testing_support::AnswerMessageBoxes no(wxID_NO);
            Click(&q, KAVOQuickPicks::ID_DELETE);
            ASSERT_EQ(no.Messages().size(), 1u);
            EXPECT_TRUE(no.Messages()[0].Contains("\"People : Everybody\"")) << no.Messages()[0];
        }
        EXPECT_EQ(db().QueryValue("select count(*) from quickpicks where id=1"), "1");
        {
            testing_support::AnswerMessageBoxes yes(wxID_YES);
            Click(&q, KAVOQuickPicks::ID_DELETE);
        }
        EXPECT_EQ(db().QueryValue("select count(*) from quickpicks where id=1"), "0");
        EXPECT_EQ(Entries(q), (std::vector<wxString>{"People:Nobody"}));
        EXPECT_EQ(Selection(q), wxNOT_FOUND);
        EXPECT_FALSE(Editable(q));
        EXPECT_EQ(Fields(q)[1], "Everybody") << "the fields keep the deleted texts";

        // The fields still hold the deleted quick pick, so Test runs its query on people and lists
        // Ann and Bob with the ids 3 and 4.
        ExpectTest(tried);
        Click(&q, KAVOQuickPicks::ID_TEST);
        EXPECT_TRUE(q.IsModal()) << "the editor is still open after Test";
    });
    // Only the tried title is listed, although "Nobody" is still stored: the chooser shows the
    // fields, not the table.
    EXPECT_EQ(tried.entries, (std::vector<wxString>{"Everybody"}));
    EXPECT_EQ(tried.children, (std::vector<wxString>{"Ann", "Bob"}));
    EXPECT_EQ(tried.ids, (std::vector<unsigned>{3, 4}));
    EXPECT_EQ(tried.bells, 0u);
}

TEST_F(QuickPicksTest, TestTriesUnsavedTexts)
{
    // An empty query gives an entry without children, so nothing is chosen. The query starting
    // with 'abc' gives a row whose id reads as 0, and choosing that row rings the bell once.
    struct Case {
        const char* title;
        const char* query;
        std::vector<wxString> children;
        std::vector<unsigned> ids;
        unsigned bells;  // Choose on the first child
    } cases[] = {
        {"Empty", "", {}, {}, 0},
        {"", "select 5,'five'", {"five"}, {5}, 0},
        {"Words", "select 'abc','not a number'", {"not a number"}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // A fresh Tried for each case, because the driver appends to its vectors.
        Tried tried;
        Edit([&](KAVOQuickPicks& q) {
            Field(q, KAVOQuickPicks::ID_TITLE).SetValue(c.title);
            Field(q, KAVOQuickPicks::ID_QUERY).SetValue(c.query);
            ExpectTest(tried);
            Click(&q, KAVOQuickPicks::ID_TEST);
        });
        EXPECT_EQ(tried.entries, (std::vector<wxString>{c.title}));
        EXPECT_EQ(tried.children, c.children);
        EXPECT_EQ(tried.ids, c.ids);
        EXPECT_EQ(tried.bells, c.bells);
        EXPECT_EQ(db().QueryValue("select count(*) from quickpicks"), "0") << "nothing saved";
    }
}

TEST_F(QuickPicksTest, DoneDropsUnsavedEditsAndAFailingListIsLogged)
{
    tdb.Exec("insert into quickpicks(id,class,title) values(1,'A','kept')");
    Edit([](KAVOQuickPicks& q) {
        Select(q, 0);
        // The title is changed but not saved; Edit then presses Done, which must leave the stored
        // row as it was.
        Field(q, KAVOQuickPicks::ID_TITLE).SetValue("changed");
    });
    EXPECT_EQ(Stored(1, "title"), "kept");

    tdb.Exec("drop table quickpicks");
    // The recorder has to exist before the editor opens, since the list is read, and fails, while
    // it opens.
    LogRecorder log;
    Edit([](KAVOQuickPicks& q) {
        EXPECT_TRUE(Entries(q).empty());
        Click(&q, KAVOQuickPicks::ID_SAVE);  // no current quick pick: nothing happens
        EXPECT_TRUE(q.IsModal());
    });
    EXPECT_TRUE(log.Contains("quickpicks"));
}
