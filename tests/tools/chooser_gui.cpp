/*
 * Drives the chooser dialog and its query tree against a test database, from opening entries and
 * fetching rows to the id that Choose returns. Tests without a modal dialog add queries and expand
 * entries directly on the tree. The modal ones first register a WhenModal handler and then call
 * Choose, which blocks while the handler acts as the user and has to end the dialog; values
 * captured in the handler are checked afterwards. Later tests use an entry larger than one chunk,
 * holding back idle-time listing where they need rows still to come. Real key strokes go to
 * whichever window has the focus, so those tests raise the dialog, focus the tree and pump events
 * first.
 */
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"
#include "tests/tools/progressRecorder.h"
#include "tools/KAVOChooser.h"
#include "tools/KAVOSearcher.h"
#include "tools/kcQueryList.h"

#include <wx/listctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>

using testing_support::BellsRung;
using testing_support::Click;
using testing_support::DbTest;
using testing_support::LogRecorder;
using testing_support::WhenModal;
using tools_test::ProgressRecorder;

namespace {

// Gives the tests an empty people table and helpers that read the tree back as plain values. The
// reports and quickpicks tables are used by the tests too, but are not created here.
class ChooserTest : public DbTest {
protected:
    void SetUp() override
    {
        tdb.Exec(
            "create table people(id int unsigned primary key, last varchar(40), "
            "middle varchar(40), first varchar(40))");
    }
    // Both bounds are inclusive, because the rows come from MariaDB's sequence table: from 1 to
    // 250 inserts 250 rows, with ids 1 to 250 and last names p1 to p250. The middle name stays
    // NULL and the first name is empty. Ranges must not overlap ids already present, since id is
    // the primary key.
    void AddPeople(unsigned from, unsigned to)
    {
        tdb.Exec(
            wxString::Format("insert into people(id,last,first) select seq,concat('p',seq),"
                             "'' from seq_%u_to_%u",
                             from, to));
    }
    void AddQuickPick(const wxString& cls, const wxString& title, const wxString& query)
    {
        // Quote has to supply the surrounding quotes as well as the escaping, as the format string
        // has none around its %s.
        tdb.Exec(wxString::Format("insert into quickpicks(class,title,query) values(%s,%s,%s)",
                                  db().Quote(cls), db().Quote(title), db().Quote(query)));
    }
    // Returns the labels of the root's direct children in tree order, so a comparison checks the
    // sorting as well as the content.
    std::vector<wxString> TopLevel(kcQueryList& tree)
    {
        std::vector<wxString> titles;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree.GetFirstChild(tree.GetRootItem(), cookie); i.IsOk();
             i = tree.GetNextChild(tree.GetRootItem(), cookie))
            titles.push_back(tree.GetItemText(i));
        return titles;
    }
    std::vector<wxString> Children(kcQueryList& tree, const wxTreeItemId& item)
    {
        std::vector<wxString> labels;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree.GetFirstChild(item, cookie); i.IsOk();
             i = tree.GetNextChild(item, cookie))
            labels.push_back(tree.GetItemText(i));
        return labels;
    }
    // The index counts from 0, so 249 means the 250th child. A result of 0 is ambiguous: it stands
    // for an index past the last child, but also for a row whose id is not a number. The cast
    // requires every child of the item to carry a kcQueryListItem, so pass an entry here and not
    // the root.
    unsigned ChildId(kcQueryList& tree, const wxTreeItemId& item, std::size_t index)
    {
        wxTreeItemIdValue cookie;
        wxTreeItemId i = tree.GetFirstChild(item, cookie);
        for (std::size_t k = 0; k < index && i.IsOk(); ++k)
            i = tree.GetNextChild(item, cookie);
        return i.IsOk() ? static_cast<kcQueryListItem*>(tree.GetItemData(i))->RowId() : 0;
    }
    // Gives an invalid item when there are no children, so the caller needs an opened entry or one
    // known to have rows.
    wxTreeItemId FirstChildOf(kcQueryList& tree, const wxTreeItemId& item)
    {
        wxTreeItemIdValue cookie;
        return tree.GetFirstChild(item, cookie);
    }
};

}  // namespace

