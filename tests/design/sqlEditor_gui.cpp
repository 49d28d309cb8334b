/*
 * Drives the SQL editor through a real window with simulated keys and clicks, against a test
 * database. The fixture makes two small tables, a report with one query and one parameter; a test
 * then opens the query's dialog or places editors on the fixture's panel. What is typed travels
 * from the control to the stored column, and the tests compare the control's text with the column
 * after each step. Key input needs the field to hold the focus, so Focus comes before Type and
 * Press. Checks must leave the tables as they were, which is tested by reading the rows again.
 */
#include "report/tables.h"
#include "design/kcItem.h"
#include "design/kcSqlItem.h"
#include "design/kcSqlNames.h"
#include "design/krQuery.h"
#include "design/krQueryEditor.h"
#include "design/krTargetEditor.h"
#include "tests/design/designFixture.h"
#include "tests/support/serverStatus.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using design_testing::DesignTest;
using storedCodes::ParameterType;

namespace {

bool Has(const std::vector<wxString>& items, const wxString& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// An unset and an empty VEXA_SHOT_DIR both fall back to the test home. The directory is created
// here, so a caller can write to the path at once.
std::string ShotPath(const std::string& name)
{
    const char* dir = std::getenv("VEXA_SHOT_DIR");
    const std::string base = dir && *dir ? dir : testing_support::TestHome();
    std::filesystem::create_directories(base);
    return base + "/" + name;
}

// A statement of thirty lines with every part the editor colours.
const char* const kLongStatement =
    "-- The people born since the report's date, with their orders\n"
    "select p.id,\n"
    "       p.name,\n"
    "       p.born,\n"
    "       count(o.id) as orders,\n"
    "       coalesce(sum(o.total), 0) as total,\n"
    "       concat(upper(left(p.name, 1)), lower(substring(p.name, 2))) as shown,\n"
    "       if(p.born > '%since%', 'new', 'old') as kind\n"
    "from people p\n"
    "left join orders o on o.personId = p.id\n"
    "    and o.total >= 12.50\n"
    "where p.born >= '%since%'\n"
    "  and p.name like 'A%'\n"
    "  and (p.id in (1, 2, 3)\n"
    "       or p.name = \"Ada\")\n"
    "/* every person once,\n"
    "   whatever they ordered */\n"
    "group by p.id, p.name, p.born\n"
    "having count(o.id) >= 0\n"
    "order by total desc,\n"
    "         p.name\n"
    "limit 100\n"
    "-- line 23\n"
    "-- line 24\n"
    "-- line 25\n"
    "-- line 26\n"
    "-- line 27\n"
    "-- line 28\n"
    "-- line 29\n"
    "-- line 30";

}  // namespace

// Holds one report whose query the tests edit. The names cache belongs to the fixture and is
// handed to the editors by pointer, so it has to outlive them.
class SqlEditorTest : public DesignTest {
protected:
    // The base class comes first because db() and tdb are used right after it. The layout row
    // takes the report's own id, and the parameter is tied to the report by reportId, which is how
    // completion can offer %since%.
    void SetUp() override
    {
        DesignTest::SetUp();
        // The fixture's own small tables.
        tdb.Exec("create table people (id int primary key, name varchar(60), born date)");
        // These two rows are what later tests count or list to show that a checked statement did
        // not run.
        tdb.Exec("insert into people values (1,'Ada','1815-12-10'),(2,'Alan','1912-06-23')");
        tdb.Exec("create table orders (id int primary key, personId int, total decimal(9,2))");
        report = db().NewRow(tables::kReports);
        db().NewRowWithId(tables::kReportLayouts, report);
        query = krQuery::CreateQuery(&db(), report);
        const unsigned parameter = db().NewRow(tables::kReportParameters);
        db().SetField(tables::kReportParameters, "reportId", parameter,
                      wxString::Format("%u", report));
        db().SetField(tables::kReportParameters, "name", parameter, "'since'");
        db().SetField(tables::kReportParameters, "paramType", parameter, "0");
        db().SetField(tables::kReportParameters, "runOrder", parameter, "1");
    }
    // The editor holds pointers to the database and to names, so it is destroyed before the base
    // class takes its part down. Tests that never call OpenEditor leave the pointer null.
    void TearDown() override
    {
        if (editor)
            editor->Destroy();
        DesignTest::TearDown();
    }

