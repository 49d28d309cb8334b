#pragma once
// The demo database in a test database: every demo/*.sql file in name order, as the demo
// command loads them after the schema.

#include <gtest/gtest.h>

class kcDatabase;

namespace testing_support {

// Loads the demo files into `db` (which holds the report tables already); names the file,
// the statement and the server's error of the first statement refused.
// Use: ASSERT_TRUE(testing_support::LoadDemo(db()));
::testing::AssertionResult LoadDemo(kcDatabase& db);

}  // namespace testing_support