TEST_F(ChooserTest, OpeningFetchesRowsWithTwoProgressDialogsAndClosingDropsThem)
{
    AddPeople(1, 250);
    KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
    chooser.AddQuery("People", "select id,last from people order by id");
    kcQueryList& tree = *chooser.GetTree();
    const wxTreeItemId entry = FirstChildOf(tree, tree.GetRootItem());
    EXPECT_TRUE(tree.ItemHasChildren(entry)) << "an unopened entry shows its expand button";

    // The recorder has to exist before Expand, because the whole fetch runs inside that call.
    ProgressRecorder progress;
    tree.Expand(entry);
    EXPECT_TRUE(tree.IsExpanded(entry));
    EXPECT_EQ(tree.GetChildrenCount(entry, false), 250u);
    ASSERT_EQ(progress.shown.size(), 2u);
    // The first dialog covers the query itself and has one step; the second takes its maximum from
    // the number of rows, which is known by then.
    EXPECT_EQ(progress.shown[0].title, "Getting Information");
    EXPECT_EQ(progress.shown[0].message, "Asking Database");
    EXPECT_EQ(progress.shown[0].maximum, 1);
    EXPECT_EQ(progress.shown[1].message, "Fetching Data");
    EXPECT_EQ(progress.shown[1].maximum, 250);
    // Progress is reported when the row count reaches a multiple of 100, so 250 rows give two
    // updates, at 100 and 200. The upper end of the range is not cut to the total, hence "200 to
    // 299 of 250".
    EXPECT_EQ(progress.updates, (std::vector<wxString>{"Fetching 100 to 199 of 250",
                                                       "Fetching 200 to 299 of 250"}));
    EXPECT_EQ(Children(tree, entry)[0], "p1");
    EXPECT_EQ(ChildId(tree, entry, 249), 250u);
    EXPECT_TRUE(tree.IsEnabled());

    // Closing an entry throws its rows away, so reopening has to ask the database again. The two
    // people added in between make that visible: 250 children before, 252 after.
    tree.Collapse(entry);
    EXPECT_EQ(tree.GetChildrenCount(entry, false), 0u);
    EXPECT_TRUE(tree.ItemHasChildren(entry)) << "a closed entry can be opened again";

    AddPeople(251, 252);
    // Clearing drops the dialogs of the first opening, so the count below is about the second one
    // alone.
    progress.Clear();
    tree.Expand(entry);
    EXPECT_EQ(progress.CountShown("Asking Database"), 1u) << "the query runs again";
    EXPECT_EQ(tree.GetChildrenCount(entry, false), 252u);
    EXPECT_EQ(ChildId(tree, entry, 251), 252u);
}

TEST_F(ChooserTest, LabelsIdsAndEntriesThatGiveNothing)
{
    // These rows cover a NULL middle name, an empty one, and a row with nothing but its id.
    tdb.Exec(
        "insert into people values(7,'Smith',NULL,'John'),(8,'Doe','','Jane'),"
        "(9,NULL,NULL,NULL)");
    KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
    chooser.AddQuery("Labels", "select id,last,middle,first from people order by id");
    // Five rows come back: ids x7, x8 and x9, which are not numbers, then a NULL id and an empty
    // one. The last two are skipped, so three children remain.
    chooser.AddQuery("Odd ids",
                     "select concat('x',id),last from people union all "
                     "select NULL,'no id' union all select '','empty id'");
    chooser.AddQuery("Nothing", "select id,last from people where id>1000");
    chooser.AddQuery("Broken", "select nothing from nowhere");
    chooser.AddQuery("No query", "");
    kcQueryList& tree = *chooser.GetTree();
    // The items are gathered before anything is opened, in the order of the AddQuery calls, so
    // entries[3] is "Broken" in the checks below.
    std::vector<wxTreeItemId> entries;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = tree.GetFirstChild(tree.GetRootItem(), cookie); i.IsOk();
         i = tree.GetNextChild(tree.GetRootItem(), cookie))
        entries.push_back(i);
    ASSERT_EQ(entries.size(), 5u);

    // Set up before the loop, since the broken query logs its error while its entry is being
    // expanded.
    LogRecorder log;
    for (const wxTreeItemId& e : entries)
        tree.Expand(e);

    // The label joins the columns after the id with nothing in between, and NULL counts as empty
    // text: Smith, NULL and John give "SmithJohn". Row 9 has an id, so it is listed even though
    // its label is empty.
    EXPECT_EQ(Children(tree, entries[0]), (std::vector<wxString>{"SmithJohn", "DoeJane", ""}));
    EXPECT_EQ(ChildId(tree, entries[0], 0), 7u);

    // Rows without an id are skipped; an id that is no number gives 0.
    EXPECT_EQ(Children(tree, entries[1]), (std::vector<wxString>{"Smith", "Doe", ""}));
    EXPECT_EQ(ChildId(tree, entries[1], 0), 0u);

    EXPECT_EQ(tree.GetChildrenCount(entries[2]), 0u);
    EXPECT_FALSE(tree.ItemHasChildren(entries[2])) << "an empty result loses the expand button";

    EXPECT_EQ(tree.GetChildrenCount(entries[3]), 0u);
    EXPECT_TRUE(tree.ItemHasChildren(entries[3])) << "a failed query can be tried again";
    EXPECT_TRUE(log.Contains("nowhere")) << "the database error is logged";

    EXPECT_EQ(tree.GetChildrenCount(entries[4]), 0u);
    // Checked after all five openings, so neither the empty result, the failed query nor the
    // missing query may leave the tree disabled.
    EXPECT_TRUE(tree.IsEnabled());
}

