/*
 * Drives the designer's query and parameter lists, and the editors they open, against a test
 * database, checking both the lines shown and the rows stored. Tests put their rows in before
 * Build creates the panel, or call FillList afterwards, because the lines come from the database.
 * List positions and row ids are matched through GetIds, which runs parallel to the lines. A click
 * that opens a modal dialog is wrapped in wxTEST_DIALOG, whose expectation answers the dialog so
 * that the click can return. Changes made in an editor reach the database while it is open, so
 * tests read them back before it closes.
 */
#include "report/tables.h"
#include "design/kcChoice.h"
#include "design/kcItem.h"
#include "design/krParam.h"
#include "design/krParamEditor.h"
#include "design/krPreview.h"
#include "design/krQuery.h"
#include "design/krQueryEditor.h"
#include "tests/design/designFixture.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

using design_testing::Click;
using design_testing::DesignTest;
using design_testing::ExpectWith;
using design_testing::PickChoice;

namespace {

// Which of New, Edit, Delete, Up, Down are enabled, as a text such as "NED--".
wxString Enabled(const krListPanel* p, const int ids[5])
{
    // The position in `ids` picks the mark, so callers must pass New, Edit, Delete, Up, Down in
    // that order. The small d is Down, to tell it from Delete's D: with the first of three lines
    // selected the result is "NED-d".
    wxString s;
    const char marks[] = "NEDUd";
    for (int i = 0; i < 5; ++i)
        s += p->GetButton(ids[i])->IsEnabled() ? marks[i] : '-';
    return s;
}

// Copies the lines into a vector so that one comparison covers their number, order and text.
std::vector<wxString> Lines(const krListPanel* p)
{
    const wxArrayString a = p->GetList()->GetStrings();
    return std::vector<wxString>(a.begin(), a.end());
}

}  // namespace

// Gives each test an empty report and helpers to fill it. The panel is not built in SetUp, since
// tests first need to store the queries it is to show.
class QueryListTest : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        report = db().NewRow(tables::kReports);
        // The layout row takes the report's own id; the redraw test below relies on this when it
        // sets the page height by `report`.
        db().NewRowWithId(tables::kReportLayouts, report);
    }
    // Stores a query and its kind. The query and its layout share one id, so both tables are
    // written with it. SetField takes its value as SQL text, which is why the name is quoted here
    // and why other tests can pass NULL. CreateQuery numbers the run order, so successive calls
    // give 1, 2, 3.
    unsigned AddQuery(const char* name, int type)
    {
        const unsigned id = krQuery::CreateQuery(&db(), report);
        db().SetField(tables::kReportQueries, "name", id, db().Quote(name));
        db().SetField(tables::kReportQueryLayouts, "type", id, wxString::Format("%d", type));
        return id;
    }
    wxString Order(unsigned id) { return db().GetString(tables::kReportQueries, "runOrder", id); }
    void Build()
    {
        // The preview comes first because the list is handed a pointer to it. Both are children of
        // `panel`, which deletes them with the window, so the fixture's pointers own nothing.
        preview = new krPreview(panel, &db(), report);
        list = new krQuery(panel, &db(), report, preview);
        Place(list);
    }
    // Same order as the marks in Enabled.
    const int ids[5] = {krQuery::kNewId, krQuery::kEditId, krQuery::kDeleteId, krQuery::kUpId,
                        krQuery::kDownId};
    unsigned report = 0;
    krPreview* preview = nullptr;
    krQuery* list = nullptr;
};

TEST_F(QueryListTest, ListsQueriesInRunOrderWithTheirKind)
{
    AddQuery("Customers", 0);
    AddQuery("Totals", 1);
    AddQuery("Logo", 2);
    const unsigned sub = AddQuery("Detail", 3);
    // Replaces the 3 with NULL: a query without a stored type is listed as a Report too.
    db().SetField(tables::kReportQueryLayouts, "type", sub, "NULL");
    Build();
    EXPECT_EQ(Lines(list), (std::vector<wxString>{"Text : Customers", "String : Totals",
                                                  "Image : Logo", "Report : Detail"}));
    // Nothing is selected after the list is first filled, so only New can be used.
    EXPECT_EQ(Enabled(list, ids), "N----");
}

