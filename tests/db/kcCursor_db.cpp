// Rows through a server cursor: the same text as the statement run plainly gives, page by
// page with the row that ends one page starting the next, while other statements run on the
// connection in between; statements it cannot serve open no cursor.

#include "db/kcCursor.h"
#include "db/kcDatabase.h"
#include "tests/support/harness.h"

#include <string>
#include <vector>

using testing_support::DbTest;

namespace {

// NULL and empty text must stay apart: both leave `bytes` empty, so only the flag makes them
// compare unequal.
struct Cell {
    bool null = false;
    std::string bytes;
    bool operator==(const Cell& o) const { return null == o.null && bytes == o.bytes; }
};
using Rows = std::vector<std::vector<Cell>>;

// Reads from the result's current row to its end, so the result is used up afterwards and gives
// rows again only after a Rewind.
Rows AllOf(kcResult& rows)
{
    Rows all;
    while (rows.Next()) {
        std::vector<Cell> row;
        for (unsigned i = 0; i < rows.FieldCount(); ++i) {
            std::size_t length = 0;
            // The length comes from the result, not from a terminator: row 2 of kinds holds a blob
            // of 300 zero bytes, which would shrink to nothing if read as a C string.
            const char* bytes = rows.RawField(i, &length);
            row.push_back({rows.IsNull(i), bytes ? std::string(bytes, length) : std::string()});
        }
        all.push_back(row);
    }
    return all;
}

// NULL is printed bare and text in quotes, so a failure message tells a null cell from the text
// 'NULL'. `r` must be a valid row of `rows`.
std::string Describe(const Rows& rows, size_t r)
{
    std::string s;
    for (const Cell& c : rows[r])
        s += (c.null ? std::string("NULL") : "'" + c.bytes + "'") + " ";
    return s;
}

class Cursor : public DbTest {
protected:
    void SetUp() override
    {
        // Cleared before the insert because row 2 holds zero dates, which a strict mode with
        // NO_ZERO_DATE would refuse.
        tdb.Exec("set sql_mode=''");
        tdb.Exec(
            "create table kinds (n int primary key, i int, iu int unsigned, b bigint, "
            "bu bigint unsigned, z int(6) zerofill, f float, d double, dc decimal(30,6), "
            "dt date, dtm datetime, dtm6 datetime(6), ts timestamp(3) null, tm time, "
            "tm2 time(2), y year, bi bit(9), e enum('a','b'), s set('x','y'), v varchar(20), "
            "bl longblob, tx longtext, j json)");
        // Row 1 has a value in every column, among them the ends of the signed and unsigned 64-bit
        // ranges. Row 2 mixes NULLs, zero dates, empty text and the largest floats. Row 3 has
        // zeros, tiny fractions and the far ends of the date and time ranges. A new column type
        // needs a value in all three rows.
        tdb.Exec(wxString::FromUTF8(
            "insert into kinds values "
            "(1, -5, 4000000000, -9223372036854775808, 18446744073709551615, 42, 0.1, 0.1, "
            "123.456, '2024-02-29', '2024-02-29 13:14:15', '2024-02-29 13:14:15.123456', "
            "'2024-02-29 13:14:15.5', '-838:59:59', '100:00:00.5', 2024, b'101010101', 'b', "
            "'x,y', 'héllo wörld', 0x00ff00, repeat('long text ', 100), '{\"a\":1}'),"
            "(2, null, null, null, null, null, 3.4028234e38, 1.7976931348623157e308, -0.000001, "
            "'0000-00-00', '0000-00-00 00:00:00', null, null, '00:00:00', '-00:00:01', 0, 0, "
            "'a', '', '', repeat(0x00, 300), '', null),"
            "(3, 0, 0, 0, 0, 0, 1e-10, 0.3333333333333333, 0, '9999-12-31', "
            "'9999-12-31 23:59:59', '1000-01-01 00:00:00.000001', null, '838:59:59', "
            "'12:00:00', 1901, 1, 'a', 'y', 'x', '', 'x', '[]')"));
    }
    void WalkPages();
};

}  // namespace