TEST_F(ChooserTest, CancellingTheFetchKeepsTheRowsFetchedSoFar)
{
    AddPeople(1, 450);
    KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
    chooser.AddQuery("People", "select id,last from people order by id");
    kcQueryList& tree = *chooser.GetTree();
    const wxTreeItemId entry = FirstChildOf(tree, tree.GetRootItem());
    ProgressRecorder progress;
    // Returning true from onUpdate cancels the fetch. At value 200 the first 200 rows are already
    // in and are kept. The cancelling update is recorded as well, so there are two updates, where
    // a full fetch of 450 rows would report at 100, 200, 300 and 400.
    progress.onUpdate = [](int value, const wxString&) { return value == 200; };
    tree.Expand(entry);
    EXPECT_EQ(tree.GetChildrenCount(entry, false), 200u);
    EXPECT_EQ(progress.updates.size(), 2u);
}

TEST_F(ChooserTest, LoadClassListsUsableQuickPicksOfExactlyThatClass)
{
    // The first class name mixes a single quote, a backslash, double quotes and non-ASCII text, so
    // it matches only if quoting and encoding survive both the insert and the lookup. "B second"
    // is inserted before "A first" to show that the list is sorted by title. The picks with an
    // empty title or an empty query must not be listed.
    struct Pick {
        const char* cls;
        const char* title;
        const char* query;
    } picks[] = {
        {"Bob's \\ \"things\" 東京", "B second", "select 1,'b'"},
        {"Bob's \\ \"things\" 東京", "A first", "select 2,'a'"},
        {"Bob's \\ \"things\" 東京", "", "select 3,'untitled'"},
        {"Bob's \\ \"things\" 東京", "No query", ""},
        {"Bob's", "Other class", "select 4,'x'"},
        {"Reports", "All Reports", "select id,name from reports"},
    };
    for (const Pick& p : picks)
        AddQuickPick(wxString::FromUTF8(p.cls), p.title, p.query);
    // This adds a pick with a NULL title to the same class. Four backslashes in the C++ literal
    // are two in the SQL text, which the server reads as one, and the doubled single quote stands
    // for one quote.
    tdb.Exec(wxString::FromUTF8(
        "insert into quickpicks(class,title,query) values('Bob''s \\\\ \"things\" 東京',"
        "NULL,'select 5')"));

    // Class names are compared as plain text. The name containing "or" would list everything if it
    // were pasted into the query unquoted, and "%" would do so if it were matched as a pattern;
    // both must list nothing.
    struct Case {
        const char* cls;
        std::vector<wxString> titles;
    } cases[] = {
        {"Bob's \\ \"things\" 東京", {"A first", "B second"}},
        {"Bob's", {"Other class"}},
        {"bob's", {"Other class"}},  // the server compares classes without regard to case
        {"Reports", {"All Reports"}},
        {"x' or '1'='1", {}},
        {"%", {}},
        {"Nobody", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        LogRecorder log;
        KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        chooser.LoadClass(wxString::FromUTF8(c.cls));
        EXPECT_EQ(TopLevel(*chooser.GetTree()), c.titles);
        // The streamed message is evaluated only when the expectation fails, so element 0 is read
        // only from a list that has one.
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    }
}

TEST_F(ChooserTest, ButtonsFollowTheCallersChoice)
{
    // The first four fields are what the caller asks for, the last three what the dialog then
    // shows. A table name turns up in the New button's label without its final s, so "reports"
    // gives "&New report". Find needs both the request and the columns from SetTable. In the last
    // case Choose gets an empty table name, and the label falls back to the one given to SetTable.
    struct Case {
        bool showNew;
        const char* table;
        bool setColumns;
        bool showFind;
        bool newShown;
        const char* newLabel;
        bool findShown;
    } cases[] = {
        {true, "reports", true, true, true, "&New report", true},
        {true, "", false, true, true, "&New", false},
        {false, "", false, true, false, "&New", false},         // Find asked for, but no columns
        {false, "", true, false, false, "&New report", false},  // the table of SetTable
    };
    testing_support::Watchdog watchdog;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.showNew << c.table << c.setColumns << c.showFind);
        KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        if (c.setColumns)
            chooser.SetTable("reports", {"name", "created"});
        // Filled in by the handler while the dialog is up, and compared once Choose has returned.
        bool newShown = false, findShown = false;
        wxString label;
        WhenModal<KAVOChooser>([&](KAVOChooser& d) {
            newShown = d.FindWindow(KAVOChooser::ID_NEW)->IsShown();
            findShown = d.FindWindow(KAVOChooser::ID_FIND)->IsShown();
            label = d.FindWindow(KAVOChooser::ID_NEW)->GetLabel();
            // Pumping lets the focus settle before it is read.
            testing_support::PumpEvents(50);
            EXPECT_EQ(wxWindow::FindFocus(), d.GetTree()) << "the tree has the focus";
            // Something in the handler has to end the dialog, or Choose would not return.
            Click(&d, KAVOChooser::ID_CANCEL);
        });
        EXPECT_EQ(chooser.Choose(c.showNew, c.table, c.showFind), 0u);
        EXPECT_EQ(newShown, c.newShown);
        EXPECT_EQ(findShown, c.findShown);
        EXPECT_EQ(label, c.newLabel);
    }
}

