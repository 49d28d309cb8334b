/*
 * Checks how the SQL text of a stored report is cut into statements and run, and how a result row
 * becomes the values handed to a trigger. The splitting is judged by its effects: statements go
 * through RunStatements, and the tables are then read back to see which ones ran. Number parsing
 * is tested without a database.
 */
#include "db/kcDatabase.h"
#include "engine/storedReport.h"
#include "tests/support/harness.h"

using testing_support::DbTest;

TEST(StoredStatements, LeadingNumber)
{
    EXPECT_EQ(LeadingNumber("42"), 42u);
    EXPECT_EQ(LeadingNumber("7 apples"), 7u);
    EXPECT_EQ(LeadingNumber("0"), 0u);
    EXPECT_EQ(LeadingNumber(""), 0u);
    EXPECT_EQ(LeadingNumber("abc"), 0u);
    // A sign is not a digit, so no leading number is found and the result is 0.
    EXPECT_EQ(LeadingNumber("-5"), 0u);
    // Too large for 32 bits, so it is held at the maximum, 2^32 - 1, instead of wrapping round.
    EXPECT_EQ(LeadingNumber("99999999999"), 4294967295u);
}

TEST_F(DbTest, StoredStatementsRunInOrderAndFailuresDoNotStopTheRest)
{
    tdb.Exec("create table log (n int)");
    tdb.Exec("create table notes (t varchar(20))");
    // Two statements with a trailing ";" both run; a ";" inside a literal stays in it.
    RunStatements(db(),
                  "insert into log values(1);insert into nowhere values(2);"
                  "select * from log; \n;insert into notes values('a;b');"
                  "insert into log values(3);");
    // The 2 went to a table that does not exist; the 3 shows that later statements still ran, even
    // after a select that returns rows.
    EXPECT_EQ(db().QueryValue("select group_concat(n order by n) from log"), "1,3");
    EXPECT_EQ(db().QueryValue("select group_concat(t) from notes"), "a;b");
}

TEST_F(DbTest, TriggerValuesOfARowTakeEveryColumnAndTheFirstAsNumber)
{
    kcResult row = db().RunQuery("select 7, 'text', NULL");
    ASSERT_TRUE(row.Next());
    const krTriggerValues v = TriggerValuesOfRow(row);
    EXPECT_EQ(v.number, 7u);
    ASSERT_EQ(v.values.size(), 3u);
    EXPECT_EQ(v.values[0], "7");
    EXPECT_EQ(v.values[1], "text");
    // NULL becomes an empty string but keeps its place, so later columns would not shift.
    EXPECT_EQ(v.values[2], "");
}

TEST_F(DbTest, StoredStatementsKeepEveryPartTheServerWouldRun)
{
    tdb.Exec("create table n (v int)");
    tdb.Exec("insert into n values (5)");
    tdb.Exec("create table log (t varchar(40))");
    // "v--1" is v minus minus one, not a comment; a literal holding "--" is only a literal.
    RunStatements(db(), "update n set v=v--1; insert into log values('e--f')");
    // 5 - (-1) = 6. Read as a comment, "--1" would have left v at 5.
    EXPECT_EQ(db().QueryValue("select v from n"), "6");
    EXPECT_EQ(db().QueryValue("select group_concat(t) from log"), "e--f");

    // Comments of every kind, with ";" inside them, and an executable comment.
    tdb.Exec("delete from log");
    RunStatements(db(),
                  "insert into log values('a') -- first; not a statement\n;"
                  "# a line; of its own\ninsert into log values('b');"
                  "insert /* x; y */ into log values('c;d');"
                  "insert into log /*M!999999 nothing */ values('e');"
                  "update n set v=v/*!-1*/;");
    EXPECT_EQ(db().QueryValue("select group_concat(t order by t) from log"), "a,b,c;d,e");
    EXPECT_EQ(db().QueryValue("select v from n"), "5");
}
