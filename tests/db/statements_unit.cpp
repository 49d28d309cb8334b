#include "db/kcDatabase.h"
#include "db/schema.h"

#include <gtest/gtest.h>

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

TEST(SchemaStatements, SplitsOnSemicolonsOutsideQuotesAndComments)
{
    const auto parts = SplitStatements(
        "-- a comment; with a semicolon\ncreate table a(x int);\n"
        "insert into a values(';'), (\"it's\");  \n\ninsert into b values('\\';');");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "create table a(x int)");
    EXPECT_EQ(parts[1], "insert into a values(';'), (\"it's\")");
    EXPECT_EQ(parts[2], "insert into b values('\\';')");
    EXPECT_EQ(ReportTableStatements().size(), 9u);
}