TEST_F(ChooserTest, ChoosingARowReturnsItsId)
{
    tdb.Exec("insert into people(id,last) values(41,'Ann'),(42,'Bob')");
    AddQuickPick("People", "Everybody", "select id,last from people order by id");
    testing_support::Watchdog watchdog;

    // Ch&oose on a top-level entry only rings the bell; activating a child returns its id.
    {
        KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        chooser.LoadClass("People");
        // BellsRung is a running count, so the test compares the values before and after the
        // click.
        unsigned bells = 0;
        WhenModal<KAVOChooser>([&](KAVOChooser& d) {
            kcQueryList& tree = *d.GetTree();
            const wxTreeItemId entry = FirstChildOf(tree, tree.GetRootItem());
            tree.SelectItem(entry);
            const unsigned before = BellsRung();
            Click(&d, KAVOChooser::ID_CHOOSE);
            bells = BellsRung() - before;
            EXPECT_TRUE(d.IsModal());
            tree.Expand(entry);
            // GetNextChild continues from the cookie that GetFirstChild filled in, so both calls
            // have to share it. The query orders by id, which makes the second child Bob, with id
            // 42.
            wxTreeItemIdValue cookie;
            wxTreeItemId bob = tree.GetFirstChild(entry, cookie);
            bob = tree.GetNextChild(entry, cookie);
            tree.SelectItem(bob);
            // The activation event is handed straight to the tree's handlers, so this part depends
            // on neither focus nor real input. It also closes the dialog, as nothing else in the
            // handler does.
            wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, &tree, bob);
            tree.GetEventHandler()->ProcessEvent(activated);
        });
        EXPECT_EQ(chooser.Choose(false, "", false), 42u);
        EXPECT_EQ(bells, 1u);
    }
    // Enter in the tree activates the selected child; Ch&oose chooses it.
    for (const char* how : {"key up", "keyboard", "Choose"}) {
        SCOPED_TRACE(how);
        const wxString way = how;
        KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        chooser.LoadClass("People");
        WhenModal<KAVOChooser>([&](KAVOChooser& d) {
            kcQueryList& tree = *d.GetTree();
            const wxTreeItemId entry = FirstChildOf(tree, tree.GetRootItem());
            tree.Expand(entry);
            tree.SelectItem(FirstChildOf(tree, entry));
            if (way == "keyboard") {
                // The simulated key goes to the window that has the focus, so the dialog is raised
                // and the tree focused first, with time for both to take effect.
                d.Raise();
                tree.SetFocus();
                testing_support::PumpEvents(100);
                wxUIActionSimulator keyboard;
                keyboard.Char(WXK_RETURN);
                testing_support::PumpEvents(200);
            } else if (way == "key up") {
                // Sends just the key-up half of Enter directly to the tree, which shows that a
                // key-up alone chooses the selected child.
                wxKeyEvent key(wxEVT_KEY_UP);
                key.m_keyCode = WXK_RETURN;
                key.SetEventObject(&tree);
                tree.GetEventHandler()->ProcessEvent(key);
            } else {
                Click(&d, KAVOChooser::ID_CHOOSE);
            }
        });
        EXPECT_EQ(chooser.Choose(false, "", false), 41u);
    }
    // Cancel gives 0 even with a row selected.
    {
        KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        chooser.LoadClass("People");
        WhenModal<KAVOChooser>([&](KAVOChooser& d) {
            kcQueryList& tree = *d.GetTree();
            const wxTreeItemId entry = FirstChildOf(tree, tree.GetRootItem());
            tree.Expand(entry);
            tree.SelectItem(FirstChildOf(tree, entry));
            Click(&d, KAVOChooser::ID_CANCEL);
        });
        EXPECT_EQ(chooser.Choose(false, "", false), 0u);
    }
}

