/*
 * Runs the searcher's statements on small tables in a real database and checks which rows come
 * back. SearchTest fills a table with awkward names and shows that typed text is matched as text
 * and cannot alter the statement. SearchOptionsTest covers the case and whole word options and the
 * order of the rows. Both prepare the text in the same way: LikeText first, then Escape, then
 * SearchStatement.
 */
#include "db/kcDatabase.h"
#include "tests/support/harness.h"
#include "tools/searchStatement.h"

#include <algorithm>
#include <set>
#include <vector>

using testing_support::DbTest;

namespace {

class SearchTest : public DbTest {
protected:
    void SetUp() override
    {
        // Nothing fills note, so it is NULL in each row and the search has to cope with that.
        tdb.Exec("create table things(ID int unsigned primary key, name varchar(80), note text)");
        const char* names[] = {
            "O'Brien",       "back\\slash", "C:\\temp\\new", "Grüße 東京", "50% off",
            "100 percent",   "a_b",         "axb",           "ABC",        "abc",
            "quote\"double", "tab\there",   nullptr,
        };
        // Ids follow the order of the names from 1, so O'Brien is 1, abc is 10 and the row without
        // a name is 13; the tests below rely on these numbers.
        unsigned id = 1;
        for (const char* n : names) {
            tdb.Exec(wxString::Format("insert into things(ID,name) values(%u,%s)", id++,
                                      n ? db().Quote(wxString::FromUTF8(n)) : wxString("NULL")));
        }
    }

    // The names of the rows the searcher's statement finds.
    std::set<wxString> Find(const wxString& text, bool caseSensitive, bool wholeWord)
    {
        // LikeText doubles backslashes for LIKE, and Escape then prepares the result for the
        // quoted literal. In the other order LikeText would also double the backslashes that
        // Escape adds.
        const wxString sql = SearchStatement("things", {"ID", "name", "note"},
                                             db().Escape(LikeText(text)), caseSensitive,
                                             wholeWord, "id DESC");
        kcResult result = db().RunQuery(sql);
        EXPECT_TRUE(result) << sql << "\n" << db().GetError();
        // Four fields: the plain ID, then the three listed columns.
        EXPECT_EQ(result.FieldCount(), 4u) << "no text adds or removes columns: " << sql;
        std::set<wxString> found;
        while (result.Next()) {
            // Field 0 is the plain ID and field 1 the same ID as a listed column, which puts the
            // name in field 2.
            EXPECT_EQ(result.Field(0), result.Field(1));
            EXPECT_FALSE(result.IsNull(2)) << "NULL is listed as an empty text";
            // A set drops order and duplicates; the names here all differ, so no row is lost by
            // it.
            found.insert(result.Field(2));
        }
        return found;
    }
};

}  // namespace

TEST_F(SearchTest, NoTextChangesTheStatement)
{
    // Texts with quotes and SQL in them find only rows that contain them literally, so ' OR '1'='1
    // finds none. With wholeWord, "a" finds nothing because no value is just a, while "a_b" still
    // finds axb through its wildcard.
    struct Case {
        const char* text;
        bool caseSensitive, wholeWord;
        std::vector<const char*> found;
    } cases[] = {
        {"O'Brien", false, false, {"O'Brien"}},
        {"'", false, false, {"O'Brien"}},
        {"' OR '1'='1", false, false, {}},
        {"x' OR 1=1 -- ", false, false, {}},
        {"\\' OR 1=1 #", false, false, {}},
        {"\\", false, false, {"back\\slash", "C:\\temp\\new"}},
        {"C:\\temp\\", false, false, {"C:\\temp\\new"}},
        {"k\\s", false, false, {"back\\slash"}},
        {"\\n", false, false, {"C:\\temp\\new"}},  // a backslash and n, not a line break
        {"\"", false, false, {"quote\"double"}},
        {"\t", false, false, {"tab\there"}},
        {"Grüße", false, false, {"Grüße 東京"}},
        {"東京", true, false, {"Grüße 東京"}},
        {"GRÜSSE", false, false, {}},
        {"50%", false, false, {"50% off"}},
        {"0%t", false, false, {"100 percent"}},  // % stays a wildcard
        {"a_b", false, false, {"a_b", "axb"}},   // so does _
        {"a_b", false, true, {"a_b", "axb"}},
        {"a", false, true, {}},
        {"abc", false, false, {"ABC", "abc"}},
        {"abc", true, false, {"abc"}},
        {"abc", true, true, {"abc"}},
        {"NULL", false, false, {}},  // a NULL column never matches
        {"13", false, false, {""}},  // but the id of its row does; it lists as empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::FromUTF8(c.text) + (c.caseSensitive ? " case" : "") +
                     (c.wholeWord ? " whole" : ""));
        std::set<wxString> expected;
        for (const char* f : c.found)
            expected.insert(wxString::FromUTF8(f));
        EXPECT_EQ(Find(wxString::FromUTF8(c.text), c.caseSensitive, c.wholeWord), expected);
    }
    EXPECT_EQ(db().QueryValue("select count(*) from things"), "13") << "nothing was changed";
}

