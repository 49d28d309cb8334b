#include "db/kcDatabase.h"
#include "tests/support/harness.h"
#include "tools/searchStatement.h"

#include <set>

using testing_support::DbTest;

namespace {

class SearchTest : public DbTest {
protected:
    void SetUp() override
    {
        tdb.Exec("create table things(ID int unsigned primary key, name varchar(80), note text)");
        const char* names[] = {
            "O'Brien",      "back\\slash",  "C:\\temp\\new", "Grüße 東京",  "50% off",
            "100 percent",  "a_b",          "axb",           "ABC",         "abc",
            "quote\"double", "tab\there",   nullptr,
        };
        unsigned id = 1;
        for (const char* n : names) {
            tdb.Exec(wxString::Format("insert into things(ID,name) values(%u,%s)", id++,
                                      n ? db().Quote(wxString::FromUTF8(n)) : wxString("NULL")));
        }
    }

    // The names of the rows the searcher's statement finds.
    std::set<wxString> Find(const wxString& text, bool caseSensitive, bool wholeWord)
    {
        const wxString sql = SearchStatement("things", {"ID", "name", "note"},
                                             db().Escape(LikeText(text)), caseSensitive,
                                             wholeWord, "id DESC");
        kcResult result = db().RunQuery(sql);
        EXPECT_TRUE(result) << sql << "\n" << db().GetError();
        EXPECT_EQ(result.FieldCount(), 4u) << "no text adds or removes columns: " << sql;
        std::set<wxString> found;
        while (result.Next()) {
            EXPECT_EQ(result.Field(0), result.Field(1));
            EXPECT_FALSE(result.IsNull(2)) << "NULL is listed as an empty text";
            found.insert(result.Field(2));
        }
        return found;
    }
};

}  // namespace

TEST_F(SearchTest, NoTextChangesTheStatement)
{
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
        {"a_b", false, false, {"a_b", "axb"}},             // so does _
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
    EXPECT_EQ(Find("1", false, false),
              (std::set<wxString>{"O'Brien", "abc", "quote\"double", "tab\there", "",
                                  "100 percent"}))
        << "ids 1 and 10 to 13, and the name holding a 1";
    EXPECT_EQ(Find("", true, false).size(), 13u) << "an empty text finds every row";
}