TEST_F(Cursor, GivesTheTextThePlainStatementGives)
{
    const char* const statements[] = {
        "select * from kinds order by n",
        // Expressions of every kind, computed values of the rows and none.
        "select n, i + 0.5, d / 2, f * 1, d * 1e0, 1 / 3, n / 7e0, concat(d), "
        "date_add(dt, interval 1 day), time(dtm6), sec_to_time(3661.5), timediff(dtm, dtm6), "
        "bi + 0, hex(bl), tm2 + 0, length(tx), rand(n) from kinds order by n",
        "select seq, seq * 1.1e0, seq / 7, exp(seq / 100), ln(seq), 1 / seq, rand(seq) * 1e10, "
        "cast(rand(seq) as float) from seq_1_to_3000",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        kcResult plain = db().RunQuery(sql);
        ASSERT_TRUE(plain) << db().GetError();
        const Rows expected = AllOf(plain);

        kcCursor cursor(db(), sql, 7);
        ASSERT_TRUE(cursor.IsOpen());
        // Asks for five rows more than expected, so a cursor that gives too many shows up in
        // RowCount instead of being cut off at the right number.
        kcResult read = cursor.Read(expected.size() + 5, false);
        ASSERT_TRUE(read);
        EXPECT_EQ(read.RowCount(), expected.size());
        // `plain` has no rows left after AllOf, but its column names and kinds can still be read.
        for (unsigned i = 0; i < plain.FieldCount(); ++i) {
            EXPECT_EQ(read.FieldName(i), plain.FieldName(i)) << i;
            EXPECT_EQ(static_cast<int>(read.FieldKind(i)), static_cast<int>(plain.FieldKind(i)))
                << i;
        }
        const Rows got = AllOf(read);
        // Has to stop the test on a mismatch, since the loop below uses the same index in both
        // sets.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t r = 0; r < got.size(); ++r)
            EXPECT_TRUE(got[r] == expected[r]) << "row " << r << "\n cursor: " << Describe(got, r)
                                               << "\n plain:  " << Describe(expected, r);
    }
}

TEST_F(Cursor, WalksPagesWhileOtherStatementsRun)
{
    for (bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "waiting under the wait hook" : "blocking");
        // With a hook the cursor's calls go through the connection's non-blocking waits.
        if (hooked)
            db().SetWaitHook([] { return true; });
        WalkPages();
        // Reached even when WalkPages fails: an ASSERT there returns from that function only, so
        // the hook does not stay set for what follows.
        db().SetWaitHook({});
    }
}

// Pages of ten rows over the numbers 1 to 25, each read asking for one row more. Skip passes 1 to
// 10, and the first Read(11, true) gives 11 to 21. Row 21 ends that page and also starts the next,
// so the second read gives 21 to 25. That read came back short, so no row is carried over and the
// third is empty.
void Cursor::WalkPages()
{
    const char* sql = "select seq, concat('row ', seq) from seq_1_to_25";
    kcCursor cursor(db(), sql, 4);
    ASSERT_TRUE(cursor.IsOpen());
    ASSERT_TRUE(cursor.Skip(10));  // page 1 of 10 was read with LIMIT
    struct Page {
        const char* rows;
    } const pages[] = {{"11,12,13,14,15,16,17,18,19,20,21"}, {"21,22,23,24,25"}, {""}};
    for (const Page& p : pages) {
        kcResult rows = cursor.Read(11, true);
        ASSERT_TRUE(rows);
        // The connection is free between the cursor's reads.
        EXPECT_EQ(db().QueryValue("select 'between'"), "between");
        wxString got;
        // The second pass shows that Rewind brings back the whole page, although another statement
        // has used the connection since it was read.
        for (int pass = 0; pass < 2; ++pass) {
            got.clear();
            while (rows.Next())
                got += (got.empty() ? "" : ",") + rows.Field(0);
            EXPECT_EQ(got, p.rows) << "pass " << pass;
            EXPECT_TRUE(rows.Rewind());
        }
        // ReadAgain gives the last page once more without moving the cursor on: the next Read in
        // the loop still continues from where this page ended.
        kcResult again = cursor.ReadAgain();
        wxString twice;
        while (again.Next())
            twice += (twice.empty() ? "" : ",") + again.Field(0);
        EXPECT_EQ(twice, p.rows);
    }
}

TEST_F(Cursor, ShowsTheRowsAsTheyWereWhenItOpened)
{
    kcCursor cursor(db(), "select n from kinds order by n", 1);
    ASSERT_TRUE(cursor.IsOpen());
    const auto other = tdb.SecondConnection();
    // Both changes come from another connection after the cursor opened. A statement run now would
    // give "012", while the open cursor must still give "123".
    ASSERT_TRUE(other->Execute("delete from kinds where n=3"));
    ASSERT_TRUE(other->Execute("insert into kinds(n) values (0)"));
    kcResult rows = cursor.Read(10, false);
    wxString got;
    while (rows.Next())
        got += rows.Field(0);
    EXPECT_EQ(got, "123");
}

TEST_F(Cursor, OpensNoneForWhatItCannotServeExactly)
{
    const char* const refused[] = {
        "select n from kinds where n > ?",  // a parameter marker
        "select 1; select 2",               // two statements
        "update kinds set i = 1",           // no rows
        "set @x = 1",                       //
        "select round(d, 2) from kinds",    // floating point of fixed decimals
        "select cast(d as double(20,3)) from kinds",
        "select pi()",
        "select nothing from nowhere",  // refused by the server
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        kcCursor cursor(db(), sql, 10);
        EXPECT_FALSE(cursor.IsOpen());
        EXPECT_FALSE(cursor.Read(5, false));
        // The connection is left as it was for the next statement.
        EXPECT_EQ(db().QueryValue("select 'next'"), "next") << db().GetError();
    }
    // The refused update must not have run on the way. The rows were inserted with -5, NULL and 0
    // in `i`, so any row counted here was written by it.
    EXPECT_EQ(db().QueryValue("select count(*) from kinds where i = 1"), "0");
}