TEST_F(ChooserTest, NewMakesARowInTheTableOnly)
{
    testing_support::Watchdog watchdog;
    // The cases depend on their order because they share one database. The first adds a row to
    // reports; the second passes no table, must return 0, and must still find a count of 1.
    struct Case {
        const char* table;
        bool makesRow;
    } cases[] = {{"reports", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        WhenModal<KAVOChooser>([](KAVOChooser& d) { Click(&d, KAVOChooser::ID_NEW); });
        const unsigned id = chooser.Choose(true, c.table, false);
        const wxString rows = db().QueryValue("select count(*) from reports");
        if (c.makesRow) {
            EXPECT_GT(id, 0u);
            EXPECT_EQ(db().QueryValue(wxString::Format("select count(*) from reports where "
                                                       "id=%u and created is not null",
                                                       id)),
                      "1");
        } else {
            EXPECT_EQ(id, 0u);
            EXPECT_EQ(rows, "1") << "only the first case made a row";
        }
    }
}

TEST_F(ChooserTest, FindOpensTheSearcherAndReturnsTheRowItOpens)
{
    tdb.Exec(
        "insert into reports(id,name,created) values(5,'Sales','2026-01-02 03:04:05'),"
        "(6,'Stock',NULL)");
    testing_support::Watchdog watchdog;
    KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
    chooser.SetTable("reports", {"name", "created"});
    chooser.LoadClass("Reports");
    std::vector<wxString> listed;
    WhenModal<KAVOChooser>([&](KAVOChooser& d) {
        // The searcher's handler is registered from within the chooser's, before Find is pressed,
        // because the searcher runs as a second modal dialog on top of the first.
        WhenModal<KAVOSearcher>([&](KAVOSearcher& s) {
            EXPECT_EQ(s.GetTitle(), "Find");
            auto* text = static_cast<wxTextCtrl*>(s.FindWindow(KAVOSearcher::ID_TEXT));
            // The text matches inside the name without regard to case: "sto" finds Stock but not
            // Sales. The NULL creation time is listed as empty text, which gives "6|Stock|".
            text->SetValue("sto");
            Click(&s, KAVOSearcher::ID_START);
            wxListCtrl* list = s.GetList();
            for (long i = 0; i < list->GetItemCount(); ++i)
                listed.push_back(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1) + "|" +
                                 list->GetItemText(i, 2));
            // Opening the hit ends both dialogs. The chooser's handler does nothing after Find, so
            // the id 6 passes from the searcher through the chooser to the caller.
            Click(&s, KAVOSearcher::ID_OPEN);
        });
        Click(&d, KAVOChooser::ID_FIND);
    });
    EXPECT_EQ(chooser.Choose(true, "reports", true), 6u);
    EXPECT_EQ(listed, (std::vector<wxString>{"6|Stock|"}));
}

TEST_F(ChooserTest, TabInTheTreeMovesTheFocusThroughTheDialog)
{
    testing_support::Watchdog watchdog;
    struct Case {
        bool shift;
        // The tree sits between Cancel and Choose in the tab order, so Shift+Tab lands on Cancel
        // and Tab on Choose.
        int focusedId;
    } cases[] = {{true, KAVOChooser::ID_CANCEL}, {false, KAVOChooser::ID_CHOOSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift ? "Shift+Tab" : "Tab");
        KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        chooser.AddQuery("Entry", "select 1,'one'");
        // Starts as an id that matches neither button, so the check fails if no window has the
        // focus after the key.
        wxWindowID focused = wxID_NONE;
        WhenModal<KAVOChooser>([&](KAVOChooser& d) {
            kcQueryList& tree = *d.GetTree();
            d.Raise();
            tree.SetFocus();
            testing_support::PumpEvents(100);
            wxUIActionSimulator keyboard;
            keyboard.Char(WXK_TAB, c.shift ? wxMOD_SHIFT : wxMOD_NONE);
            testing_support::PumpEvents(200);
            if (wxWindow* w = wxWindow::FindFocus())
                focused = w->GetId();
            Click(&d, KAVOChooser::ID_CANCEL);
        });
        chooser.Choose(true, "reports", false);
        EXPECT_EQ(focused, c.focusedId);
    }
}

namespace {

// Many more rows than one chunk: an opening lists the first chunk, the rest come later.
constexpr unsigned kBigEntry = 2500;
// The bound keeps kChunk below 1250, so more than one further chunk remains after the first. The
// test that cancels at 1500 rows depends on it too, as it still needs rows to come at that point.
static_assert(kBigEntry > 2 * kcQueryList::kChunk, "the rows to come span chunks");

// While it lives, the program's idle time lists no rows to come (windows are sent no idle
// events; their own idle work still runs), so keys meet the end of the listed rows.
class NoIdleFilling {
public:
    NoIdleFilling() : m_mode(wxIdleEvent::GetMode())
    {
        // The idle mode is a program-wide setting. In this mode idle events go only to windows
        // that ask for them through their extra style.
        wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    }
    // Puts back the mode found on construction, so listing resumes where the object's scope ends.
    // Tests use that to switch from held-back to normal listing.
    ~NoIdleFilling() { wxIdleEvent::SetMode(m_mode); }

private:
    wxIdleMode m_mode;
};

// The ids of the children in the tree, in order.
std::vector<unsigned> ListedIds(kcQueryList& tree, const wxTreeItemId& entry)
{
    // This walks the items really present in the tree, so rows still to come are left out, unlike
    // in GetChildrenCount.
    std::vector<unsigned> ids;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = tree.GetFirstChild(entry, cookie); i.IsOk();
         i = tree.GetNextChild(entry, cookie))
        ids.push_back(static_cast<kcQueryListItem*>(tree.GetItemData(i))->RowId());
    return ids;
}

