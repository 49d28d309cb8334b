// Pictures stored as JPEG bytes in a table column.

#include "db/kcDatabase.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/harness.h"
#include "db/kcPicture.h"

#include <wx/filename.h>
#include <wx/mstream.h>

#include <vector>

using testing_support::DbTest;

namespace {
// Each test starts with one row whose image is NULL; id is that row's key.
class Pictures : public DbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            db().Execute("create table pics (ID int unsigned not null auto_increment "
                         "primary key, name varchar(64), image longblob)"));
        ASSERT_TRUE(db().Execute("insert into pics(name) values('a')"));
        // Read straight after the insert, since a later insert on the connection would change it.
        id = db().LastInsertId();
    }
    unsigned id = 0;
};
}  // namespace

TEST_F(Pictures, SaveStoresJpegThatLoadsBackWithItsSize)
{
    // Any format the toolkit reads goes in; JPEG comes out.
    wxImage png(37, 21);
    png.SetRGB(wxRect(0, 0, 37, 21), 200, 30, 30);
    const wxString path = wxFileName::CreateTempFileName("vexa-pic") + ".png";
    ASSERT_TRUE(png.SaveFile(path, wxBITMAP_TYPE_PNG));

    kcPicture picture(&db(), "pics", id);
    ASSERT_TRUE(picture.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_TRUE(picture.Save());
    // A JPEG starts with the marker FF D8, and the FF of the next marker follows. This shows that
    // the PNG was encoded anew and not stored as it was.
    const wxString head = db().QueryValue(
        wxString::Format("select hex(substring(image,1,3)) from pics where id=%u", id));
    EXPECT_EQ(head, "FFD8FF");

    kcPicture back(&db(), "pics", id);
    EXPECT_TRUE(back.Load());
    ASSERT_TRUE(back.IsOk());
    EXPECT_EQ(back.GetWidth(), 37);
    EXPECT_EQ(back.GetHeight(), 21);
    // JPEG is lossy, so the colour is compared with a tolerance, while the size must be exact.
    EXPECT_NEAR(back.GetRed(5, 5), 200, 20);
    wxRemoveFile(path);
}

TEST_F(Pictures, MissingOrForeignBytesGiveAnInvalidImage)
{
    kcPicture none(&db(), "pics", id);  // image is NULL
    // Load gives true for a NULL image and for a missing row alike, so its result does not say
    // that there is a picture; IsOk does.
    EXPECT_TRUE(none.Load());
    EXPECT_FALSE(none.IsOk());

    kcPicture missingRow(&db(), "pics", 99999);
    EXPECT_TRUE(missingRow.Load());
    EXPECT_FALSE(missingRow.IsOk());

    // Without a database, table and row there is nothing to read or write, and here both calls do
    // report failure.
    kcPicture unbound;
    EXPECT_FALSE(unbound.Load());
    EXPECT_FALSE(unbound.Save());

    kcResult rows = db().RunQuery("select 'not a picture', NULL, ''");
    ASSERT_TRUE(rows.Next());
    // In order: bytes that are no image, NULL, an empty value, and a column beyond the three of
    // the result. Unlike Load, LoadField gives false for each of them.
    for (unsigned column : {0u, 1u, 2u, 7u}) {
        kcPicture field;
        EXPECT_FALSE(field.LoadField(&db(), rows, column)) << column;
        EXPECT_FALSE(field.IsOk());
    }
}

TEST_F(Pictures, LoadFieldDecodesTheColumnOfTheCurrentRow)
{
    // The fixture's SetUp has already made the pics table that AddPicture fills, so it is not
    // created again here.
    engine_test::Reports reports(db());
    const unsigned red = reports.AddPicture("red", 8, 6, 255, 0, 0);
    kcResult rows = db().RunQuery(
        wxString::Format("select image, name from pics where id=%u", red));
    ASSERT_TRUE(rows.Next());
    kcPicture picture;
    EXPECT_TRUE(picture.LoadField(&db(), rows, 0));
    EXPECT_EQ(picture.GetSize(), wxSize(8, 6));
}

TEST_F(Pictures, BytesWithZerosQuotesAndBackslashesSurvive)
{
    // The JPEG comment marker carries arbitrary bytes through encoder and store alike.
    wxImage image(16, 16);
    image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    kcPicture picture(&db(), "pics", id);
    // Assigning through the base class replaces the pixels and keeps the table and row that Save
    // needs.
    static_cast<wxImage&>(picture) = image;
    ASSERT_TRUE(picture.Save());
    std::vector<unsigned char> stored;
    ASSERT_TRUE(
        db().QueryBlob(wxString::Format("select image from pics where id=%u", id), stored));

    std::vector<unsigned char> tricky = stored;
    // Zero bytes could end a C string early, and quotes or backslashes could break a quoted SQL
    // literal.
    const unsigned char extra[] = {0, '\'', '\\', '"', 0, 0x1a, '\n'};
    // Bytes after the end marker are ignored by decoders, kept by the store.
    tricky.insert(tricky.end(), std::begin(extra), std::end(extra));
    db().SetBlob("pics", "image", id, tricky.data(), tricky.size());
    ASSERT_TRUE(testing_support::Written(db()));
    std::vector<unsigned char> back;
    ASSERT_TRUE(db().QueryBlob(wxString::Format("select image from pics where id=%u", id), back));
    // Comparing the vectors checks the length too, so a value cut at its first zero byte would
    // fail.
    EXPECT_EQ(back, tricky);
    kcPicture reloaded(&db(), "pics", id);
    reloaded.Load();
    EXPECT_TRUE(reloaded.IsOk());
}

namespace {
// A valid small JPEG whose frame header is patched to claim w x h pixels: a few hundred bytes
// that would make the decoder allocate w x h x 3.
std::vector<unsigned char> ClaimingJpeg(unsigned w, unsigned h)
{
    wxImage image(8, 8);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    // The search starts behind the two-byte start marker, and the bound keeps the patched bytes,
    // up to i + 8, inside the buffer.
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // After the marker come two bytes of length and one of precision, then height before
            // width, high byte first. 20000 becomes 4E 20, and neither side can exceed 65535.
            bytes[i + 5] = h >> 8;
            bytes[i + 6] = h & 0xFF;
            bytes[i + 7] = w >> 8;
            bytes[i + 8] = w & 0xFF;
            return bytes;
        }
    // This marks the test as failed but does not leave it; the caller goes on with the unpatched
    // bytes.
    ADD_FAILURE() << "no frame header";
    return bytes;
}
}  // namespace

