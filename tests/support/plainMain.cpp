// main() of a test program of plain code, built from its sources alone (the ZIP writer's
// workers under ThreadSanitizer): a home of its own and toolkit assertions that fail the
// test, as in every test program, but no application object, display or database.

#include "tests/support/harness.h"

#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    testing_support::IsolateHome();
    testing_support::FailTestsOnAsserts();
    wxInitializer init;
    const int rc = RUN_ALL_TESTS();
    testing_support::RemoveHome();
    return rc;
}
