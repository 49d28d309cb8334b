// A connection that broke heals on the next statement, opened again the way it was opened
// first; a statement is never sent twice when its first sending may have changed something;
// a server that is not back is said once and not asked again until the program lets it.

#include "db/kcCursor.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "tests/support/harness.h"
#include "tests/support/ownServer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

using testing_support::TestDatabase;

namespace {
// Kills connection `db` from a second connection, and returns once the server has let it
// go, so that the killed connection's socket has been closed.
void KillFromOutside(TestDatabase& tdb, kcDatabase& db)
{
    const wxString id = db.QueryValue("select connection_id()");
    ASSERT_FALSE(id.empty()) << db.GetError();
    auto admin = tdb.SecondConnection();
    ASSERT_TRUE(admin->Execute("KILL " + id)) << admin->GetError();
    for (int i = 0; i < 500; ++i) {
        if (admin->QueryValue("select count(*) from information_schema.processlist where id=" +
                              id) == "0")
            return;
        ::usleep(10000);
    }
    ADD_FAILURE() << "the server kept the killed connection " << id;
}
}  // namespace

TEST(Reconnect, AKilledConnectionServesTheNextStatementOfEveryKindOnce)
{
    struct Case {
        const char* name;
        // Runs the statement; true when it did what it should.
        bool (*run)(kcDatabase& db, unsigned row);
    } const cases[] = {
        {"read",
         [](kcDatabase& db, unsigned row) {
             return db.GetString(tables::kReports, "name", row) == "Stock";
         }},
        {"update",
         [](kcDatabase& db, unsigned row) {
             const wxString name = wxString::FromUTF8("Stock ünd Ware");
             db.SetField(tables::kReports, "name", row, db.Quote(name));
             return !db.HasError() && db.GetString(tables::kReports, "name", row) == name;
         }},
        {"insert", [](kcDatabase& db, unsigned) { return db.NewRow(tables::kReports) > 0; }},
        {"execute",
         [](kcDatabase& db, unsigned row) {
             return db.Execute(wxString::Format("delete from reports where ID=%u", row));
         }},
        {"streamed",
         [](kcDatabase& db, unsigned) {
             kcResult rows = db.RunQueryStreamed("select name from reports");
             return rows.Next() && rows.Field(0) == "Stock";
         }},
        {"cursor",
         [](kcDatabase& db, unsigned) {
             kcCursor cursor(db, "select name from reports", 10);
             return cursor.IsOpen();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase tdb;
        kcDatabase& db = tdb.db();
        const unsigned row = db.NewRow(tables::kReports);
        db.SetField(tables::kReports, "name", row, "'Stock'");
        const wxString before = db.QueryValue("select count(*) from reports");
        KillFromOutside(tdb, db);
        EXPECT_TRUE(c.run(db, row)) << db.GetError();
        EXPECT_EQ(db.ReconnectCount(), 1u);
        EXPECT_FALSE(db.IsLost());
        // Once: the insert made one row, not two.
        if (wxString(c.name) == "insert") {
            EXPECT_EQ(db.QueryValue("select count(*) from reports"), "2");
        } else if (wxString(c.name) != "execute") {
            EXPECT_EQ(db.QueryValue("select count(*) from reports"), before);
        }
        // The session is the one the connection was made with.
        EXPECT_EQ(db.QueryValue("select @@character_set_connection"), "utf8mb4");
        EXPECT_EQ(db.QueryValue("select database()"), wxString(tdb.name()));
        EXPECT_EQ(db.QueryValue(wxString::Format("select @@net_read_timeout <= %u",
                                                 kcDatabase::kDefaultTimeoutSeconds)),
                  "1");
    }
}

TEST(Reconnect, AStatementTheConnectionBreaksUnderIsSentAgainOnlyWhenItReads)
{
    struct Case {
        const char* sql;
        bool sentAgain;
    } const cases[] = {
        {"select concat('answer', sleep(2))", true},
        {"/* why */ (select concat('answer', sleep(2)))", true},
        {"update reports set name=concat('x', sleep(2))", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TestDatabase tdb;
        kcDatabase& db = tdb.db();
        db.NewRow(tables::kReports);
        const wxString id = db.QueryValue("select connection_id()");
        auto admin = tdb.SecondConnection();
        // The statement is in flight when the hook is first asked: kill it there.
        int kills = 0;
        db.SetWaitHook([&] {
            if (kills++ == 0)
                admin->Execute("KILL " + id);
            return true;
        });
        kcResult result = db.RunQuery(c.sql);
        db.SetWaitHook({});
        EXPECT_EQ(result.Next() && result.Field(0) == "answer0", c.sentAgain) << db.GetError();
        EXPECT_EQ(db.HasError(), !c.sentAgain);
        EXPECT_EQ(db.IsLost(), !c.sentAgain);
        EXPECT_EQ(db.ReconnectCount(), c.sentAgain ? 1u : 0u);
        // Either way the next statement finds a working connection.
        EXPECT_EQ(db.QueryValue("select 'next'"), "next");
    }
}

TEST(Reconnect, AServerThatIsNotBackIsToldOnceAndAskedAgainWhenAllowed)
{
    testing_support::OwnServer server;
    ASSERT_NE(server.pid(), 0);
    auto db = server.Connect("");
    ASSERT_TRUE(db->IsConnected()) << db->GetError();
    int told = 0;
    db->SetLostHook([&told] { ++told; });

    // The server dies: the next statement finds it gone, and opening again fails.
    const pid_t pid = server.pid();
    ::kill(pid, SIGKILL);
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        ::usleep(10000);
    EXPECT_EQ(db->QueryValue("select 'answer'"), "");
    EXPECT_TRUE(db->IsLost());
    EXPECT_TRUE(db->HasError());
    EXPECT_TRUE(db->GetError().Contains("connect")) << db->GetError();
    EXPECT_EQ(told, 1);
    // Further statements fail at once, without trying again and without telling again.
    db->SetField(tables::kReports, "name", 1, "'x'");
    EXPECT_EQ(db->QueryValue("select 'answer'"), "");
    EXPECT_EQ(told, 1);

    // Back, but not asked until the program allows it.
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(db->QueryValue("select 'answer'"), "");
    db->AllowReconnect();
    EXPECT_EQ(db->QueryValue("select 'answer'"), "answer") << db->GetError();
    EXPECT_FALSE(db->IsLost());
    EXPECT_EQ(db->ReconnectCount(), 1u);
}
