// The private server of scripts/dbserver as the demo starts it: its login reaches its own
// database only, the server touches no file outside its folder, and the folder (socket and
// data) belongs to its owner alone.

#include "db/kcDatabase.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

using namespace testing_support;

namespace {

// Making a server's data folder takes seconds (and every test runs in a process of its own):
// one test checks everything of one server.
class DemoServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = TestHome() + "/demo-server";
        CommandOutput("rm -rf " + ShellQuoted(dir));
        port = ClosedPort();
        env = "VEXA_DB_DIR=" + ShellQuoted(dir) + " VEXA_DB_PORT=" + std::to_string(port) +
              " VEXA_DB_LOGIN_DATABASE=demo_own ";
        startOutput = CommandOutput(env + Script() + " start 2>&1", &startStatus);
    }

    static void TearDownTestSuite() { CommandOutput(env + Script() + " stop 2>&1"); }

    void SetUp() override { ASSERT_EQ(startStatus, 0) << startOutput; }

    static std::string Script()
    {
        return ShellQuoted(std::string(VEXA_SOURCE_DIR) + "/scripts/dbserver");
    }

    static inline std::string dir, env, startOutput;
    static inline unsigned short port = 0;
    static inline int startStatus = -1;
};

TEST_F(DemoServer, LoginReachesItsOwnDatabaseOnlyAndTheFolderItsOwnerOnly)
{
    kcDatabase server("127.0.0.1", "", "vexa", "vexa", port);
    ASSERT_TRUE(server.IsConnected()) << server.GetError();
    EXPECT_TRUE(server.Execute("CREATE DATABASE demo_own")) << server.GetError();
    EXPECT_FALSE(server.Execute("CREATE DATABASE demo_other"));

    kcDatabase own("127.0.0.1", "demo_own", "vexa", "vexa", port);
    ASSERT_TRUE(own.IsConnected()) << own.GetError();
    EXPECT_TRUE(own.Execute("CREATE TABLE t (a INT)")) << own.GetError();
    EXPECT_TRUE(own.Execute("INSERT INTO t VALUES (1)")) << own.GetError();
    EXPECT_EQ(own.QueryValue("SELECT a FROM t"), "1");

    // Reading and writing the machine's files is refused.
    EXPECT_EQ(own.QueryValue("SELECT load_file('/etc/passwd') IS NULL"), "1");
    const std::string outfile = TestHome() + "/demo-server-outfile.txt";
    EXPECT_FALSE(own.Execute("SELECT a FROM t INTO OUTFILE '" + outfile + "'"));
    struct stat st {};
    EXPECT_NE(::stat(outfile.c_str(), &st), 0);

    for (const std::string& path : {dir, dir + "/data", dir + "/files"}) {
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 077, 0u) << path << " is open to others";
        EXPECT_EQ(st.st_uid, ::getuid()) << path;
    }
}

}  // namespace
