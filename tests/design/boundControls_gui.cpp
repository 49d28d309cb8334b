/*
 * Tests the designer's controls that are each bound to one database cell, given by table, column
 * and row id. A control shows the stored value when it is built, and saving compares with the
 * database first, so a value refused or changed by someone else is noticed. Text fields add undo
 * and focus movement by keys; choices store an index or a text; the query field shows the joined
 * result of a select. The tests act on a control and then read the cell back over the fixture's
 * connection or a second one.
 */
#include "report/tables.h"
#include "design/kcChoice.h"
#include "design/kcItem.h"
#include "design/kcQuery.h"
#include "tests/design/designFixture.h"

#include <wx/stattext.h>
#include <wx/uiaction.h>

using design_testing::DesignTest;
using testing_support::LogRecorder;

namespace {

// Red text is how a field shows that the database refused its value, so the tests read the colour
// as the user would see it.
bool IsRed(const wxWindow* w) { return w->GetForegroundColour() == wxColour("RED"); }

// Hands the key straight to the field's handlers without going through the display. Nothing is
// typed by it, so it suits keys that the field handles itself, such as Enter and the arrows.
void Key(wxWindow* w, int code)
{
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = code;
    key.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(key);
}

}  // namespace

// Each test starts with a report and a query, both with a layout row under the same id, so one
// number addresses both tables of a pair.
class BoundFieldTest : public DesignTest {
protected:
    void SetUp() override
    {
        // The base class has to go first, as the rows below are made over its database connection.
        DesignTest::SetUp();
        report = db().NewRow(tables::kReports);
        db().NewRowWithId(tables::kReportLayouts, report);
        query = db().NewRow(tables::kReportQueries);
        db().NewRowWithId(tables::kReportQueryLayouts, query);
    }
    unsigned report = 0, query = 0;
};

TEST_F(BoundFieldTest, StoresTypedTextTrimmedAndClearingStoresNull)
{
    // The panel owns its child controls and destroys them, which is why the tests never delete
    // one.
    auto* width = new kcItem(panel, 1, tables::kReportLayouts, "width", &db(), report);
    EXPECT_EQ(width->GetName(), wxString::Format("%u", report));
    EXPECT_EQ(width->GetValue(), "");

    // ChangeValue sends no text event, so nothing is stored until Save is called.
    width->ChangeValue("12 ");
    width->Save();
    EXPECT_EQ(Cell(wxString::Format("select width from reportLayouts where id=%u", report)),
              "12");
    // Storing a value also stamps the row's time of change.
    EXPECT_FALSE(db().GetString(tables::kReportLayouts, "updated", report).empty());
    EXPECT_FALSE(IsRed(width));

    width->ChangeValue("");
    width->Save();
    // Asked of the database as a condition, because a read as text would show NULL and an empty
    // string alike.
    EXPECT_EQ(Cell(wxString::Format("select width is null from reportLayouts where id=%u",
                                    report)),
              "1");
    EXPECT_FALSE(IsRed(width));
    EXPECT_FALSE(width->IsModified());
}

// Only blanks at the end are cut: the added tab and space go, the two leading spaces stay. The
// quotes and the backslash have to survive being put into an SQL statement, and the umlaut the
// change of encoding.
TEST_F(BoundFieldTest, LeadingBlanksAndQuotesAreStoredAsTyped)
{
    auto* name = new kcItem(panel, 1, tables::kReports, "name", &db(), report);
    const wxString typed = "  O'Brien \\ \"Sales\" Ümlaut";
    name->ChangeValue(typed + "\t ");
    name->Save();
    EXPECT_EQ(db().GetString(tables::kReports, "name", report), typed);
    EXPECT_FALSE(IsRed(name));
}

