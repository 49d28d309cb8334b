// A server that stops answering (SIGSTOP) fails the statement within the connection's
// timeout, whether the statement blocks or waits under a wait hook (the windowed run's
// progress dialog); the connection then counts as lost, and heals once the server answers.

#include "db/kcDatabase.h"
#include "tests/support/ownServer.h"

#include <chrono>
#include <csignal>

using testing_support::OwnServer;
using Clock = std::chrono::steady_clock;

TEST(Timeout, AStoppedServerFailsTheStatementWithinTheTimeout)
{
    OwnServer server;
    ASSERT_NE(server.pid(), 0);
    const unsigned timeout = 2;
    for (const bool hook : {false, true}) {
        SCOPED_TRACE(hook ? "under a wait hook" : "blocking");
        kcDatabase db("127.0.0.1", "", "vexa", "vexa", server.port(), timeout);
        ASSERT_TRUE(db.IsConnected()) << db.GetError();
        int calls = 0;
        if (hook)
            db.SetWaitHook([&calls] {
                ++calls;
                return true;
            });
        server.Stop();
        const Clock::time_point stopped = Clock::now();
        const wxString value = db.QueryValue("select 'answer'");
        const double seconds = std::chrono::duration<double>(Clock::now() - stopped).count();
        server.Continue();
        std::printf("%s: the statement failed %.2f s after the stop (timeout %u s): %s\n",
                    hook ? "hook" : "blocking", seconds, timeout,
                    static_cast<const char*>(db.GetError().utf8_str()));
        EXPECT_EQ(value, "");
        EXPECT_TRUE(db.IsLost());
        EXPECT_TRUE(db.HasError());
        // The library says only "Lost connection to server during query": the reason the
        // user reads names the Timeout of the profile.
        EXPECT_EQ(db.LostReason(), TimeoutMessage(timeout));
        EXPECT_EQ(db.GetError(), "The server did not answer within the Timeout of 2 seconds");
        EXPECT_LT(seconds, timeout + 3.0);
        EXPECT_GE(seconds, timeout - 0.5);
        if (hook) {
            EXPECT_GE(calls, 10);
        }
        // The statement that timed out was not sent again; the server answering again, the
        // next statement opens the connection anew.
        EXPECT_EQ(db.ReconnectCount(), 0u);
        EXPECT_EQ(db.QueryValue("select 'again'"), "again") << db.GetError();
        EXPECT_EQ(db.ReconnectCount(), 1u);
    }
    // No timeout: a slow statement is waited for.
    kcDatabase patient("127.0.0.1", "", "vexa", "vexa", server.port(), 0);
    EXPECT_EQ(patient.QueryValue("select concat(sleep(1), 'ok')"), "0ok");
}