    // The dialog is shown without ShowModal, so the test goes on while it is open. It loads the
    // query when it is made, so a test that needs a starting text stores it before this call. The
    // events are pumped first because Focus reads the field's place on the screen.
    kcSqlItem* OpenEditor()
    {
        editor = new krQueryEditor(frame, &db(), query, nullptr, &names);
        editor->Show();
        testing_support::PumpEvents(200);
        kcSqlItem* field = editor->QueryText()->Field();
        Focus(field);
        return field;
    }
    // Without a window manager the keyboard goes to the window under the pointer.
    void Focus(wxWindow* window)
    {
        const wxRect at = window->GetScreenRect();
        keys.MouseMove(at.x + at.width / 2, at.y + at.height / 2);
        window->SetFocus();
        testing_support::PumpEvents(100);
        // A failed ASSERT leaves only this function; the calling test goes on, and its key presses
        // then go elsewhere. The first failure in the log is the one to read.
        ASSERT_EQ(wxWindow::FindFocus(), window) << "the display gives no keyboard focus";
    }
    // Each character as its key on a US keyboard, with Shift where it takes it.
    void Type(const wxString& text)
    {
        // The two strings run in parallel: a character found in the first is sent as the key at
        // the same index in the second. '%' is at index 5, where the second has '5', so it is sent
        // as Shift+5. Changing one string means changing the other at the same place.
        const wxString shifted = "~!@#$%^&*()_+{}|:\"<>?";
        const wxString plain = "`1234567890-=[]\\;',./";
        for (wxUniChar c : text) {
            const int at = shifted.Find(c);
            if (at != wxNOT_FOUND)
                keys.Char(plain[at].GetValue(), wxMOD_SHIFT);
            else
                keys.Char(c.GetValue());
            // Pumping after each key lets its handlers finish before the next one, which the tests
            // that count stores per key depend on.
            testing_support::PumpEvents(30);
        }
    }
    void Press(int key, int modifiers = wxMOD_NONE)
    {
        keys.Char(key, modifiers);
        testing_support::PumpEvents(80);
    }
    wxString Stored() { return db().GetString(tables::kReportQueries, "query", query); }
    // The server counts UPDATE statements for each session, so writes made over a second
    // connection are not in this number. Only differences between two readings mean something, as
    // SetUp's own writes may already be counted.
    long Updates() { return testing_support::SessionStatus(db(), "Com_update"); }

