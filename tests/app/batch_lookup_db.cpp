// Reports and stored reports named on the batch command line.

#include "app/findNamedRow.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "tests/support/harness.h"

using testing_support::DbTest;

TEST_F(DbTest, BatchFindsARowByIdOrExactNameAndRefusesAmbiguity)
{
    tdb.Exec(
        "insert into reports(ID, name) values (1, 'Invoices'), (2, 'invoices'), "
        "(3, 'Twice'), (4, 'Twice'), (5, '7'), (7, 'Seven')");
    struct Case {
        const char* text;
        unsigned id;
        const char* reason;
    };
    const Case cases[] = {
        {"Invoices", 1, ""},  // letter case counts, though the server's collation ignores it
        {"invoices", 2, ""},
        {"2", 2, ""},
        {"7", 7, ""},  // an id wins over a name
        {"Twice", 0, "There are 2 reports named \"Twice\" (ids 3, 4); give the id"},
        {"Nothing", 0, "There is no report named \"Nothing\""},
        {"99", 0, "There is no report named \"99\""},
        {"O'Brien", 0, "There is no report named \"O'Brien\""},
    };
    for (const Case& c : cases) {
        wxString error;
        EXPECT_EQ(FindNamedRow(db(), tables::kReports, c.text, "report", &error), c.id) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}