TEST_F(BoundFieldTest, RefusedValueTurnsRedUntilTheFocusMoves)
{
    auto* x = new kcItem(panel, 1, tables::kReportQueryLayouts, "x", &db(), query);
    x->ChangeValue("1.5");
    x->Save();
    ASSERT_EQ(db().GetString(tables::kReportQueryLayouts, "x", query), "1.5");

    // The column takes numbers, so the database refuses "abc" and keeps 1.5. The field leaves the
    // typed text in place for correction and marks it.
    x->ChangeValue("abc");
    x->Save();
    EXPECT_TRUE(IsRed(x));
    EXPECT_TRUE(x->IsRefused());
    EXPECT_EQ(x->GetValue(), "abc");  // the typed text stays
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "x", query), "1.5");

    // Typing on after a refusal compares with what the database holds, not the refused text.
    x->ChangeValue("1.5");
    x->Save();
    EXPECT_FALSE(IsRed(x));

    x->ChangeValue("2,5x");
    x->Save();
    ASSERT_TRUE(IsRed(x));
    // The focus event is made by hand, so this test does not depend on the display giving the
    // field the focus.
    wxFocusEvent leave(wxEVT_KILL_FOCUS, x->GetId());
    leave.SetEventObject(x);
    x->GetEventHandler()->ProcessEvent(leave);
    EXPECT_FALSE(IsRed(x));
    // Leaving the field gives up the refused text: "2,5x" is replaced by the stored 1.5.
    EXPECT_EQ(x->GetValue(), db().GetString(tables::kReportQueryLayouts, "x", query));
}

TEST_F(BoundFieldTest, ChangeFromAnotherWorkstationWinsAndDropsTheKey)
{
    // SetField takes the value as SQL, which is why a text carries its own single quotes here.
    db().SetField(tables::kReports, "name", report, "'Invoices'");
    auto* name = new kcItem(panel, 1, tables::kReports, "name", &db(), report);
    ASSERT_EQ(name->GetValue(), "Invoices");

    auto other = tdb.SecondConnection();
    ASSERT_TRUE(other->IsConnected());
    other->SetField(tables::kReports, "name", report, "'Credit notes'");

    // The field still shows "Invoices" and now holds "InvoicesX". Save finds "Credit notes" in the
    // database instead of the value it last knew, so it shows that and drops the X rather than
    // writing over the other change.
    name->AppendText("X");
    name->Save();
    EXPECT_EQ(name->GetValue(), "Credit notes");
    EXPECT_EQ(db().GetString(tables::kReports, "name", report), "Credit notes");

    // The next key is stored again, on top of the other workstation's name.
    name->AppendText("!");
    name->Save();
    EXPECT_EQ(other->GetString(tables::kReports, "name", report), "Credit notes!");
}