    unsigned report = 0, query = 0;
    kcSqlNames names;
    krQueryEditor* editor = nullptr;
    wxUIActionSimulator keys;
};

TEST_F(SqlEditorTest, CompletionOffersKeywordsTablesColumnsAndParameters)
{
    kcSqlItem* field = OpenEditor();
    Type("sel");
    // Ctrl+Space asks for the list; further down it opens from the typing alone.
    Press(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(field->AutoCompActive());
    EXPECT_TRUE(Has(field->Offered(), "SELECT"));
    EXPECT_EQ(field->AutoCompGetCurrentText(), "SELECT");
    Press(WXK_RETURN);
    EXPECT_EQ(field->GetValue(), "SELECT");
    // The accepted word replaces the typed "sel" and is stored just as a key press would be,
    // without leaving the field.
    EXPECT_EQ(Stored(), "SELECT");

    Type(" * from pe");
    ASSERT_TRUE(field->AutoCompActive());
    EXPECT_TRUE(Has(field->Offered(), "people"));
    EXPECT_EQ(field->AutoCompGetCurrentText(), "people");
    Press(WXK_RETURN);
    EXPECT_EQ(field->GetValue(), "SELECT * from people");

    Type(" where people.");
    ASSERT_TRUE(field->AutoCompActive());
    // The columns come sorted by name, not in the order id, name, born of the create statement.
    EXPECT_EQ(field->Offered(), (std::vector<wxString>{"born", "id", "name"}));
    // Escape closes the list and leaves the dialog open.
    Press(WXK_ESCAPE);
    EXPECT_FALSE(field->AutoCompActive());
    EXPECT_TRUE(editor->IsShown());

    Type("born > '%si");
    ASSERT_TRUE(field->AutoCompActive());
    EXPECT_EQ(field->Offered(), std::vector<wxString>{"%since%"});
    Press(WXK_RETURN);
    // Accepting replaces only "%si" with "%since%". The opening quote stays and no closing one is
    // added, so the text ends in an open literal.
    EXPECT_EQ(field->GetValue(), "SELECT * from people where people.born > '%since%");
    EXPECT_EQ(Stored(), field->GetValue());
    // The names were read once for the page, however often the list was shown.
    EXPECT_EQ(names.Reads(), 1u);
    // F5 is the way to have the names read again, for instance after a table was added.
    Press(WXK_F5);
    EXPECT_EQ(names.Reads(), 2u);
}

TEST_F(SqlEditorTest, TypingStoresOncePerKeyAndAnotherWorkstationsChangeWins)
{
    db().SetField(tables::kReportQueries, "query", query, "'select 1'");
    kcSqlItem* field = OpenEditor();
    EXPECT_EQ(field->GetValue(), "select 1");
    // Loading the stored text must not be an undo step, or Ctrl+Z would empty the query.
    EXPECT_FALSE(field->CanUndo());
    field->DocumentEnd();

    const long before = Updates();
    // Each entry is the whole value expected after one more key; its last character is the key to
    // press.
    for (const wxString typed : {"select 1a", "select 1ab", "select 1abc"}) {
        Type(typed.Last());
        EXPECT_EQ(Stored(), typed);
    }
    // One store per key: the value and its "updated" stamp.
    EXPECT_EQ(Updates() - before, 3 * 2);
    EXPECT_FALSE(field->IsRefused());

    auto other = tdb.SecondConnection();
    ASSERT_TRUE(other->IsConnected());
    // This write goes past the editor, which still shows "select 1abc" and takes that for the
    // stored value.
    other->SetField(tables::kReportQueries, "query", query, "'select 2'");
    Type("x");  // lost to the other workstation's value
    EXPECT_EQ(field->GetValue(), "select 2");
    EXPECT_EQ(Stored(), "select 2");
    // The undo history is dropped with the replaced text, so undo cannot bring back and store a
    // value the other workstation has overwritten.
    EXPECT_FALSE(field->CanUndo());
    Type("y");
    // The second connection does the reading, which shows that the new text has reached the
    // server. The caret was left at the end, so "y" follows "select 2".
    EXPECT_EQ(other->GetString(tables::kReportQueries, "query", query), "select 2y");

    // The control's own undo, stored as typing is.
    Press('z', wxMOD_CONTROL);
    EXPECT_EQ(field->GetValue(), "select 2");
    EXPECT_EQ(Stored(), "select 2");
}

TEST_F(SqlEditorTest, RefusedValueTurnsRedUntilTheFocusMoves)
{
    // Text events climb from the field to its parents, so a handler on the panel is enough to
    // receive them. In the query's dialog no such binding is needed by the test.
    panel->Bind(wxEVT_TEXT, SaveSendingItem);
    auto* editorPanel = new kcSqlEditor(panel, 1, tables::kReportQueryLayouts, "x", &db(), query,
                                        nullptr, {});
    auto* other = new wxTextCtrl(panel, 2);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(editorPanel, 1, wxEXPAND);
    box->Add(other, 0, wxEXPAND);
    panel->SetSizer(box);
    frame->Layout();
    testing_support::PumpEvents(50);
    kcSqlItem* field = editorPanel->Field();
    Focus(field);
    Type("2");
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "x", query), "2");
    EXPECT_FALSE(field->IsRefused());
    // The column takes "2" but not "2a". The refusal leaves the column at "2", while the field
    // keeps what was typed so that it can be corrected.
    Type("a");
    EXPECT_TRUE(field->IsRefused());
    EXPECT_EQ(field->GetForegroundColour(), wxColour("RED"));
    EXPECT_EQ(field->GetValue(), "2a");  // the typed text stays
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "x", query), "2");

    // Leaving the field gives up the refused text: the stored "2" comes back and the red goes.
    Focus(other);
    EXPECT_FALSE(field->IsRefused());
    EXPECT_EQ(field->GetValue(), "2");
    EXPECT_NE(field->GetForegroundColour(), wxColour("RED"));
}

