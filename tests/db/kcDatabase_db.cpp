/*
 * Checks kcDatabase against a running server: making rows, reading and writing single cells,
 * blobs, whole results and failed connections. Most tests make a row with NewRow or NewRowWithId,
 * write a cell through SetField and read it back by a getter or by plain SQL. SetField takes an
 * SQL expression rather than a value, so text has to bring its own quotes or go through Quote.
 * Exact row counts rely on tables that start out empty. The connection tests at the end build
 * their own kcDatabase, because they need one that fails.
 */
#include "db/kcDatabase.h"
#include "report/schema.h"
#include "report/tables.h"
#include "tests/support/harness.h"

#include <chrono>

using testing_support::DbTest;

TEST_F(DbTest, NewRowNumbersRowsAndStampsCreated)
{
    const unsigned a = db().NewRow(tables::kReports);
    const unsigned b = db().NewRow(tables::kReports);
    ASSERT_GT(a, 0u);
    // Holds only where auto_increment_increment is 1. On the three-node cluster, where it is 3,
    // the next id leaves a gap.
    EXPECT_EQ(b, a + 1);
    EXPECT_FALSE(db().GetString(tables::kReports, "created", a).empty());
    EXPECT_FALSE(db().HasError());
}

// Zero is the failure value of NewRow, so a caller can test the id before using it in further
// statements.
TEST_F(DbTest, NewRowOnAFailingInsertReturnsZero)
{
    EXPECT_EQ(db().NewRow("noSuchTable"), 0u);
    EXPECT_TRUE(db().HasError());
}

TEST_F(DbTest, NewRowWithIdKeepsTheIdAndRestampsAnExistingRow)
{
    EXPECT_EQ(db().NewRowWithId(tables::kReportLayouts, 42), 42u);
    // An old date makes the second stamp visible; two stamps taken within the same second could
    // look alike.
    db().SetField(tables::kReportLayouts, "created", 42, "'2001-01-01 00:00:00'");
    // A second insert of the same id fails, but `created` is stamped again.
    EXPECT_EQ(db().NewRowWithId(tables::kReportLayouts, 42), 42u);
    EXPECT_NE(db().GetString(tables::kReportLayouts, "created", 42), "2001-01-01 00:00:00");
    EXPECT_EQ(db().QueryValue("select count(*) from reportLayouts"), "1");
}