// The ids AddPeople(1, n) creates, in order; comparing against them catches missing, doubled and
// misplaced rows at once.
std::vector<unsigned> IdsFromOne(unsigned n)
{
    std::vector<unsigned> ids(n);
    for (unsigned i = 0; i < n; ++i)
        ids[i] = i + 1;
    return ids;
}

// Events are pumped after every key, so one key is handled before the next is sent.
void Keys(std::initializer_list<int> keys)
{
    wxUIActionSimulator keyboard;
    for (int key : keys) {
        keyboard.Char(key);
        testing_support::PumpEvents(150);
    }
}

// Lets events through until `done` holds; false when it did not within `seconds`. The window
// tests share the machine: a key and its progress dialogs may take a while to come through.
bool Until(const std::function<bool()>& done, int seconds = 5)
{
    // The condition is tested before each wait, so one that already holds costs no time, and once
    // more after the last, so a late success still counts. Fifty waits of 20 ms make a second: the
    // default of 5 allows 250 of them.
    for (int i = 0; i < seconds * 50 && !done(); ++i)
        testing_support::PumpEvents(20);
    return done();
}

// Lets the idle time list every row to come; false when it did not within ten seconds.
bool IdleUntilListed(kcQueryList& tree)
{
    // 500 waits of 20 ms are the ten seconds. Idle listing has to be on, so this must not run
    // while a NoIdleFilling lives.
    for (int i = 0; i < 500 && tree.RowsToCome() > 0; ++i)
        testing_support::PumpEvents(20);
    return tree.RowsToCome() == 0;
}

}  // namespace

TEST_F(ChooserTest, ABigEntryListsItsFirstChunkAndCountsTheRestAsChildren)
{
    AddPeople(1, kBigEntry);
    KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
    chooser.AddQuery("People", "select id,last from people order by id");
    chooser.AddQuery("Few", "select id,last from people where id<=3 order by id");
    kcQueryList& tree = *chooser.GetTree();
    const wxTreeItemId entry = FirstChildOf(tree, tree.GetRootItem());
    const wxTreeItemId few = tree.GetNextSibling(entry);

    // Without this, the idle time could list further rows before the first chunk is checked.
    NoIdleFilling noIdle;
    ProgressRecorder progress;
    tree.Expand(entry);
    ASSERT_EQ(progress.shown.size(), 2u);
    EXPECT_EQ(progress.shown[1].maximum, static_cast<int>(kBigEntry));
    // All rows are fetched on opening although only one chunk is listed, so there are 2500 / 100 =
    // 25 updates. The total is a multiple of 100, so the last update falls on the final row and
    // names a range beyond the end.
    ASSERT_EQ(progress.updates.size(), kBigEntry / 100);
    EXPECT_EQ(progress.updates.back(), "Fetching 2500 to 2599 of 2500");
    EXPECT_EQ(ListedIds(tree, entry), IdsFromOne(kcQueryList::kChunk));
    EXPECT_EQ(tree.RowsToCome(entry), kBigEntry - kcQueryList::kChunk);
    EXPECT_EQ(tree.GetChildrenCount(entry, false), kBigEntry) << "counts see every row";
    // This count is recursive: the two entries plus 2500 rows. "Few" is still closed and adds
    // nothing.
    EXPECT_EQ(tree.GetChildrenCount(tree.GetRootItem()), 2 + kBigEntry);
    EXPECT_EQ(tree.GetCount(), 2 + kBigEntry);

    // Another entry opens while the first still has rows to come; each keeps its own.
    tree.Expand(few);
    EXPECT_EQ(ListedIds(tree, few), (std::vector<unsigned>{1, 2, 3}));
    // Lists whatever the entry still has to come in one go. The total without an argument then
    // drops to 0, because the three rows of "Few" were listed on opening.
    tree.FillEntry(entry);
    EXPECT_EQ(tree.RowsToCome(), 0u);
    EXPECT_EQ(ListedIds(tree, entry), IdsFromOne(kBigEntry));
    EXPECT_EQ(Children(tree, entry).back(), wxString::Format("p%u", kBigEntry));

    // Cancelling keeps the rows fetched so far, listed or to come.
    tree.Collapse(entry);
    progress.Clear();
    // Cancelling at 1500 leaves one chunk listed and the others waiting. The count sees all 1500
    // straight away, and FillAll then lists the remainder.
    progress.onUpdate = [](int value, const wxString&) { return value == 1500; };
    tree.Expand(entry);
    EXPECT_EQ(tree.GetChildrenCount(entry, false), 1500u);
    tree.FillAll();
    EXPECT_EQ(ListedIds(tree, entry), IdsFromOne(1500));
}