TEST_F(QueryListTest, ButtonsFollowTheSelection)
{
    AddQuery("only", 0);
    Build();
    EXPECT_EQ(Enabled(list, ids), "N----");
    list->Select(0);
    list->OnSelect();
    EXPECT_EQ(Enabled(list, ids), "NED--");

    AddQuery("second", 0);
    AddQuery("third", 0);
    list->FillList();
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(Enabled(list, ids), "NED-d");
    list->Select(1);
    list->OnSelect();
    EXPECT_EQ(Enabled(list, ids), "NEDUd");
    list->Select(2);
    list->OnSelect();
    EXPECT_EQ(Enabled(list, ids), "NEDU-");
}

TEST_F(QueryListTest, UpSwapsWithTheNeighbourAndKeepsTheMovedQuerySelected)
{
    const unsigned a = AddQuery("A", 0), b = AddQuery("B", 0), c = AddQuery("C", 0);
    Build();
    list->Select(1);
    list->OnSelect();
    Click(list->GetButton(krQuery::kUpId));
    EXPECT_EQ(Order(b), "1");
    EXPECT_EQ(Order(a), "2");
    EXPECT_EQ(Order(c), "3");
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(list->GetSelectedId(), b);
    EXPECT_EQ(preview->GetSelected(), static_cast<int>(b));

    // From B, A, C the first click gives A, B, C and the second A, C, B. The second click moves B
    // again only because the first left it selected.
    Click(list->GetButton(krQuery::kDownId));
    Click(list->GetButton(krQuery::kDownId));
    EXPECT_EQ(Order(a), "1");
    EXPECT_EQ(Order(c), "2");
    EXPECT_EQ(Order(b), "3");
    EXPECT_EQ(list->GetSelectedId(), b);
}

TEST_F(QueryListTest, SharedRunOrderMovesEveryRowHoldingTheTarget)
{
    const unsigned a = AddQuery("A", 0), b = AddQuery("B", 0), c = AddQuery("C", 0);
    db().SetField(tables::kReportQueries, "runOrder", b, "1");  // made outside the system
    db().SetField(tables::kReportQueries, "runOrder", c, "2");
    Build();  // lines: A(1) B(1) C(2), order of A and B as the server gives them
    // A and B may come in either order, so C's line is looked up by its id.
    const int cLine = list->GetIds().Index(static_cast<int>(c));
    list->Select(cLine);
    // C goes from 2 to the target order 1. Both A and B hold 1, so both are moved to 2 and go on
    // sharing it; swapping with just one neighbour would leave C sharing order 1 with the other.
    Click(list->GetButton(krQuery::kUpId));
    EXPECT_EQ(Order(c), "1");
    EXPECT_EQ(Order(a), "2");
    EXPECT_EQ(Order(b), "2");
}

TEST_F(QueryListTest, DeleteRenumbersAndRemovesBothRows)
{
    const unsigned a = AddQuery("A", 0), b = AddQuery("B", 0), c = AddQuery("C", 0);
    // A second report with a query of its own at order 1 shows that the renumbering stays within
    // one report.
    const unsigned other = db().NewRow(tables::kReports);
    db().SetField(tables::kReportQueries, "reportId", krQuery::CreateQuery(&db(), other),
                  wxString::Format("%u", other));
    Build();
    list->Select(1);

    // No keeps everything.
    wxTEST_DIALOG(Click(list->GetButton(krQuery::kDeleteId)),
                  wxExpectModal<wxMessageDialog>(wxNO).Describe("confirm delete"));
    EXPECT_EQ(list->GetList()->GetCount(), 3u);

    wxTEST_DIALOG(Click(list->GetButton(krQuery::kDeleteId)),
                  wxExpectModal<wxMessageDialog>(wxYES).Describe("confirm delete"));
    // With B gone from A 1, B 2, C 3, the gap is closed: A stays at 1 and C drops from 3 to 2. The
    // query row and its layout row both have to go.
    EXPECT_EQ(Order(a), "1");
    EXPECT_EQ(Order(c), "2");
    EXPECT_EQ(Cell(wxString::Format("select count(*) from reportQueries where id=%u", b)), "0");
    EXPECT_EQ(Cell(wxString::Format("select count(*) from reportQueryLayouts where id=%u", b)),
              "0");
    EXPECT_EQ(Cell(wxString::Format("select runOrder from reportQueries where reportId=%u",
                                    other)),
              "1");  // another report's order is untouched

    // Deleting the last line selects the new last line; deleting the only one empties.
    list->Select(1);
    wxTEST_DIALOG(Click(list->GetButton(krQuery::kDeleteId)),
                  wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_EQ(list->GetSelection(), 0);
    wxTEST_DIALOG(Click(list->GetButton(krQuery::kDeleteId)),
                  wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_EQ(list->GetList()->GetCount(), 0u);
    EXPECT_EQ(Enabled(list, ids), "N----");
}

TEST_F(QueryListTest, NewQueryIsListedAsTextAfterItsEditorCloses)
{
    AddQuery("First", 2);
    Build();
    // Cancel closes the editor but does not take the query back: the row remains, with the next
    // run order after First.
    wxTEST_DIALOG(Click(list->GetButton(krQuery::kNewId)),
                  wxExpectDismissableModal<krQueryEditor>(wxID_CANCEL).Describe("query editor"));
    ASSERT_EQ(list->GetList()->GetCount(), 2u);
    EXPECT_EQ(list->GetList()->GetString(1), "Text : New Query");
    const unsigned id = list->GetIds()[1];
    EXPECT_EQ(Order(id), "2");
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "DisplayPage", id), "0");
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "RecordsPerPage", id), "0");
}

