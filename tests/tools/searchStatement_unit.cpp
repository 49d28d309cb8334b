/*
 * Checks the text functions behind the searcher and the chooser without a database or a window:
 * building the search statement, switching the sort key, preparing text for LIKE, reading row ids
 * and wording messages and labels. Each test compares results with fixed texts or numbers, so a
 * changed space in the statement already fails.
 */
#include "db/kcDatabase.h"
#include "tools/KAVOChooser.h"
#include "tools/fetchRows.h"
#include "tools/searchStatement.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SearchStatement, ReportsByNameAndCreatedIsTheKnownStatement)
{
    // ID comes first as it is and then again among the listed columns, where NULL becomes an empty
    // text.
    EXPECT_EQ(SearchStatement("reports", {"ID", "name", "created"}, "abc", false, false,
                              "id DESC"),
              "SELECT xxx.ID,if(xxx.ID is not null,xxx.ID,''),if(xxx.name is not null,xxx.name,"
              "''),if(xxx.created is not null,xxx.created,'') FROM reports xxx  WHERE  xxx.ID "
              "LIKE '%abc%' OR  xxx.name LIKE '%abc%' OR  xxx.created LIKE '%abc%' ORDER BY "
              "xxx.id DESC");
}

TEST(SearchStatement, HeaderClicksToggleTheOrder)
{
    // The searcher starts with "id DESC": the first click on id sorts ascending.
    wxString key = "id DESC";
    // Only the current key counts: name was last sorted descending, but after a click on created
    // it starts ascending again.
    const char* clicks[][2] = {{"id", "id"},     {"id", "id DESC"},     {"id", "id"},
                               {"name", "name"}, {"name", "name DESC"}, {"created", "created"},
                               {"name", "name"}};
    for (const auto& click : clicks) {
        key = NextSortKey(key, click[0]);
        EXPECT_EQ(key, click[1]);
    }
}

TEST(SearchStatement, LikeTextKeepsWildcardsAndMakesBackslashLiteral)
{
    EXPECT_EQ(LikeText("a%b_c"), "a%b_c");
    // Each backslash is doubled, because LIKE takes a single one as its escape character.
    EXPECT_EQ(LikeText("C:\\temp\\"), "C:\\\\temp\\\\");
    EXPECT_EQ(LikeText("O'Brien"), "O'Brien") << "quotes are Escape's business";
}

TEST(FetchRows, RowIdsAndProgressMessages)
{
    // Leading digits count, so "12abc" gives 12. A sign, a leading space or a number above
    // 4294967295 gives 0 instead of wrapping round.
    struct Case {
        const char* text;
        unsigned id;
    } cases[] = {{"42", 42},        {"0", 0},
                 {"", 0},           {"abc", 0},
                 {"12abc", 12},     {"-5", 0},
                 {" 7", 0},         {"4294967295", 4294967295u},
                 {"4294967296", 0}, {"99999999999999999999", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseRowId(c.text), c.id) << c.text;
    EXPECT_EQ(FetchMessage(100, 250), "Fetching 100 to 199 of 250");
    // The upper end is always the start plus 99 and is not cut to the total.
    EXPECT_EQ(FetchMessage(200, 250), "Fetching 200 to 299 of 250");
}

TEST(Chooser, NewButtonLabel)
{
    EXPECT_EQ(KAVOChooser::NewLabel("reports"), "&New report");
    EXPECT_EQ(KAVOChooser::NewLabel("customers"), "&New customer");
    EXPECT_EQ(KAVOChooser::NewLabel(""), "&New");
}

TEST(FetchRows, RowIdsFromBytesAsFromText)
{
    // A column's bytes give the id its text gives; the length, not a terminator, ends them.
    for (const char* text : {"42", "0", "", "abc", "12abc", "-5", " 7", "4294967295",
                             "4294967296", "99999999999999999999", "7\xe9t\xe9", "3\xc3\xa9"})
        EXPECT_EQ(ParseRowId(text, std::strlen(text)),
                  ParseRowId(FromUtf8(text, std::strlen(text))))
            << text;
    // The length cuts the text: two bytes of "123" give 12.
    EXPECT_EQ(ParseRowId("123", 2), 12u);
    EXPECT_EQ(ParseRowId(nullptr, 0), 0u);
}
