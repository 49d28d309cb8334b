/*
 * Makes the database rows a trigger test needs and reads back the files its runs leave. A test
 * creates the report first, because a trigger row stores that report's id, and then adds triggers
 * to it. SetUp fixes the folder before the test body runs; the file trigger and the reading
 * helpers all take bare file names below it, so they agree on the place.
 */
#pragma once
// The fixture of the trigger tests: a folder of the test's own, text reports and triggers.

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/outputs_support.h"
#include "tests/support/harness.h"

#include <filesystem>
#include <map>
#include <string>

namespace engine_test {
using testing_support::DbTest;

class Triggers : public DbTest {
protected:
    void SetUp() override { dir = testing_support::TestDir("triggers"); }
    // A report of one String query whose records end with a newline.
    unsigned TextReport(const wxString& name, const wxString& sql)
    {
        const unsigned id = reports.NewReport(name, 2, 1);
        // The separators are SQL expressions inside C++ text, so the backslash is escaped twice;
        // records still end in a newline, as in "A|1\n".
        reports.AddQuery(id, "Q", sql, 1, 0, 0, 2, 1,
                         {{"valueSeparator", "'|'"}, {"recordSeparator", "'\\\\n'"}});
        return id;
    }
    unsigned AddTrigger(unsigned reportId, const wxString& name, int style,
                        const std::map<wxString, wxString>& columns = {})
    {
        const char* t = tables::kReportTriggers;
        const unsigned id = db().NewRow(t);
        db().SetUnsigned(t, "reportId", id, reportId);
        db().SetField(t, "name", id, db().Quote(name));
        db().SetField(t, "outputStyle", id, wxString::Format("%d", style));
        for (const auto& [column, expression] : columns) {
            // The value is written as an SQL expression: text must bring its own quotes, while
            // numbers and NULL stand bare.
            db().SetField(t, column, id, expression);
            EXPECT_TRUE(testing_support::Written(db())) << column;
        }
        return id;
    }
    unsigned FileTrigger(unsigned reportId, const wxString& name, const std::string& file,
                         const std::map<wxString, wxString>& more = {})
    {
        // The path and textOnly set below replace the same keys in `more`.
        std::map<wxString, wxString> columns = more;
        columns["path"] = db().Quote(dir + "/" + file);
        columns["textOnly"] = "1";
        return AddTrigger(reportId, name, 2, columns);
    }
    std::string Text(const std::string& file)
    {
        return testing_support::FileBytes(dir + "/" + file);
    }
    bool Exists(const std::string& file) { return std::filesystem::exists(dir + "/" + file); }

    Reports reports{db()};
    std::string dir;
};
}  // namespace engine_test