TEST_F(QueryListTest, EditorTypeRulesAndTheStoredFont)
{
    const unsigned id = AddQuery("Body", 0);
    db().SetField(tables::kReportQueryLayouts, "fontName", id, "'DejaVu Sans'");
    db().SetField(tables::kReportQueryLayouts, "fontSize", id, "14");
    // The style and weight are stored as numbers: 93 loads as italic and 92 as bold.
    // EditorSavesFontCodes checks the same numbers in the other direction.
    db().SetField(tables::kReportQueryLayouts, "fontStyle", id, "93");
    db().SetField(tables::kReportQueryLayouts, "fontWeight", id, "92");
    Build();
    list->Select(0);
    // Set at the end of the handler, to prove that it ran through. The handler returns a value, so
    // gtest's ASSERT macros, which return nothing, cannot be used inside it; the checks there are
    // EXPECT.
    bool checked = false;
    wxTEST_DIALOG(Click(list->GetButton(krQuery::kEditId)),
                  ExpectWith<krQueryEditor>([&](krQueryEditor* ed) {
                      const wxFont font = ed->LoadFont();
                      EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
                      EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
                      EXPECT_EQ(font.GetPointSize(), 14);
                      auto* lineSpace = ed->FindWindow(krQueryEditor::kLineSpaceId);
                      auto* imageWidth = ed->FindWindow(krQueryEditor::kImageWidthId);
                      EXPECT_TRUE(lineSpace->IsShown());
                      EXPECT_TRUE(ed->FindWindow(krQueryEditor::kFontId)->IsEnabled());
                      EXPECT_FALSE(imageWidth->IsEnabled());
                      EXPECT_FALSE(ed->FindWindow(krQueryEditor::kSubReportNameId)->IsShown());

                      // Type 2 is Image. The choice is stored at once, with the editor still open,
                      // and the fields switch over: line spacing is hidden, font and separator are
                      // disabled, and image width and height are enabled.
                      PickChoice(ed->FindWindow(krQueryEditor::kTypeId), 2);
                      EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "type", id), "2");
                      EXPECT_FALSE(lineSpace->IsShown());
                      EXPECT_FALSE(ed->FindWindow(krQueryEditor::kFontId)->IsEnabled());
                      EXPECT_FALSE(ed->FindWindow(krQueryEditor::kValueSeparatorId)->IsEnabled());
                      EXPECT_TRUE(imageWidth->IsEnabled());
                      EXPECT_TRUE(ed->FindWindow(krQueryEditor::kImageHeightId)->IsEnabled());
                      // Disabling the font button leaves the stored font alone, so it is still
                      // there after the change of type.
                      EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "fontName", id),
                                "DejaVu Sans");

                      // Type 3 is Report, which brings up the sub-report's name and the button to
                      // open it.
                      PickChoice(ed->FindWindow(krQueryEditor::kTypeId), 3);
                      EXPECT_TRUE(ed->FindWindow(krQueryEditor::kSubReportNameId)->IsShown());
                      EXPECT_TRUE(ed->FindWindow(krQueryEditor::kOpenId)->IsEnabled());
                      const unsigned sub = db().NewRow(tables::kReports);
                      db().SetField(tables::kReports, "name", sub, "'Invoice lines'");
                      ed->SetSubReport(sub);
                      EXPECT_EQ(dynamic_cast<wxTextCtrl*>(
                                    ed->FindWindow(krQueryEditor::kSubReportNameId))
                                    ->GetValue(),
                                "Invoice lines");
                      checked = true;
                      return wxID_CANCEL;
                  }).Describe("query editor"));
    EXPECT_TRUE(checked);
    // The line shows the new type although the editor was cancelled: the change was already
    // stored, and the list is refreshed when the editor closes.
    EXPECT_EQ(list->GetList()->GetString(0), "Report : Body");
}