// Numbers are read from the start of the text: '-3.5 inches' gives -3.5 as a double and -3 as an
// integer, cut towards zero, not rounded down to -4. Text without a leading number gives 0, as
// NULL does. `stored` goes into the statement as it stands, so NULL without quotes is a null, and
// with quotes it is four letters that must come back.
TEST_F(DbTest, SingleCellReadsOfDegenerateValues)
{
    const unsigned id = db().NewRow(tables::kReportTriggers);
    struct Case {
        const char* column;
        const char* stored;  // SQL expression
        const char* text;
        double number;
        long integer;
    } cases[] = {
        {"name", "NULL", "", 0.0, 0},
        {"name", "''", "", 0.0, 0},
        {"name", "'NULL'", "NULL", 0.0, 0},
        {"name", "'12abc'", "12abc", 12.0, 12},
        {"name", "'-3.5 inches'", "-3.5 inches", -3.5, -3},
        {"name", "'abc'", "abc", 0.0, 0},
        {"printColor", "2.25", "2.25", 2.25, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        db().SetField(tables::kReportTriggers, c.column, id, c.stored);
        EXPECT_EQ(db().GetString(tables::kReportTriggers, c.column, id), c.text);
        EXPECT_DOUBLE_EQ(db().GetDouble(tables::kReportTriggers, c.column, id), c.number);
        EXPECT_EQ(db().GetInteger(tables::kReportTriggers, c.column, id), c.integer);
    }
    // No row has this id. A missing row reads as empty text, just like a NULL or an empty cell, so
    // GetString alone cannot tell them apart.
    EXPECT_EQ(db().GetString(tables::kReportTriggers, "name", id + 1000), "");
}

TEST_F(DbTest, SetFieldWithoutExpressionWritesNull)
{
    const unsigned id = db().NewRow(tables::kReports);
    db().SetField(tables::kReports, "name", id, "'x'");
    db().SetField(tables::kReports, "name", id, "");
    // Asked in SQL because GetString returns empty text for NULL and for '' alike. The 'x' written
    // first shows that the NULL comes from the second SetField, not from the new row.
    EXPECT_EQ(db().QueryValue(
                  wxString::Format("select name is null from reports where id=%u", id)),
              "1");
}

TEST_F(DbTest, SetDoubleAndSetUnsignedWriteNumbers)
{
    const unsigned id = db().NewRow(tables::kReportTriggers);
    db().SetDouble(tables::kReportTriggers, "printQuality", id, -3.0);
    // Above 2147483647, so a detour through a signed 32-bit number would change it.
    db().SetUnsigned(tables::kReportTriggers, "reportId", id, 4000000000u);
    EXPECT_EQ(db().GetInteger(tables::kReportTriggers, "printQuality", id), -3);
    EXPECT_EQ(db().GetString(tables::kReportTriggers, "reportId", id), "4000000000");
}

TEST_F(DbTest, NonAsciiTextSurvivesEscapeAndSetField)
{
    // The c and d inside the word are written as \x63 and \x64 because a hex escape takes in every
    // hex digit that follows: \xaf and a plain c would be read as \xafc.
    const wxString text = wxString::FromUTF8(
        "Caf\xc3\xa9 \xc3\x9cn\xc3\xaf\x63\xc3\xb8\x64\xc3\xa9 \xe2\x9c\x93 O'Brien \\ \"q\"");
    const unsigned id = db().NewRow(tables::kReports);
    db().SetField(tables::kReports, "name", id, db().Quote(text));
    EXPECT_EQ(db().GetString(tables::kReports, "name", id), text);
    EXPECT_EQ(db().QueryValue("select " + db().Quote(text)), text);
    // Counts characters on the server. Had the UTF-8 bytes been taken for single-byte characters,
    // the text could still come back intact, but each accented letter would count as two.
    EXPECT_EQ(db().QueryValue(
                  wxString::Format("select char_length(name) from reports where id=%u", id)),
              wxString::Format("%zu", text.length()));
}

TEST_F(DbTest, BlobsKeepEveryByte)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<unsigned char>(i));
    // After every byte value once, the ones with a meaning in SQL literals follow side by side,
    // where an escaping mistake could swallow a neighbour. The zero byte at the end would be lost
    // if the length were taken from a terminator.
    for (unsigned char c : {'\'', '\\', '\0', '"', '\n', '\r', '\x1a', '\0'})
        bytes.push_back(c);
    const unsigned id = db().NewRowWithId(tables::kReportPictures, 7);
    db().SetBlob(tables::kReportPictures, "image", id, bytes.data(), bytes.size());

    std::vector<unsigned char> back;
    ASSERT_TRUE(db().QueryBlob("select image from reportPictures where id=7", back));
    EXPECT_EQ(back, bytes);

    // The second way to a blob, as column 1 of an ordinary result, must give the same bytes as
    // QueryBlob.
    kcResult res = db().RunQuery("select id,image from reportPictures");
    ASSERT_TRUE(db().FetchRow(res));
    ASSERT_TRUE(db().GetBlobField(res, 1, back));
    EXPECT_EQ(back, bytes);

    EXPECT_FALSE(db().QueryBlob("select image from reportPictures where id=8", back));
    // `back` still held the bytes of the reads above, so a failed QueryBlob has to clear it.
    EXPECT_TRUE(back.empty());
}

TEST_F(DbTest, ReservedWordColumnsWorkThroughSingleCellOperations)
{
    const unsigned id = db().NewRow(tables::kStoredReports);
    ASSERT_GT(id, 0u);
    // `trigger` is a reserved word and fails as a bare column name, while the `if(...)` read
    // below, given in the same place, must not be quoted as a name.
    db().SetField(tables::kStoredReports, "trigger", id, db().Quote("Nightly"));
    EXPECT_EQ(db().GetString(tables::kStoredReports, "trigger", id), "Nightly");
    // An expression is passed as it stands.
    db().SetField(tables::kReportLayouts, "useImage",
                  db().NewRowWithId(tables::kReportLayouts, 3),
                  "if(useImage is not null,NULL,1)");
    // The new row's useImage was NULL, so the expression wrote 1; run a second time it would write
    // NULL again.
    EXPECT_EQ(db().GetString(tables::kReportLayouts, "if(useImage,1,NULL)", 3), "1");
}