TEST_F(ChooserTest, KeysReachEveryRowOfABigEntry)
{
    AddPeople(1, kBigEntry);
    AddQuickPick("People", "Everybody", "select id,last from people order by id");
    testing_support::Watchdog watchdog(60);
    // Each way has to reach a row that is not listed when the entry opens. The chosen value is the
    // id Choose must return; 0 marks the case that ends on the entry itself and is cancelled.
    struct Case {
        const char* how;
        unsigned chosen;
    } cases[] = {
        {"Down past the listed rows", kcQueryList::kChunk + 2},
        {"End", kBigEntry},
        {"typing the label", 2499},
        {"Home after End", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const wxString how = c.how;
        KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
        chooser.LoadClass("People");
        std::size_t listedAtOpen = 0;
        unsigned bells = 0;
        wxWindow* focusAfterOpen = nullptr;
        WhenModal<KAVOChooser>([&](KAVOChooser& d) {
            // Lives until the handler returns, so rows beyond the first chunk can appear only in
            // answer to the keys.
            NoIdleFilling noIdle;
            kcQueryList& tree = *d.GetTree();
            const wxTreeItemId entry = FirstChildOf(tree, tree.GetRootItem());
            d.Raise();
            tree.SetFocus();
            testing_support::PumpEvents(150);
            // Down selects the entry and Right opens it, as a user would.
            Keys({WXK_DOWN, WXK_RIGHT});
            EXPECT_TRUE(Until([&] { return tree.IsExpanded(entry); }));
            // The progress dialogs can take the focus while the entry opens. The result is not
            // checked here; focusAfterOpen records it for the check after Choose.
            Until([&] { return wxWindow::FindFocus() == &tree; });
            focusAfterOpen = wxWindow::FindFocus();
            // The children count includes rows to come, so the difference is the number really
            // listed.
            listedAtOpen = tree.GetChildrenCount(entry, false) - tree.RowsToCome(entry);
            if (how == "Down past the listed rows") {
                // The last child is the last listed row, whose id equals kChunk. Two Downs from
                // there lead to kChunk + 2, past what was listed.
                tree.SelectItem(tree.GetLastChild(entry));
                EXPECT_EQ(tree.GetSelectedId(), kcQueryList::kChunk);
                Keys({WXK_DOWN, WXK_DOWN});
            } else if (how == "End") {
                Keys({WXK_END});
            } else if (how == "typing the label") {
                wxUIActionSimulator keyboard;
                keyboard.Text("p2499");
                testing_support::PumpEvents(300);
            } else {
                Keys({WXK_END, WXK_HOME});
                // The root is not reachable by keys, so Home stops at the entry, the first item a
                // user can select.
                EXPECT_TRUE(Until([&] { return tree.GetSelection() == entry; }));
                const unsigned before = BellsRung();
                // Enter and Choose on the entry together ring one bell. Neither may close the
                // dialog, so it is cancelled here, and the return skips the Enter below that would
                // choose a row.
                Keys({WXK_RETURN});
                Click(&d, KAVOChooser::ID_CHOOSE);
                bells = BellsRung() - before;
                EXPECT_TRUE(d.IsModal()) << "a group is not chosen";
                Click(&d, KAVOChooser::ID_CANCEL);
                return;
            }
            Keys({WXK_RETURN});
        });
        EXPECT_EQ(chooser.Choose(false, "", false), c.chosen);
        EXPECT_EQ(listedAtOpen, kcQueryList::kChunk);
        EXPECT_EQ(focusAfterOpen, static_cast<wxWindow*>(chooser.GetTree()));
        if (how == "Home after End") {
            EXPECT_EQ(bells, 1u);
        }
    }
}

TEST_F(ChooserTest, ABigEntryClosedAndOpenedAgainListsEachRowOnce)
{
    AddPeople(1, kBigEntry);
    AddQuickPick("People", "Everybody", "select id,last from people order by id");
    testing_support::Watchdog watchdog(60);
    KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
    chooser.LoadClass("People");
    WhenModal<KAVOChooser>([&](KAVOChooser& d) {
        kcQueryList& tree = *d.GetTree();
        const wxTreeItemId entry = FirstChildOf(tree, tree.GetRootItem());
        d.Raise();
        tree.SetFocus();
        testing_support::PumpEvents(150);

        // Closed while rows are still to come: none of them turn up later.
        {
            // The block limits the held-back listing to the first opening and closing; after it,
            // idle time works normally again.
            NoIdleFilling noIdle;
            Keys({WXK_DOWN, WXK_RIGHT});
            EXPECT_TRUE(Until([&] { return tree.IsExpanded(entry); }));
            // Makes sure the entry is closed halfway through, which is the case this block is
            // about.
            EXPECT_GT(tree.RowsToCome(), 0u);
            EXPECT_TRUE(Until([&] { return wxWindow::FindFocus() == &tree; }));
            Keys({WXK_LEFT});
            EXPECT_TRUE(Until([&] { return !tree.IsExpanded(entry); }));
            EXPECT_EQ(tree.GetChildrenCount(entry), 0u);
            // Closing has to discard the waiting rows too, or idle time would later add them to a
            // closed or reopened entry.
            EXPECT_EQ(tree.RowsToCome(), 0u);
            EXPECT_TRUE(tree.ItemHasChildren(entry));
            // The next key goes wherever the focus is, so the test cannot continue until the tree
            // has it back.
            EXPECT_TRUE(Until([&] { return wxWindow::FindFocus() == &tree; }))
                << "the tree keeps the focus";
        }
        // Inserted while the entry is closed, so id 2501 can show up only if the query runs again.
        tdb.Exec(
            wxString::Format("insert into people(id,last) values(%u,'late')", kBigEntry + 1));
        // Opened again, the idle time lists the rest; the rows are the current ones, once.
        Keys({WXK_RIGHT});
        EXPECT_TRUE(Until([&] { return tree.IsExpanded(entry); }));
        EXPECT_TRUE(Until([&] { return wxWindow::FindFocus() == &tree; }))
            << "the tree keeps the focus";
        EXPECT_TRUE(IdleUntilListed(tree));
        // An exact match with 1 to 2501 rules out leftovers from the first opening as well as rows
        // listed twice.
        EXPECT_EQ(ListedIds(tree, entry), IdsFromOne(kBigEntry + 1));
        // Closed and opened once all are in: once again.
        Keys({WXK_LEFT});
        EXPECT_TRUE(Until([&] { return !tree.IsExpanded(entry); }));
        EXPECT_TRUE(Until([&] { return wxWindow::FindFocus() == &tree; }));
        Keys({WXK_RIGHT});
        EXPECT_TRUE(Until([&] { return tree.IsExpanded(entry); }));
        EXPECT_TRUE(Until([&] { return wxWindow::FindFocus() == &tree; }));
        EXPECT_TRUE(IdleUntilListed(tree));
        EXPECT_EQ(ListedIds(tree, entry), IdsFromOne(kBigEntry + 1));
        // With all rows listed, End selects the last one, so Choose returns the late row's id,
        // 2501.
        Keys({WXK_END});
        Click(&d, KAVOChooser::ID_CHOOSE);
    });
    EXPECT_EQ(chooser.Choose(false, "", false), kBigEntry + 1);
}

TEST_F(ChooserTest, AfterFindIsClosedTheTreeTakesTheNextKey)
{
    AddQuickPick("People", "A first", "select 1,'a'");
    AddQuickPick("People", "B second", "select 2,'b'");
    testing_support::Watchdog watchdog(30);
    KAVOChooser chooser(&db(), nullptr, wxID_ANY, wxCAPTION | wxSYSTEM_MENU);
    // Find is shown only when a table has columns, so this is needed for the button to be there to
    // click.
    chooser.SetTable("people", {"last"});
    chooser.LoadClass("People");
    wxString selectedAfter;
    bool searched = false;
    WhenModal<KAVOChooser>([&](KAVOChooser& d) {
        kcQueryList& tree = *d.GetTree();
        tree.SelectItem(FirstChildOf(tree, tree.GetRootItem()));
        testing_support::PumpEvents(200);
        // Find, pressed with the mouse; its dialog closed with Escape once it runs.
        testing_support::WhenShownTimer closer([&] {
            auto* searcher = testing_support::ModalDialog<KAVOSearcher>();
            if (!searcher)
                return false;
            searched = true;
            testing_support::PumpEvents(200);
            wxUIActionSimulator().Char(WXK_ESCAPE);
            testing_support::PumpEvents(200);
            // If Escape has not ended the searcher, it is ended here, so the test goes on to its
            // checks instead of staying in the modal loop.
            if (searcher->IsModal())
                searcher->EndModal(wxID_CANCEL);
            return true;
        });
        // The click is real input, so it needs the button's place on the screen; the middle of its
        // rectangle is used.
        const wxRect find = d.FindWindow(KAVOChooser::ID_FIND)->GetScreenRect();
        wxUIActionSimulator input;
        input.MouseMove(find.x + find.width / 2, find.y + find.height / 2);
        testing_support::PumpEvents(100);
        input.MouseClick();
        testing_support::PumpEvents(500);
        // The first key after it moves in the list.
        input.Char(WXK_DOWN);
        testing_support::PumpEvents(300);
        // Down moves the selection from "A first" to "B second" only if the tree has the focus
        // again. Had it stayed on the Find button, the selection would not have changed.
        if (tree.GetSelection().IsOk())
            selectedAfter = tree.GetItemText(tree.GetSelection());
        Click(&d, KAVOChooser::ID_CANCEL);
    });
    EXPECT_EQ(chooser.Choose(false, "", true), 0u);
    // Without this check the test could pass with the searcher never opened, since the key alone
    // would move the selection.
    EXPECT_TRUE(searched);
    EXPECT_EQ(selectedAfter.ToStdString(), "B second");
}