TEST_F(SqlEditorTest, CheckMarksTheErrorPlaceAndNamesTheColumnsWithoutChangingAnything)
{
    panel->Bind(wxEVT_TEXT, SaveSendingItem);
    auto* single = new kcSqlEditor(panel, 1, tables::kReportQueries, "query", &db(), query,
                                   nullptr, {{"since", ParameterType::kDate}});
    // The last argument lets this editor hold several statements, and it gets no parameters. The
    // first holds one statement and knows %since% as a date.
    auto* several = new kcSqlEditor(panel, 2, tables::kStoredReports, "initQuery", &db(),
                                    db().NewRow(tables::kStoredReports), nullptr, {}, true);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(single, 1, wxEXPAND);
    box->Add(several, 1, wxEXPAND);
    panel->SetSizer(box);
    frame->Layout();
    testing_support::PumpEvents(50);

    // Gives the rows as one string, "1Ada,2Alan" for the fixture's. Had the checked update been
    // carried out it would read "1gone,2gone", and after the delete there would be no rows to
    // list.
    const auto people = [&] {
        return Cell("select group_concat(id, name order by id) from people");
    };
    const wxString everyone = people();
    struct Case {
        kcSqlEditor* editor;
        const char* text;
        bool valid;
        int line;            // of the mark, from 0; -1 for none
        const char* marked;  // the text at the mark
        const char* outcome;
    } cases[] = {
        {single, "select id, name\nfrom people\nwhere id = = 1", false, 2, "=",
         "Syntax error near '= 1' at line 3"},
        {single, "select nme\nfrom people", false, 0, "nme", "nme"},
        {single, "select id, name as who\nfrom people\nwhere born < '%since%'", true, -1, "",
         "The statement is valid; it returns id, who"},
        {single, "delete from people", true, -1, "", "The statement is valid"},
        {single, "update people set name = 'gone'", true, -1, "", "The statement is valid"},
        {several, "update people set name = 'gone';\ndelete from people;\n\nselect * from nosuch",
         false, 3, "nosuch", "nosuch"},
        {several,
         "delete from people where id = 1;\ninsert into people values (3, 'Grace', null)", true,
         -1, "", "The statement is valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kcSqlItem* field = c.editor->Field();
        field->SetText(c.text);
        testing_support::PumpEvents(30);
        const SqlCheck check = c.editor->Check();
        EXPECT_EQ(check.valid, c.valid) << check.error;
        EXPECT_EQ(field->MarkedLine(), c.line);
        if (c.line >= 0) {
            ASSERT_NE(check.errorAt, wxString::npos);
            // errorAt counts characters from the start of the text, line breaks included. For
            // "select nme" it is 7 with a length of 3, which cuts out "nme".
            EXPECT_EQ(wxString(c.text).Mid(check.errorAt, check.errorLength), c.marked);
            EXPECT_EQ(field->GetCurrentLine(), c.line);
        }
        EXPECT_TRUE(c.editor->Outcome().Contains(c.outcome)) << c.editor->Outcome();
        // Compared after each case, so a statement that ran is blamed on the right text. The valid
        // deletes and updates matter most here.
        EXPECT_EQ(people(), everyone);
    }

    // F9 in the field and the button check too; typing takes the mark away.
    kcSqlItem* field = single->Field();
    // The condition after "where" is missing, so the error lies at the end of the text. Adding "
    // id" below makes the statement valid.
    field->SetText("select id from people where");
    Focus(field);
    Press(WXK_F9);
    EXPECT_EQ(field->MarkedLine(), 0);
    EXPECT_TRUE(single->Outcome().StartsWith("Syntax error near")) << single->Outcome();
    field->DocumentEnd();
    Type(" id");
    // The mark goes with the first change, before any new check, as its place may no longer fit
    // the text.
    EXPECT_EQ(field->MarkedLine(), -1);
    testing_support::RealClick(single->FindWindow(kcSqlEditor::kCheckId));
    testing_support::PumpEvents(100);
    EXPECT_EQ(single->Outcome(), "The statement is valid; it returns id");
}

TEST_F(SqlEditorTest, StoredReportStatementsGetTheSameEditor)
{
    const unsigned stored = db().NewRow(tables::kStoredReports);
    db().SetField(tables::kStoredReports, "initQuery", stored, "'delete from people;'");
    // Set at the end of the lambda, so the test fails if the dialog never opened or the lambda
    // returned early.
    bool checked = false;
    // The statement only constructs the editor, so the constructor itself shows the dialog and
    // returns once it is closed.
    wxTEST_DIALOG({ krTargetEditor storedEditor(panel, &db(), stored, &names); },
                  design_testing::ExpectWith<krTargetEditor>([&](krTargetEditor* ed) {
                      struct Case {
                          int id;
                          bool several;
                      } cases[] = {{krTargetEditor::kParamQueryId, false},
                                   {krTargetEditor::kInitQueryId, true},
                                   {krTargetEditor::kCleanQueryId, true}};
                      for (const Case& c : cases) {
                          auto* field = dynamic_cast<kcSqlItem*>(ed->FindWindow(c.id));
                          // EXPECT with an if stands in for ASSERT, which cannot be used in a
                          // lambda that returns a value.
                          EXPECT_NE(field, nullptr) << c.id;
                          if (field) {
                              EXPECT_EQ(field->HoldsSeveral(), c.several);
                          }
                      }
                      auto* init = dynamic_cast<kcSqlItem*>(
                          ed->FindWindow(krTargetEditor::kInitQueryId));
                      auto* panelOf = init ? dynamic_cast<kcSqlEditor*>(init->GetParent())
                                           : nullptr;
                      EXPECT_NE(panelOf, nullptr);
                      if (!panelOf)
                          return wxID_CANCEL;
                      EXPECT_EQ(init->GetValue(), "delete from people;");
                      EXPECT_TRUE(panelOf->Check().valid);
                      // Typed into, it stores as the text field did.
                      init->DocumentEnd();
                      init->AddText(" delete from orders;");
                      testing_support::PumpEvents(50);
                      EXPECT_EQ(db().GetString(tables::kStoredReports, "initQuery", stored),
                                "delete from people; delete from orders;");
                      checked = true;
                      return wxID_CANCEL;
                  }).Describe("stored report editor"));
    EXPECT_TRUE(checked);
    // Neither the check nor storing the text ran the deletes, so both people are still there.
    EXPECT_EQ(Cell("select count(*) from people"), "2");
}

TEST_F(SqlEditorTest, ThirtyLinesLookTidy)
{
    db().SetField(tables::kReportQueries, "query", query, db().Quote(kLongStatement));
    // The test window as large as the screen, as the main frame is.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    frame->SetSize(screen);
    testing_support::PumpEvents(50);
    kcSqlItem* field = OpenEditor();
    EXPECT_EQ(field->GetLineCount(), 30);
    // The caret on a bracket shows its match.
    field->GotoPos(field->FindText(0, field->GetLength(), "(p.id in"));
    testing_support::PumpEvents(100);
    const wxRect shown = editor->GetScreenRect();
    EXPECT_TRUE(screen.Contains(shown))
        << "the editor is larger than the screen: " << shown.x << "," << shown.y << " "
        << shown.width << "x" << shown.height;
    EXPECT_GE(field->LinesOnScreen(), krQueryEditor::kQueryMinLines);
    EXPECT_TRUE(testing_support::TakeScreenshot(ShotPath("sql-editor.png")));

    // A check's error: marked in the line and told under it.
    field->SetText(wxString(kLongStatement).Mid(0, wxString(kLongStatement).find("limit")) +
                   "limit limit 100");
    testing_support::PumpEvents(50);
    EXPECT_FALSE(editor->QueryText()->Check().valid);
    testing_support::PumpEvents(100);
    EXPECT_TRUE(testing_support::TakeScreenshot(ShotPath("sql-editor-error.png")));
}