TEST_F(QueryListTest, EditorSavesFontCodes)
{
    const unsigned id = AddQuery("Body", 0);
    Build();
    // The editor is used without being shown. It lives on the stack, so it is gone before TearDown
    // destroys the window that holds its parent.
    krQueryEditor ed(list, &db(), id, preview);
    wxFont font(wxFontInfo(12).FaceName("DejaVu Serif").Italic().Bold().Underlined());
    ed.SaveFont(font);
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "fontName", id), "DejaVu Serif");
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "fontSize", id), "12");
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "fontStyle", id), "93");
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "fontWeight", id), "92");
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "fontUnderline", id), "1");
    ed.SaveFont(wxFont(wxFontInfo(12).FaceName("DejaVu Serif")));
    // Without underline the field reads back as empty text, not "0", while normal weight has a
    // code of its own, 90.
    EXPECT_TRUE(db().GetString(tables::kReportQueryLayouts, "fontUnderline", id).empty());
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "fontWeight", id), "90");
}

TEST_F(QueryListTest, EditorRedrawsForBoxFieldsButNotForTheQueryText)
{
    const unsigned id = AddQuery("Body", 0);
    Build();
    // Fixes the scale for the original page height before that height is changed below.
    preview->Redraw();
    krQueryEditor ed(list, &db(), id, preview);
    // Writing through another connection keeps this test's own database object, and so the
    // preview, from noticing the change.
    auto other = tdb.SecondConnection();
    // A page height changed elsewhere shows only when the preview redraws.
    other->SetField(tables::kReportLayouts, "height", report, "'5'");
    // The scale serves as the sign of a redraw. With the spacing that the PreviewGeometry tests
    // expect, a 7.9 x 10.45 inch page in a 170 x 220 panel gets about 200 / 10.45 = 19.1 pixels an
    // inch; at 5 inches high the width limits it, to about 130 / 7.9 = 16.5.
    const double before = preview->GetPixelsPerInch();

    wxWindow* queryText = ed.FindWindow(krQueryEditor::kQueryTextId);
    dynamic_cast<wxTextEntryBase*>(queryText)->AppendText("select 1");
    testing_support::PumpEvents(30);  // the SQL editor stores once the change is complete
    EXPECT_EQ(db().GetString(tables::kReportQueries, "query", id), "select 1");
    EXPECT_DOUBLE_EQ(preview->GetPixelsPerInch(), before);

    // The box fields are told apart by the column they edit. Only direct children of the editor
    // are searched, and x has to be among them.
    kcItem* x = nullptr;
    for (wxWindow* w : ed.GetChildren())
        if (auto* item = dynamic_cast<kcItem*>(w); item && item->GetColumn() == "x")
            x = item;
    ASSERT_NE(x, nullptr);
    // The field starts out empty, so appending gives exactly "1". It is stored and the preview
    // redrawn within the call; no events need pumping, unlike for the query text.
    x->AppendText("1");
    EXPECT_EQ(db().GetString(tables::kReportQueryLayouts, "x", id), "1");
    EXPECT_NE(preview->GetPixelsPerInch(), before);
}

// Like QueryListTest, but a parameter list needs neither a preview nor a layout row.
class ParamListTest : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        report = db().NewRow(tables::kReports);
    }
    void Build()
    {
        list = new krParam(panel, &db(), report);
        Place(list);
    }
    unsigned report = 0;
    krParam* list = nullptr;
};

