/*
 * Fills a database by running each statement of the demo SQL files through the given connection.
 * It stops at the first unreadable file or refused statement, and statements already run are not
 * undone here.
 */
#include "tests/support/demo.h"

#include "db/kcDatabase.h"
#include "report/schema.h"

#include <wx/dir.h>
#include <wx/ffile.h>

namespace testing_support {

::testing::AssertionResult LoadDemo(kcDatabase& db)
{
    wxArrayString files;
    wxDir::GetAllFiles(wxString(VEXA_SOURCE_DIR) + "/demo", &files, "*.sql", wxDIR_FILES);
    // GetAllFiles promises no order, and a later file may need rows or tables from an earlier one.
    files.Sort();
    if (files.empty())
        return ::testing::AssertionFailure() << "no demo files in " << VEXA_SOURCE_DIR << "/demo";
    for (const wxString& file : files) {
        wxString text;
        if (!wxFFile(file).ReadAll(&text, wxConvUTF8))
            return ::testing::AssertionFailure() << "cannot read " << file;
        for (const wxString& statement : SplitStatements(text))
            if (!db.Execute(statement))
                return ::testing::AssertionFailure()
                       << file << ": " << statement.Left(200) << "\n  " << db.GetError();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