// Decoding 20000 x 20000 pixels at three bytes each would take 1.2 GB.
TEST_F(Pictures, AHeaderClaimingTooManyPixelsIsNotDecodedAndNamedOnce)
{
    const std::vector<unsigned char> huge = ClaimingJpeg(20000, 20000);
    EXPECT_LT(huge.size(), 1000u);
    ASSERT_TRUE(db().SetBlob("pics", "image", id, huge.data(), huge.size()));
    testing_support::LogRecorder log;
    // Each pass uses a new object, yet one message is expected in all, so what has been reported
    // must be remembered outside the picture object.
    for (int i = 0; i < 3; ++i) {
        kcPicture picture(&db(), "pics", id);
        // The read itself succeeds; IsTooLarge tells a refused picture from one that is absent or
        // unreadable.
        EXPECT_TRUE(picture.Load());
        EXPECT_FALSE(picture.IsOk());
        EXPECT_TRUE(picture.IsTooLarge());
    }
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find(wxString::Format("Picture pics %u not drawn", id)),
              wxString::npos)
        << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find("20000 x 20000"), wxString::npos) << log.Messages()[0];

    // Just within the limit the same bytes decode (the decoder makes up the missing data).
    const std::vector<unsigned char> within = ClaimingJpeg(64, 48);
    ASSERT_TRUE(db().SetBlob("pics", "image", id, within.data(), within.size()));
    kcPicture picture(&db(), "pics", id);
    picture.Load();
    EXPECT_FALSE(picture.IsTooLarge());
    EXPECT_EQ(picture.GetSize(), wxSize(64, 48));
}

TEST_F(Pictures, AnImageLayoutLeavesATooLargePictureOutAndDrawsTheRest)
{
    engine_test::Reports reports(db());
    // This row is older than the green one, so ordering by id makes the oversized picture record
    // 1.
    const std::vector<unsigned char> huge = ClaimingJpeg(20000, 20000);
    ASSERT_TRUE(db().SetBlob("pics", "image", id, huge.data(), huge.size()));
    const unsigned green = reports.AddPicture("green", 96, 96, 0, 200, 0);
    const unsigned report = reports.NewReport("Pictures", 2, 1);
    reports.AddQuery(report, "Two pictures",
                     wxString::Format("select image from pics where id in (%u,%u) order by id",
                                      id, green),
                     2, 0, 0, 2, 1, {{"recordsPerRow", "2"}});
    testing_support::LogRecorder log;
    krRunner runner(nullptr, &db(), report);
    // The report is 2 x 1 inches at 96 pixels per inch, with two cells of 96 pixels each; x = 48
    // and x = 144 are their middles.
    const wxImage page = runner.ComposePicture(report, 192, 96, 1);
    ASSERT_TRUE(page.IsOk());
    // A picture that is not decoded takes no cell: the green one comes first, the second
    // cell stays white.
    EXPECT_TRUE(engine_test::IsColour(page, 48, 48, 0, 200, 0));
    EXPECT_TRUE(engine_test::IsWhite(page, 144, 48));
    // The bytes come from a query result here, so the message names the query, page and record
    // instead of a table row.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("Picture of query 'Two pictures', page 1, record 1"),
              wxString::npos)
        << log.Messages()[0];
}