TEST_F(ParamListTest, LinesShowTypeOrClass)
{
    // The first three texts are SQL values handed to SetField, so strings carry their own quotes
    // and NULL is a real null; `line` is the plain text expected in the list. Type 3 shows the
    // class in place of a type name, or "?" when there is none. A missing type is spelled out, and
    // a missing name blanks the whole line.
    struct Case {
        const char* name;
        const char* type;
        const char* cls;
        const char* line;
    } cases[] = {
        {"'From'", "0", "NULL", "From : Date"},
        {"'Amount'", "1", "NULL", "Amount : Money"},
        {"'Count'", "2", "NULL", "Count : Number"},
        {"'Who'", "3", "'Customers'", "Who : Customers"},
        {"'What'", "3", "NULL", "What : ?"},
        {"'Odd'", "NULL", "NULL", "Odd : <unknown type>"},
        {"NULL", "0", "NULL", ""},
    };
    for (const Case& c : cases) {
        const unsigned id = krParam::CreateParameter(&db(), report);
        db().SetField(tables::kReportParameters, "name", id, c.name);
        db().SetField(tables::kReportParameters, "paramType", id, c.type);
        db().SetField(tables::kReportParameters, "paramClass", id, c.cls);
    }
    Build();
    // Stops on a wrong count before the loop reads lines by index. Parameters are listed in the
    // order they were created, so line i belongs to case i.
    ASSERT_EQ(list->GetList()->GetCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(list->GetList()->GetString(i), cases[i].line);
}

TEST_F(ParamListTest, NewParameterAndTheClassChoice)
{
    // Customers appears twice here so that the editor's class choice has a duplicate to leave out.
    tdb.Exec(
        "insert into quickpicks(class,title) values ('Customers','a'),('Customers','b'),"
        "('Products','c')");
    Build();
    bool checked = false;
    wxTEST_DIALOG(Click(list->GetButton(krParam::kNewId)),
                  ExpectWith<krParamEditor>([&](krParamEditor* ed) {
                      auto* cls = dynamic_cast<wxChoice*>(
                          ed->FindWindow(krParamEditor::kClassId));
                      EXPECT_EQ(cls->GetCount(), 2u);  // each class once
                      EXPECT_FALSE(cls->IsEnabled());
                      // The class counts for type 3 alone, so its choice is enabled by picking
                      // that type and disabled again on the return to type 0, Date.
                      PickChoice(ed->FindWindow(krParamEditor::kTypeId), 3);
                      EXPECT_TRUE(cls->IsEnabled());
                      PickChoice(cls, cls->FindString("Products"));
                      PickChoice(ed->FindWindow(krParamEditor::kTypeId), 0);
                      EXPECT_FALSE(cls->IsEnabled());
                      checked = true;
                      return wxID_CANCEL;
                  }).Describe("parameter editor"));
    ASSERT_TRUE(checked);
    const unsigned id = list->GetIds()[0];
    EXPECT_EQ(db().GetString(tables::kReportParameters, "paramType", id), "0");
    // Going back to Date only disables the class choice; the class picked before stays stored,
    // though the line shows Date.
    EXPECT_EQ(db().GetString(tables::kReportParameters, "paramClass", id), "Products");
    EXPECT_EQ(list->GetList()->GetString(0), "New Parameter : Date");

    // A new parameter starts as a Date, shown so in its editor's Type choice.
    int shownType = -1;
    // This time the editor is left untouched, so what it shows is the state a new parameter is
    // created with.
    wxTEST_DIALOG(Click(list->GetButton(krParam::kNewId)),
                  ExpectWith<krParamEditor>([&](krParamEditor* ed) {
                      shownType = dynamic_cast<wxChoice*>(ed->FindWindow(krParamEditor::kTypeId))
                                      ->GetSelection();
                      return wxID_CANCEL;
                  }).Describe("parameter editor"));
    EXPECT_EQ(shownType, 0);
    EXPECT_EQ(list->GetList()->GetString(1), "New Parameter : Date");
    EXPECT_EQ(db().GetString(tables::kReportParameters, "runOrder", list->GetIds()[1]), "2");
}

TEST_F(ParamListTest, DeletingTheFirstOfThreeRenumbers)
{
    unsigned ids[3];
    // Looping by reference fills the array with the new ids, which have run orders 1, 2 and 3.
    // Deleting the first moves the others down to 1 and 2.
    for (unsigned& id : ids)
        id = krParam::CreateParameter(&db(), report);
    Build();
    list->Select(0);
    wxTEST_DIALOG(Click(list->GetButton(krParam::kDeleteId)),
                  wxExpectModal<wxMessageDialog>(wxYES).Describe("confirm delete"));
    EXPECT_EQ(db().GetString(tables::kReportParameters, "runOrder", ids[1]), "1");
    EXPECT_EQ(db().GetString(tables::kReportParameters, "runOrder", ids[2]), "2");
    EXPECT_EQ(Cell("select count(*) from reportParameters"), "2");
}
