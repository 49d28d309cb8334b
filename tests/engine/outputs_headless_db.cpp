// Saving and sending in a run without a display (this test program has no GUI application
// object): files are still written, and what would need a person fails with a message.

#include "engine/krRunner.h"
#include "delivery/krFtpDestination.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include <wx/image.h>

#include <cstring>
#include <filesystem>

using namespace engine_test;
using outputs_testing::ReadLocal;
using testing_support::DbTest;
using testing_support::LogRecorder;

namespace {
class HeadlessSave : public DbTest {
protected:
    void SetUp() override
    {
        dir = testing_support::TestDir("headless");
        report = reports.NewReport("Two pages", 2, 1);
        reports.AddQuery(report, "Numbers", "select 'one' union all select 'two'", 1, 0, 0, 2, 1,
                         {{"RecordsPerPage", "1"}, {"recordSeparator", "'\\\\n'"}});
    }
    Reports reports{db()};
    krRunner runner{nullptr, &db(), 0};
    unsigned report = 0;
    std::string dir;
};
}  // namespace

TEST_F(HeadlessSave, TextPicturesAndDocumentsAreWritten)
{
    ASSERT_TRUE(runner.Save(report, dir + "/r.txt", true, 1));
    const std::vector<char> text = ReadLocal(dir + "/r.txt");
    EXPECT_EQ(std::string(text.begin(), text.end()), "one\ntwo\n");

    int page = 1;
    ASSERT_TRUE(runner.Save(report, dir + "/r.jpg", false, page));
    while (runner.HasMorePages())
        ASSERT_TRUE(runner.Save(report, dir + "/r.jpg", false, ++page));
    EXPECT_EQ(page, 2);
    for (const char* name : {"/r.jpg", "/r-2.jpg"}) {
        wxImage image(wxString(dir + name), wxBITMAP_TYPE_JPEG);
        ASSERT_TRUE(image.IsOk()) << name;
        EXPECT_EQ(image.GetWidth(), 192);
        EXPECT_EQ(image.GetHeight(), 96);
    }

    // ".pdf" gets one document of every page; the page loop ends with the first call.
    ASSERT_TRUE(engine_test::SaveEveryPage(runner, report, dir + "/r.pdf"));
    EXPECT_FALSE(runner.HasMorePages());
    const std::vector<char> pdf = ReadLocal(dir + "/r.pdf");
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + std::min<size_t>(5, pdf.size())), "%PDF-");
    EXPECT_FALSE(std::filesystem::exists(dir + "/r-2.pdf"));
    EXPECT_EQ(testing_support::PdfReaderComplaints(dir + "/r.pdf"), "");
}

// The text output keeps a value's bytes after a NUL; a picture or a document draws them too,
// as if the NUL were not there.
TEST_F(HeadlessSave, PicturesAndDocumentsDrawWhatFollowsANulByte)
{
    const unsigned withNul = reports.NewReport("With a NUL", 2, 1);
    reports.AddQuery(withNul, "Text", "select concat('before', char(0), 'after')", 1, 0, 0, 2, 1);
    const unsigned plain = reports.NewReport("Without", 2, 1);
    reports.AddQuery(plain, "Text", "select 'beforeafter'", 1, 0, 0, 2, 1);
    ASSERT_TRUE(runner.Save(withNul, dir + "/nul.jpg", false, 1));
    ASSERT_TRUE(runner.Save(plain, dir + "/plain.jpg", false, 1));
    const wxImage nul(wxString(dir + "/nul.jpg"), wxBITMAP_TYPE_JPEG),
        expected(wxString(dir + "/plain.jpg"), wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(nul.IsOk() && expected.IsOk());
    ASSERT_EQ(nul.GetSize(), expected.GetSize());
    EXPECT_EQ(std::memcmp(nul.GetData(), expected.GetData(),
                          3 * static_cast<size_t>(nul.GetWidth()) * nul.GetHeight()),
              0);
    ASSERT_TRUE(engine_test::SaveEveryPage(runner, withNul, dir + "/nul.pdf"));
    EXPECT_NE(testing_support::PdfText(dir + "/nul.pdf").find("beforeafter"), std::string::npos)
        << testing_support::PdfText(dir + "/nul.pdf");
}

TEST_F(HeadlessSave, ErrorsGoToTheLogAndSendCannotAskForTheReview)
{
    LogRecorder log;
    EXPECT_FALSE(runner.Save(report, dir + "/no/such/r.txt", true, 1));
    EXPECT_TRUE(log.Contains("Error Saving Report: Could not open file.  Report not saved"));

    log.Clear();
    EXPECT_FALSE(runner.Send(report, {"u", "p", "127.0.0.1:1", "r.txt", true, true}, 1));
    EXPECT_TRUE(log.Contains("review the data before sending")) << log.Messages().size();
}
