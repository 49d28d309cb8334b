#include "db/kcDatabase.h"
#include "tests/support/harness.h"

using testing_support::DbTest;

TEST_F(DbTest, ConnectsAndRoundTripsAValue)
{
    EXPECT_TRUE(db().IsConnected());
    const unsigned id = db().NewRow("reports");
    ASSERT_GT(id, 0u);
    db().SetField("reports", "name", id, db().Quote("Hello"));
    EXPECT_EQ(db().GetString("reports", "name", id), "Hello");
}
