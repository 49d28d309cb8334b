/*
 * Tests the text functions behind the SQL editor on plain strings, with no window and no server.
 * The first test covers completion: what is offered for a caret place, given table names, columns
 * and parameters. The others follow a check's path: placeholders become sample values, the text is
 * split into the pieces to send, and the server's message is turned into a place. That place is
 * then mapped back to the text as written, so offsets must stay exact at each step.
 */
#include "design/sqlText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sqlText;
using storedCodes::ParameterType;

namespace {

// Columns are keyed by the table's name in lower case: "Products" in the table list has its
// columns under "products". "people" and "personnel" share their first letters, so one prefix can
// match two tables.
SchemaNames Fixture()
{
    SchemaNames names;
    names.tables = {"orders", "people", "personnel", "Products"};
    names.columns["orders"] = {"id", "personId", "total"};
    names.columns["people"] = {"id", "name", "born"};
    names.columns["personnel"] = {"id", "grade"};
    names.columns["products"] = {"id", "title"};
    return names;
}

// Deliberately not in alphabetical order here, while the offered placeholders must come out sorted
// as %customer%, %minimum%, %since%.
const std::vector<Parameter> kParameters = {{"since", ParameterType::kDate},
                                            {"minimum", ParameterType::kMoney},
                                            {"customer", ParameterType::kQuickPick}};

bool Has(const std::vector<wxString>& items, const wxString& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

TEST(SqlCompletion, OffersWhatFitsThePlaceOfTheCaret)
{
    const SchemaNames names = Fixture();
    struct Case {
        const char* text;  // the caret is at "|"
        const char* typed;
        std::vector<const char*> offered;  // all of these, in this order among the rest
        std::vector<const char*> notOffered;
    } cases[] = {
        {"sel|", "sel", {"SELECT"}, {"people"}},
        {"select * from pe|", "pe", {"people", "personnel"}, {"PERIOD", "orders"}},
        {"select * from PE|", "PE", {"people", "personnel"}, {}},
        {"select * from orders join pr|", "pr", {"Products"}, {"PRIMARY"}},
        {"select people.| from people", "", {"born", "id", "name"}, {"grade", "SELECT"}},
        {"select p.n| from people p", "n", {"name"}, {"NOT", "NOW"}},
        {"select o.| from orders as o, people", "", {"id", "personId", "total"}, {"name"}},
        {"select `people`.| from people", "", {"born", "id", "name"}, {}},
        // The columns of the tables the statement names, with the keywords and functions.
        {"select na| from people", "na", {"name"}, {"grade"}},
        {"select co| from people", "co", {"COALESCE", "CONCAT", "COUNT"}, {}},
        {"select * from people where born > '%si|'", "%si", {"%since%"}, {}},
        {"select * from orders where total > %|",
         "%",
         {"%customer%", "%minimum%", "%since%"},
         {"id"}},
        {"select mi| from orders", "mi", {"MIN", "MINUTE"}, {"%minimum%"}},
        // Nothing but placeholders inside a literal or a comment.
        {"select 'sel|'", "", {}, {"SELECT"}},
        {"select 1 -- sel|", "", {}, {"SELECT"}},
        {"select 1 /* sel| */", "", {}, {"SELECT"}},
        {"select nosuch.| from people", "", {}, {"id"}},
        // What is typed whole is not offered again.
        {"select * from people|", "people", {}, {"people"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        wxString text = c.text;
        // The bar is taken out and its index becomes the caret. "sel|" gives the text "sel" and
        // caret 3.
        const size_t caret = text.find('|');
        text.erase(caret, 1);
        const Completion completion = CompletionAt(text, caret, names, kParameters);
        EXPECT_EQ(completion.typed, c.typed);
        // An accepted item replaces the text from wordStart to the caret. With "sel" that is 3 - 3
        // = 0; with nothing typed after "people." it is the caret itself.
        EXPECT_EQ(completion.wordStart, caret - wxString(c.typed).length());
        for (const char* item : c.offered)
            EXPECT_TRUE(Has(completion.items, item)) << item;
        for (const char* item : c.notOffered)
            EXPECT_FALSE(Has(completion.items, item)) << item;
        // An empty offered list means that nothing at all may be offered, which is stricter than
        // naming single words in notOffered.
        if (c.offered.empty()) {
            EXPECT_TRUE(completion.items.empty());
        }
        // Upper-case keywords and lower-case names share one list, so the order has to ignore
        // case.
        EXPECT_TRUE(std::is_sorted(completion.items.begin(), completion.items.end(),
                                   [](const wxString& a, const wxString& b) {
                                       return a.CmpNoCase(b) < 0;
                                   }));
    }
}

TEST(SqlCheckText, SampleValuesStandForTheParametersAndPlacesMapBack)
{
    // A fixed day keeps the expected text stable. Month and day are written without leading zeros.
    const wxDateTime today(5, wxDateTime::Mar, 2026);
    EXPECT_EQ(SampleValue(ParameterType::kDate, today), "2026-3-5");
    EXPECT_EQ(SampleValue(ParameterType::kNumber, today), "0");
    EXPECT_EQ(SampleValue(ParameterType::kQuickPick, today), "0");

    // Covers each kind of placeholder: a date inside quotes, an amount, %PAGE%, which is replaced
    // by 1 though it is not among the parameters, and an unknown name, which stays as it is.
    const wxString text =
        "select * from orders where d>'%since%' and total>%minimum% "
        "limit %PAGE%, %unknown% x";
    const Sampled sampled = WithSampleValues(text, kParameters, today);
    EXPECT_EQ(sampled.text,
              "select * from orders where d>'2026-3-5' and total>0 limit 1, %unknown% x");
    // A place after the values is where it was written; a place inside one is the
    // placeholder's start.
    EXPECT_EQ(sampled.ToOriginal(sampled.text.find(" x")), text.find(" x"));
    // "%since%" starts at 30 and its sample "2026-3-5" is one character longer. The "3-5" at 35
    // lies within the sample, so it maps back to 30.
    EXPECT_EQ(sampled.ToOriginal(sampled.text.find("3-5")), text.find("%since%"));
    EXPECT_EQ(sampled.ToOriginal(3), 3u);
}

TEST(SqlCheckText, ErrorPlacesFromTheServersWords)
{
    struct Case {
        const char* error;
        bool found;
        int line;
        const char* near;
    } cases[] = {
        {"You have an error in your SQL syntax; check the manual that corresponds to your "
         "MariaDB server version for the right syntax to use near '= 1' at line 3",
         true, 3, "= 1"},
        {"... for the right syntax to use near '' at line 1", true, 1, ""},
        {"... to use near 'it's' at line 12", true, 12, "it's"},
        {"Unknown column 'nme' in 'field list'", true, 0, "nme"},
        {"Table 'vexa_test.nosuch' doesn't exist", true, 0, "nosuch"},
        {"Lost connection to server during query", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ErrorPlace place = ErrorPlaceOf(c.error);
        EXPECT_EQ(place.found, c.found);
        EXPECT_EQ(place.line, c.line);
        EXPECT_EQ(place.near, c.near);
    }

    const wxString sent = "select id, name\nfrom people\nwhere id = = 1";
    ErrorPlace place = ErrorPlaceOf("near '= 1' at line 3");
    // The third line starts at 28 and the second "=" is at 39, where the quoted rest "= 1" begins.
    // The token there is the single "=".
    EXPECT_EQ(ErrorOffset(sent, place), sent.rfind("= 1"));
    EXPECT_EQ(TokenLength(sent, sent.rfind("= 1")), 1u);
    place = ErrorPlaceOf("near '' at line 3");
    // An empty quotation means that the statement ended too early, so the place is the end of the
    // text.
    EXPECT_EQ(ErrorOffset(sent, place), sent.length());
    place = ErrorPlaceOf("Unknown column 'NAME' in 'field list'");
    // No line is given, so the whole text is searched, and case is ignored: 'NAME' finds "name" at
    // 11.
    EXPECT_EQ(ErrorOffset(sent, place), sent.find("name"));
    EXPECT_EQ(TokenLength(sent, sent.find("name")), 4u);
    place = ErrorPlaceOf("near 'people' at line 9");
    // The text has only three lines. "people" does occur in it, but a line that does not exist
    // gives no place.
    EXPECT_EQ(ErrorOffset(sent, place), wxString::npos);
    // A quoted literal is one token with its quotes and inner blank, 5 characters here.
    EXPECT_EQ(TokenLength("x 'a b' y", 2), 5u);

    EXPECT_EQ(ErrorInBrief("You have an error in your SQL syntax; check the manual that "
                           "corresponds to your MariaDB server version for the right syntax "
                           "to use near 'limit 100' at line 22"),
              "Syntax error near 'limit 100' at line 22");
    EXPECT_EQ(ErrorInBrief("Unknown column 'nme' in 'field list'"),
              "Unknown column 'nme' in 'field list'");
}

TEST(SqlCheckText, WhatACheckSends)
{
    EXPECT_TRUE(IsExplainable("  select 1"));
    EXPECT_TRUE(IsExplainable("/* why */ WITH t as (select 1) select * from t"));
    EXPECT_FALSE(IsExplainable("delete from people"));
    // The first word after comments decides, so "select" inside the comment does not count.
    EXPECT_FALSE(IsExplainable("-- select\nupdate people set name=''"));
    EXPECT_EQ(ExplainStatement("select 1"), "EXPLAIN select 1");

    const wxString text = "update a set x=1;\n  delete from b ;\n\n";
    const std::vector<Piece> several = PiecesToCheck(text, true);
    ASSERT_EQ(several.size(), 2u);
    // The second piece starts at 20, after the 18 characters of the first line and two blanks. A
    // place within a piece plus "at" is the place in the whole text, which only works if the piece
    // is an exact cut.
    EXPECT_EQ(text.Mid(several[1].at, several[1].statement.length()), several[1].statement);
    EXPECT_TRUE(several[1].statement.StartsWith("delete"));
    // Without splitting, the text stays one piece from 0, semicolons included.
    const std::vector<Piece> one = PiecesToCheck(text, false);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].at, 0u);
    EXPECT_TRUE(PiecesToCheck("  \n", false).empty());
}
