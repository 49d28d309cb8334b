/*
 * Runs the installation and upgrade of the report tables against a test database and reads the
 * result back with queries. A database made with false starts without the tables, and the default
 * one has them, so installing begins from the first and upgrading from the second. A failed
 * installation has to return false with a message.
 */
#include "report/schema.h"
#include "db/kcDatabase.h"
#include "report/schema.h"
#include "report/tables.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallReportTables, CreatesTheTablesAndTheReportsQuickPick)
{
    testing_support::TestDatabase tdb(false);
    ASSERT_FALSE(ReportTablesExist(tdb.db()));
    wxString error;
    ASSERT_TRUE(InstallReportTables(tdb.db(), &error)) << error;
    EXPECT_TRUE(ReportTablesExist(tdb.db()));
    EXPECT_EQ(tdb->QueryValue("select count(*) from quickpicks"), "1");
    EXPECT_EQ(tdb->QueryValue("select concat_ws('|',class,title,query) from quickpicks"),
              "Reports|All Reports|select id,name from reports order by name");
    EXPECT_FALSE(tdb->QueryValue("select created from quickpicks").empty());
}

TEST(InstallReportTables, ReportsTheServersMessageWhenItCannot)
{
    testing_support::TestDatabase tdb(false);
    tdb.Exec("create table quickpicks(x int)");  // in the way of the real one
    wxString error;
    EXPECT_FALSE(InstallReportTables(tdb.db(), &error));
    EXPECT_FALSE(error.empty());
}

TEST(UpgradeReportTables, AddsTheAttachmentColumnToOlderTriggerTablesAndKeepsTheRows)
{
    testing_support::TestDatabase tdb;
    // A trigger table as it was before the e-mail output.
    tdb.Exec("alter table reportTriggers drop column device");
    tdb.Exec("insert into reportTriggers (reportId, name, outputStyle) values (7, 'old', 3)");
    wxString error;
    ASSERT_TRUE(UpgradeReportTables(tdb.db(), &error)) << error;
    // concat_ws leaves out NULL arguments, so without ifnull the row would read 7|old|3 and not
    // show that the new column is NULL.
    EXPECT_EQ(tdb->QueryValue("select concat_ws('|',reportId,name,outputStyle,"
                              "ifnull(device,'NULL')) from reportTriggers"),
              "7|old|3|NULL");
    // A value in the column shows whether the second upgrade drops or refills it.
    tdb.Exec("update reportTriggers set device='r.pdf'");
    // Current tables are left alone.
    ASSERT_TRUE(UpgradeReportTables(tdb.db(), &error)) << error;
    EXPECT_EQ(tdb->QueryValue("select device from reportTriggers"), "r.pdf");
}

}  // namespace