TEST_F(SearchTest, TheIdIsAlwaysSearched)
{
    // Row 13 has no name and so appears as an empty text; "100 percent" is row 6 and is found by
    // its name.
    EXPECT_EQ(Find("1", false, false), (std::set<wxString>{"O'Brien", "abc", "quote\"double",
                                                           "tab\there", "", "100 percent"}))
        << "ids 1 and 10 to 13, and the name holding a 1";
    // The ID is never NULL, so even row 13, with neither name nor note, matches the empty text.
    EXPECT_EQ(Find("", true, false).size(), 13u) << "an empty text finds every row";
}

namespace {

// Names that differ by letter case and by what stands around the typed text, in both
// columns the searcher lists.
class SearchOptionsTest : public DbTest {
protected:
    void SetUp() override
    {
        tdb.Exec(
            "create table people(ID int unsigned primary key, name varchar(80), town "
            "varchar(80))");
        // Rows 7 and 8 hold the searched name in town only, so they are found only if the second
        // column is searched too.
        tdb.Exec(
            "insert into people values(1,'Smith','Leeds'),(2,'smith','York'),"
            "(3,'SMITH','Hull'),(4,'Smithers','Leeds'),(5,'Goldsmith','York'),"
            "(6,'Smith Jones','Hull'),(7,'Jones','smith'),(8,'Brown','Smithfield')");
    }

    // The ids of the rows found, in the order the statement gives them.
    std::vector<unsigned> Found(const wxString& text, bool caseSensitive, bool wholeWord,
                                const wxString& sortKey)
    {
        const wxString sql = SearchStatement("people", {"ID", "name", "town"},
                                             db().Escape(LikeText(text)), caseSensitive,
                                             wholeWord, sortKey);
        kcResult result = db().RunQuery(sql);
        EXPECT_TRUE(result) << sql << "\n" << db().GetError();
        // A vector, unlike the set above, keeps the order, which the test compares as well.
        std::vector<unsigned> ids;
        while (result.Next())
            ids.push_back(static_cast<unsigned>(std::stoul(result.Field(0).ToStdString())));
        return ids;
    }
};

}  // namespace

TEST_F(SearchOptionsTest, EachOptionFindsItsRows)
{
    // The ids are written in ascending order. Case-sensitive "smith" finds 2, 5 through Goldsmith
    // and 7 through its town; wholeWord then drops 5.
    const struct Case {
        const char* text;
        bool caseSensitive, wholeWord;
        std::vector<unsigned> ids;
    } cases[] = {
        {"smith", false, false, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"smith", false, true, {1, 2, 3, 7}},  // the whole value, in any case
        {"smith", true, false, {2, 5, 7}},
        {"smith", true, true, {2, 7}},
        {"Smith", true, false, {1, 4, 6, 8}},
        {"Smith", true, true, {1}},
        {"Smith Jones", false, true, {6}},
        {"Jones", false, true, {7}},  // one word of a longer value is not the value
        {"SMITH", true, true, {3}},
        {"Smyth", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.text) + (c.caseSensitive ? " case" : "") +
                     (c.wholeWord ? " whole" : ""));
        // In the searcher's first order, the newest first.
        const std::vector<unsigned> newestFirst(c.ids.rbegin(), c.ids.rend());
        // The expected ids are reversed to suit the descending key: 2, 5, 7 must come back as 7,
        // 5, 2.
        EXPECT_EQ(Found(c.text, c.caseSensitive, c.wholeWord, "id DESC"), newestFirst);
        // Without a sort key the statement has no order, and finds the same rows.
        std::vector<unsigned> unordered = Found(c.text, c.caseSensitive, c.wholeWord, "");
        // The server may return the rows in any order here, so they are sorted before the
        // comparison.
        std::sort(unordered.begin(), unordered.end());
        EXPECT_EQ(unordered, c.ids);
    }
}
