// Saving reports without windows: text output byte for byte, sub-reports expanded per record,
// the JPEG route with one file per page.

#include "output/krOutputKind.h"
#include "engine/krRunner.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/saveFixture.h"
#include "tests/support/harness.h"

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <filesystem>

using namespace engine_test;
using outputs_testing::ReadLocal;
using testing_support::DbTest;
using testing_support::LogRecorder;

// Covers how one text file is put together from several queries, and that a second save starts the
// file afresh.
TEST_F(Save, TextIsTheQueriesRecordsWithTheLayoutsSeparators)
{
    // Value separators stand between values and not after the last, and an empty value keeps its
    // place. Bob has no town, so two tabs meet; Cy has no age, so his line ends in a tab before
    // the CR LF.
    const unsigned report = reports.NewReport("People", 8, 11);
    // Written in runOrder: the String layout, the Image layout (nothing), the Text layout.
    reports.AddQuery(report, "Tabbed", "select name,town,age from people order by id", 1, 0, 0, 1,
                     1, Separators("\\t", "\\r\\n"));
    // An Image layout adds nothing to text, not even its separators: no comma or semicolon shows
    // up in the expected file.
    reports.AddQuery(report, "Pictures", "select name from people", 2, 0, 0, 1, 1,
                     Separators(",", ";"));
    reports.AddQuery(report, "Count", "select count(*), 'people' from people", 0, 0, 0, 1, 1,
                     Separators(" ", "\\n--\\n"));
    const std::string path = dir + "/people.txt";
    ASSERT_TRUE(runner.Save(report, path, true, 1));
    EXPECT_EQ(Text(path),
              "Ann\tOslo\t31\r\n"
              "Bob\t\t42\r\n"
              "Cy\tRome\t\r\n"
              "3 people\n--\n");
    // Text is written whole by one call, so a caller looping over pages stops here.
    EXPECT_FALSE(runner.HasMorePages());

    // Saving again replaces what the file held.
    tdb.Exec("delete from people where id > 1");
    // The new text is shorter than the old, so any remainder of the first save would show at the
    // end.
    ASSERT_TRUE(runner.Save(report, path, true, 1));
    EXPECT_EQ(Text(path), "Ann\tOslo\t31\r\n1 people\n--\n");
}

TEST_F(Save, ALayoutWithoutSeparatorsRunsTheValuesTogether)
{
    // Without separators neither values nor records are set apart: Ann and 1, Bob and 2, Cy and 3
    // become one string.
    const unsigned report = reports.NewReport("Plain", 8, 11);
    reports.AddQuery(report, "Names", "select name, id from people order by id", 1, 0, 0, 1, 1);
    const std::string path = dir + "/plain.txt";
    ASSERT_TRUE(runner.Save(report, path, true, 1));
    EXPECT_EQ(Text(path), "Ann1Bob2Cy3");
}

TEST_F(Save, AReportLayoutExpandsEachRecordIntoItsSubReport)
{
    // The parameters are filled from the outer record by position, not by name: its first column
    // goes to "who" and its second to "label". For the record (3, '#3') the query becomes: select
    // '#3', name, town from people where id=3.
    const unsigned sub = reports.NewReport("Person", 4, 1);
    reports.AddParameter(sub, "who", 2, 1);
    reports.AddParameter(sub, "label", 2, 2);
    reports.AddQuery(sub, "Line", "select '%label%', name, town from people where id=%who%", 1, 0,
                     0, 1, 1, Separators("|", "\\n"));
    const unsigned outer = reports.NewReport("All", 8, 11);
    reports.AddQuery(outer, "Head", "select 'people:'", 1, 0, 0, 1, 1, Separators("", "\\n"));
    // The sub-report runs once for each record, in the order of this query, so descending ids give
    // Cy, Bob, Ann. The sub-report's own separators shape the lines.
    reports.AddQuery(outer, "Each", "select id, concat('#', id) from people order by id desc", 3,
                     0, 0, 1, 1, {{"subReportId", wxString::Format("%u", sub)}});
    const std::string path = dir + "/all.txt";
    ASSERT_TRUE(runner.Save(outer, path, true, 1));
    EXPECT_EQ(Text(path),
              "people:\n"
              "#3|Cy|Rome\n"
              "#2|Bob|\n"
              "#1|Ann|Oslo\n");
}

