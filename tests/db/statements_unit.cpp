/*
 * Checks the text rules applied to SQL: which names get backticks, which statements count as
 * reads, and how a script is cut into statements. Each test feeds literal text to a function and
 * compares what comes back, without opening a connection. The cutting has to follow the server's
 * own reading of quotes and comments, because a semicolon inside them does not end a statement.
 */
#include "db/kcDatabase.h"
#include "report/schema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// A name with a dot, a bracket or a comma is taken as an expression: quoting r.name as a whole
// would make it one column name instead of a column of r.
TEST(kcDatabaseNames, PlainNamesAreQuotedExpressionsPassVerbatim)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"trigger", "`trigger`"},
        {"reportQueryLayouts", "`reportQueryLayouts`"},
        {"if(useImage,1,NULL)", "if(useImage,1,NULL)"},
        {"r.name", "r.name"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kcDatabase::QuoteName(c.in), c.out) << c.in;
}

// A statement counted as a read may be sent a second time after a broken connection, so doubtful
// text must count as a write. The first word decides, after blanks, comments and an opening
// bracket. It must match whole, so selected_rows() is no select, and an executable comment is
// refused because the server runs what it holds.
TEST(kcDatabaseStatements, OnlyReadsCountAsSafeToSendAgain)
{
    const struct {
        const char* sql;
        bool read;
    } cases[] = {
        {"select 1", true},
        {"  SELECT name from reports", true},
        {"(select 1) union (select 2)", true},
        {"/* a note */ show tables", true},
        {"-- a note\n describe reports", true},
        {"# a note\nexplain select 1", true},
        {"desc reports", true},
        {"update reports set name='select'", false},
        {"insert into reports select * from reports", false},
        {"selected_rows()", false},
        {"/*!40101 set names utf8 */ select 1", false},
        {"/* never closed select 1", false},
        {"kill connection connection_id()", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kcDatabase::IsReadOnlyStatement(c.sql, std::strlen(c.sql)), c.read) << c.sql;
}

TEST(SchemaStatements, SplitsOnSemicolonsOutsideQuotesAndComments)
{
    // The text holds six semicolons, but the ones in the comment, in ';' and after the escaped
    // quote do not cut. The three that do are dropped, along with the blanks around each part.
    const auto parts = SplitStatements(
        "-- a comment; with a semicolon\ncreate table a(x int);\n"
        "insert into a values(';'), (\"it's\");  \n\ninsert into b values('\\';');");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "-- a comment; with a semicolon\ncreate table a(x int)");
    EXPECT_EQ(parts[1], "insert into a values(';'), (\"it's\")");
    EXPECT_EQ(parts[2], "insert into b values('\\';')");
    EXPECT_EQ(ReportTableStatements().size(), 9u);
}

TEST(SchemaStatements, CommentsAndQuotesAreReadAsTheServerReadsThem)
{
    using Parts = std::vector<wxString>;
    // `parts` lists the statements without their closing semicolons. A quote or comment left open
    // runs to the end of the text, so what follows it stays in one part.
    const struct {
        const char* text;
        Parts parts;
    } cases[] = {
        // "--" is a comment only with a blank or control character after it.
        {"update n set v=v--1; insert into log values('e--f')",
         {"update n set v=v--1", "insert into log values('e--f')"}},
        {"select 1 -- no; split\n; select 2", {"select 1 -- no; split", "select 2"}},
        {"select 1 --\tx;y\n;select 2", {"select 1 --\tx;y", "select 2"}},
        {"select 1 --;select 2", {"select 1 --", "select 2"}},
        {"select 1;--", {"select 1"}},
        {"select 1 # not; here\n; select 2", {"select 1 # not; here", "select 2"}},
        {"select 1 /* a; b */ + 1; select 2", {"select 1 /* a; b */ + 1", "select 2"}},
        {"select 1 /* a; b", {"select 1 /* a; b"}},
        {"select '/*'; select '*/'", {"select '/*'", "select '*/'"}},
        {"select '#;'; select \"-- ;\"", {"select '#;'", "select \"-- ;\""}},
        // Quotes: doubled quotes and backslashes stay inside; a backtick has no escapes.
        {"select 'it''s;'; select 2", {"select 'it''s;'", "select 2"}},
        {"select 'a\\';b'; select 2", {"select 'a\\';b'", "select 2"}},
        {"select `a\\`; select 2", {"select `a\\`", "select 2"}},
        {"select `x;y``z`; select 2", {"select `x;y``z`", "select 2"}},
        {"select 'open;", {"select 'open;"}},
        // Comments only are no statement; executable comments are.
        {"-- nothing\n;  ; /* none */ ; # none", {}},
        {"/*!40101 set names utf8 */; /*M!100100 select 1 */",
         {"/*!40101 set names utf8 */", "/*M!100100 select 1 */"}},
        {"a;b;", {"a", "b"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitStatements(c.text), c.parts) << c.text;
}