TEST_F(DbTest, RunQueryResultsAndStatementsWithoutResults)
{
    db().Execute("insert into quickpicks(ID,class,title) values(0,'A',NULL),(0,'B','')");
    // A false result alone is no failure: a statement without rows gives one too. HasError tells
    // this case from the failing select at the end.
    kcResult none = db().RunQuery("update quickpicks set query='x'");
    EXPECT_FALSE(none);
    EXPECT_FALSE(db().HasError());

    kcResult res = db().RunQuery("select class,title from quickpicks order by class");
    ASSERT_TRUE(res);
    EXPECT_EQ(db().GetFieldCount(res), 2u);
    EXPECT_EQ(db().GetRowCount(res), 2u);
    ASSERT_TRUE(db().FetchRow(res));
    EXPECT_EQ(db().GetField(res, 0), "A");
    EXPECT_EQ(db().GetField(res, 1), "");  // NULL
    EXPECT_TRUE(res.IsNull(1));
    ASSERT_TRUE(db().FetchRow(res));
    EXPECT_EQ(db().GetField(res, 1), "");  // empty text
    EXPECT_FALSE(res.IsNull(1));
    // A column index past the last one, here 9 of 2 columns, gives empty text.
    EXPECT_EQ(db().GetField(res, 9), "");
    EXPECT_FALSE(db().FetchRow(res));
    db().FreeResult(res);
    // A freed result acts like one without rows, so a late FetchRow ends a loop.
    EXPECT_FALSE(db().FetchRow(res));

    EXPECT_FALSE(db().RunQuery("select nonsense from nowhere"));
    EXPECT_TRUE(db().HasError());
    EXPECT_TRUE(db().GetError().Contains("nowhere"));
}

// The row is made under one spelling, written under another and read through the constant. A
// server on Linux tells table names apart by case by default, so a mismatch would show as a
// missing table.
TEST_F(DbTest, TableNamesResolveWithoutRegardToCase)
{
    const unsigned id = db().NewRow("ReportQueries");
    db().SetField("reportqueries", "name", id, "'q'");
    EXPECT_EQ(db().GetString(tables::kReportQueries, "name", id), "q");
    EXPECT_TRUE(ReportTablesExist(db()));
}

TEST_F(DbTest, FlushTablesLeavesNothingPending)
{
    db().FlushTables();
    EXPECT_FALSE(db().HasError());
    // A result left unread by the flush would make this next statement fail as out of sync.
    EXPECT_EQ(db().QueryValue("select 1"), "1");
}

TEST(kcDatabaseConnect, FailuresAreReportedAndNothingIsSent)
{
    const auto server = testing_support::Server();
    struct Case {
        const char* what;
        const char* password;
        const char* database;
    } cases[] = {
        {"wrong password", "not-the-password", ""},
        {"unknown database", "vexa", "no_such_database_here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kcDatabase db(server.host, c.database, server.user, c.password, server.port);
        EXPECT_FALSE(db.IsConnected());
        EXPECT_TRUE(db.HasError());
        // The reason must be kept as text, since there is no open connection to ask for it later.
        EXPECT_FALSE(db.GetError().empty());
        // Every operation on a failed connection yields nothing and does not crash.
        EXPECT_EQ(db.NewRow(tables::kReports), 0u);
        EXPECT_EQ(db.GetString(tables::kReports, "name", 1), "");
        EXPECT_FALSE(db.RunQuery("select 1"));
    }
}

TEST(kcDatabaseConnect, ClosedPortFailsWithinTheTimeout)
{
    // Nothing listens on port 1 of the loopback interface.
    const auto start = std::chrono::steady_clock::now();
    kcDatabase db("127.0.0.1", "", "vexa", "vexa", 1);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    EXPECT_FALSE(db.IsConnected());
    EXPECT_TRUE(db.GetError().Contains("127.0.0.1")) << db.GetError();
    // The cast drops fractions of a second, so with the extra one a wait passes until it is two
    // full seconds over the timeout.
    EXPECT_LE(seconds, static_cast<long>(kcDatabase::kConnectTimeoutSeconds) + 1);
}