TEST_F(Save, AReportThatContainsItselfIsRefusedAndNotWrittenWithoutEnd)
{
    const unsigned report = reports.NewReport("Loop", 8, 11);
    reports.AddQuery(report, "Text", "select 'line'", 1, 0, 0, 1, 1, Separators("", "\\n"));
    // The report names itself as its sub-report, the shortest possible loop. The plain text query
    // before it gives the save something to write before the loop is met, so the empty folder
    // below also shows that this part was dropped.
    reports.AddQuery(report, "Again", "select 1", 3, 0, 0, 1, 1,
                     {{"subReportId", wxString::Format("%u", report)}});
    LogRecorder log;
    const std::string path = dir + "/loop.txt";
    EXPECT_FALSE(runner.Save(report, path, true, 1));
    EXPECT_TRUE(log.Contains("already being written"));
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "nothing written, no temporary file left";
}

TEST_F(Save, AFailingQueryIsLoggedFailsTheSaveAndTheOlderFileIsKept)
{
    // One query fails and one works, so the save has usable output and must still return false.
    // The three names take the text, picture and document routes, which have to agree on this.
    const unsigned report = reports.NewReport("Broken", 2, 1);
    reports.AddQuery(report, "Bad", "select nothing from nowhere", 1, 0, 0, 1, 1);
    reports.AddQuery(report, "Good", "select 'ok'", 1, 0, 0, 1, 1);
    for (const char* name : {"broken.txt", "broken.jpg", "broken.pdf"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        // Put there first so that the check after the save can tell a kept file from one replaced
        // or emptied.
        testing_support::WriteFile(path, "the older file");
        LogRecorder log;
        // The file would lack the failed query's records and pass for the report.
        EXPECT_FALSE(runner.Save(report, path, IsTextOutputPath(path), 1));
        EXPECT_TRUE(runner.HasFailed());
        EXPECT_TRUE(log.Contains("Query Error - Bad - "));
        EXPECT_EQ(Text(path), "the older file");
    }
    // Three entries are the three older files themselves; a fourth would be a leftover.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              3)
        << "no temporary file left";
}

TEST_F(Save, AnyLetterCaseOfTheExtensionPicksTheKindAndEveryPictureGetsItsOwnFile)
{
    const unsigned people = reports.NewReport("Names", 2, 1);
    reports.AddQuery(people, "Names", "select name from people order by id", 1, 0, 0, 1, 1,
                     Separators("", "\\n"));
    for (const char* name : {"upper.TXT", "mixed.Txt"}) {
        // IsTextOutputPath has to ignore letter case here, as its answer is passed on as the
        // text-only flag.
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(runner.Save(people, path, IsTextOutputPath(path), 1)) << name;
        EXPECT_EQ(Text(path), "Ann\nBob\nCy\n") << name;
    }
    // The route itself asks the path, whatever the caller said: a trigger's path without
    // "Text Only" ticked.
    ASSERT_TRUE(runner.Save(people, dir + "/trigger.TXT", false, 1));
    EXPECT_EQ(Text(dir + "/trigger.TXT"), "Ann\nBob\nCy\n");
    ASSERT_TRUE(engine_test::SaveEveryPage(runner, people, dir + "/upper.PDF"));
    EXPECT_EQ(Text(dir + "/upper.PDF").substr(0, 5), "%PDF-");

    const unsigned report = reports.NewReport("Pages", 2, 1);
    // One record a page and three people make three pages, so the loop below must end with page at
    // 3.
    reports.AddQuery(report, "One a page", "select name from people order by id", 1, 0, 0, 2, 1,
                     {{"RecordsPerPage", "1"}});
    const std::string path = dir + "/report.JPG";
    // Pages count from 1. The first Save starts the run, and HasMorePages is meaningful only after
    // it; each further call writes the next page.
    int page = 1;
    ASSERT_TRUE(runner.Save(report, path, IsTextOutputPath(path), page));
    while (runner.HasMorePages())
        ASSERT_TRUE(runner.Save(report, path, false, ++page));
    EXPECT_EQ(page, 3);

    std::vector<std::vector<char>> files;
    // The first page keeps the path as given. Later ones get their number before the extension,
    // whose letter case is kept.
    for (const char* name : {"report.JPG", "report-2.JPG", "report-3.JPG"}) {
        SCOPED_TRACE(name);
        files.push_back(ReadLocal(dir + "/" + name));
        EXPECT_TRUE(IsJpeg(files.back()));
        wxImage image(wxString(dir + "/" + name), wxBITMAP_TYPE_JPEG);
        ASSERT_TRUE(image.IsOk());
        // The layout is 2 by 1, drawn at 96 pixels to the unit: 192 by 96.
        EXPECT_EQ(image.GetWidth(), 192);
        EXPECT_EQ(image.GetHeight(), 96);
    }
    // Each page shows its own record.
    EXPECT_NE(files[0], files[1]);
    // Neighbouring pages are compared, which catches a page drawn twice.
    EXPECT_NE(files[1], files[2]);
    EXPECT_FALSE(std::filesystem::exists(dir + "/report-4.JPG"));
}