TEST_F(BoundFieldTest, EnterAndArrowsMoveTheFocusExceptEnterInMultiLineText)
{
    auto* single = new kcItem(panel, 1, tables::kReports, "name", &db(), report);
    // Stands between the fields in the panel to show that a control which cannot take the focus is
    // passed over.
    new wxStaticText(panel, wxID_ANY, "not focusable");
    auto* multi = new kcItem(panel, 2, tables::kReportQueries, "query", &db(), query,
                             wxDefaultValidator, wxTE_MULTILINE);
    auto* last = new kcItem(panel, 3, tables::kReportQueries, "name", &db(), query);
    Place(single);
    EXPECT_EQ(NextFocusTarget(single, true), multi);
    EXPECT_EQ(NextFocusTarget(multi, false), single);
    EXPECT_EQ(NextFocusTarget(last, true), single);  // round the window

    // In the multi-line field Enter has to stay, as it begins a new line there; the arrows leave
    // both kinds of field.
    struct Case {
        kcItem* field;
        int key;
        wxWindow* focused;  // where the focus ends
    } cases[] = {
        {single, WXK_RETURN, multi}, {single, WXK_DOWN, multi},  {multi, WXK_UP, single},
        {multi, WXK_DOWN, last},     {multi, WXK_RETURN, multi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.field->SetFocus();
        testing_support::PumpEvents(30);
        // If the field does not have the focus to begin with, where it ends says nothing, so the
        // test stops here.
        ASSERT_EQ(wxWindow::FindFocus(), c.field) << "the display gives no keyboard focus";
        Key(c.field, c.key);
        testing_support::PumpEvents(30);
        EXPECT_EQ(wxWindow::FindFocus(), c.focused);
    }
}

// Real keys into a field whose owner stores it as the designer's editors do.
TEST_F(BoundFieldTest, CtrlZPutsBackAndStoresTheValuesBeforeEachStoredChange)
{
    db().SetField(tables::kReports, "name", report, "'Invoices'");
    db().SetField(tables::kReportQueries, "query", query, "'select 1'");
    // Text events rise from a field to its panel, so one handler there stores after every key.
    // Each key thus becomes a stored change, and an undo step, of its own.
    panel->Bind(wxEVT_TEXT, SaveSendingItem);
    auto* name = new kcItem(panel, 1, tables::kReports, "name", &db(), report);
    auto* text = new kcItem(panel, 2, tables::kReportQueries, "query", &db(), query,
                            wxDefaultValidator, wxTE_MULTILINE);
    // The sizer gives both fields a real size and place, which the pointer needs further down.
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(name, 0, wxEXPAND);
    box->Add(text, 1, wxEXPAND);
    panel->SetSizer(box);
    frame->Layout();
    testing_support::PumpEvents(50);

    struct Case {
        kcItem* field;
        const char* table;
        const char* column;
        unsigned id;
        wxString shown;
    } cases[] = {
        {name, tables::kReports, "name", report, "Invoices"},
        {text, tables::kReportQueries, "query", query, "select 1"},
    };
    wxUIActionSimulator keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        auto stored = [&] { return db().GetString(c.table, c.column, c.id); };
        // Without a window manager the keyboard goes to the window under the pointer.
        const wxRect at = c.field->GetScreenRect();
        keys.MouseMove(at.x + at.width / 2, at.y + at.height / 2);
        c.field->SetFocus();
        c.field->SetInsertionPointEnd();
        testing_support::PumpEvents(100);
        ASSERT_EQ(wxWindow::FindFocus(), c.field) << "the display gives no keyboard focus";
        // Loading the stored value is no change by the user, so there is nothing to undo yet.
        EXPECT_FALSE(c.field->CanUndo());
        for (char key : {'a', 'b'}) {
            keys.Char(key);
            testing_support::PumpEvents(50);
        }
        ASSERT_EQ(stored(), c.shown + "ab");
        EXPECT_TRUE(c.field->CanUndo());

        // Typing a and b stored "Invoicesa" and then "Invoicesab", so the first undo goes back to
        // "Invoicesa" and the second to "Invoices". Each step has to reach the database as well as
        // the field.
        const wxString steps[] = {c.shown + "a", c.shown};
        for (const wxString& step : steps) {
            keys.Char('z', wxMOD_CONTROL);
            testing_support::PumpEvents(100);
            EXPECT_EQ(c.field->GetValue(), step);
            EXPECT_EQ(stored(), step);
            EXPECT_FALSE(IsRed(c.field));
        }
        EXPECT_FALSE(c.field->CanUndo());
        keys.Char('z', wxMOD_CONTROL);  // nothing left: nothing changes
        testing_support::PumpEvents(100);
        EXPECT_EQ(stored(), c.shown);

        // Typing goes on at the end of what Undo put back.
        keys.Char('c');
        testing_support::PumpEvents(50);
        EXPECT_EQ(stored(), c.shown + "c");
    }
}

// A field keeps the values before its last kUndoDepth stored changes. Were the depth 10, the loop
// would store 1 to 15, and ten undos would lead back to 5.
TEST_F(BoundFieldTest, UndoKeepsItsDepthAndYieldsToAnotherWorkstation)
{
    auto* width = new kcItem(panel, 1, tables::kReportLayouts, "width", &db(), report);
    const auto stored = [&] { return db().GetString(tables::kReportLayouts, "width", report); };
    const size_t changes = kcItem::kUndoDepth + 5;
    for (size_t n = 1; n <= changes; ++n) {
        width->ChangeValue(wxString::Format("%zu", n));
        width->Save();
    }
    for (size_t n = 0; n < kcItem::kUndoDepth; ++n)
        width->Undo();
    EXPECT_EQ(stored(), "5");  // the first five changes are beyond the depth
    EXPECT_FALSE(width->CanUndo());

    // Another workstation's value is not undone: the undo finds it, shows it and stores nothing.
    width->ChangeValue("7");
    width->Save();
    ASSERT_TRUE(width->CanUndo());
    auto other = tdb.SecondConnection();
    ASSERT_TRUE(other->IsConnected());
    // The field last stored 7, and its undo would put back 5. It finds 9 instead, so it shows that
    // and forgets its history, as those older values no longer lead up to what is stored.
    other->SetField(tables::kReportLayouts, "width", report, "'9'");
    width->Undo();
    EXPECT_EQ(width->GetValue(), "9");
    EXPECT_EQ(stored(), "9");
    EXPECT_FALSE(width->CanUndo());
}

// An empty table name switches storing off, even though the column and row given would be valid
// for a report.
TEST_F(BoundFieldTest, InertFieldWithoutTableStoresNothing)
{
    auto* inert = new kcItem(panel, 1, "", "name", &db(), report);
    inert->ChangeValue("anything");
    inert->Save();
    EXPECT_TRUE(db().GetString(tables::kReports, "name", report).empty());
}

// kcChoice stores the position of the entry, counted from zero, so the stored 2 selects "Image".
// kcStringChoice stores the entry's text.
TEST_F(BoundFieldTest, ChoicesSelectAndStoreIndexOrText)
{
    const wxString types[] = {"Text", "String", "Image", "Report"};
    db().SetField(tables::kReportQueryLayouts, "type", query, "2");
    auto* type = new kcChoice(panel, 1, 4, types, tables::kReportQueryLayouts, "type", &db(),
                              query);
    EXPECT_EQ(type->GetSelection(), 2);
    design_testing::PickChoice(type, 3);  // no owner: store through the shared handler
    wxCommandEvent pick(wxEVT_CHOICE, 1);
    // The shared handler finds the choice to store through the event's sender, so the sender has
    // to be set by hand.
    pick.SetEventObject(type);
    StoreSendingChoice(pick);
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "type", query), "3");
    // Storing this choice leaves the time of change alone, unlike the width field tested above.
    EXPECT_TRUE(db().GetString(tables::kReportQueryLayouts, "updated", query).empty());

    auto* none = new kcChoice(panel, 2, 4, types, tables::kReportQueryLayouts, "DisplayPage",
                              &db(), query);
    EXPECT_EQ(none->GetSelection(), wxNOT_FOUND);
    wxCommandEvent nothing(wxEVT_CHOICE, 2);
    // With nothing selected the handler must not write, or wxNOT_FOUND, which is -1, would end up
    // in the column.
    none->OnChoice(nothing);
    EXPECT_TRUE(db().GetString(tables::kReportQueryLayouts, "DisplayPage", query).empty());

    const unsigned param = db().NewRow(tables::kReportParameters);
    db().SetField(tables::kReportParameters, "paramClass", param, "'Customers'");
    // The list is still empty when the control is built, so the stored text matches nothing yet.
    // Entries are appended first and Reload then selects "Customers", at index 1.
    auto* cls = new kcStringChoice(panel, 3, 0, nullptr, tables::kReportParameters, "paramClass",
                                   &db(), param);
    cls->Append("Products");
    cls->Append("Customers");
    cls->Reload();
    EXPECT_EQ(cls->GetSelection(), 1);
    // Selecting from code sends no event, so the handler is called directly afterwards.
    cls->SetSelection(0);
    wxCommandEvent pickText(wxEVT_CHOICE, 3);
    cls->OnChoice(pickText);
    EXPECT_EQ(db().GetString(tables::kReportParameters, "paramClass", param), "Products");

    db().SetField(tables::kReportParameters, "paramClass", param, "'Gone'");
    auto* stale = new kcStringChoice(panel, 4, 0, nullptr, tables::kReportParameters,
                                     "paramClass", &db(), param);
    // The stored "Gone" is not among the entries, so nothing is selected, rather than some other
    // entry that the row does not hold.
    stale->Append("Products");
    stale->Reload();
    EXPECT_EQ(stale->GetSelection(), wxNOT_FOUND);
}

// The titles are joined in the order of the query with nothing between them. The third row is NULL
// and ends the reading, so "d" is not reached and the text is "ab".
TEST_F(BoundFieldTest, QueryTextJoinsRowsUpToTheFirstEmptyOneAndLogsFailures)
{
    tdb.Exec("insert into quickpicks(ID,title) values (1,'a'),(2,'b'),(3,NULL),(4,'d')");
    auto* joined = new kcQuery(panel, 1, "", "select title from quickpicks order by ID", &db(),
                               wxTE_READONLY);
    EXPECT_EQ(joined->GetValue(), "ab");

    // Made only now, so the single message expected below is from the failing query.
    LogRecorder log;
    auto* failing = new kcQuery(panel, 2, "initial", "select nothing from noSuchTable", &db(),
                                wxTE_READONLY);
    // The failed query leaves the field empty and does not keep the text it was built with.
    EXPECT_EQ(failing->GetValue(), "");
    EXPECT_EQ(log.Messages().size(), 1u);
    // The server may report the table's name in lower case, so either spelling counts.
    EXPECT_TRUE(log.Contains("noSuchTable") || log.Contains("nosuchtable"));
}
