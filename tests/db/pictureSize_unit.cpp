// The size a picture's header claims, read without decoding it.

#include "db/pictureSize.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Encoded(int w, int h, wxBitmapType type)
{
    wxImage image(w, h);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type)) << type;
    Bytes bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A JPEG's frame header (0xFFC0-0xFFCF but DHT, JPG and DAC) holds height, then width.
size_t FrameAt(const Bytes& jpeg)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            return i;
    return 0;
}

}  // namespace

TEST(PictureSize, HeadersOfEveryFormatGiveTheirSize)
{
    // The toolkit writes these; a GIF's header is written here (its logical screen size).
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 37, 0, 21, 0, 0, 0, 0};
    const struct {
        Bytes bytes;
        const char* name;
    } formats[] = {{Encoded(37, 21, wxBITMAP_TYPE_JPEG), "JPEG"},
                   {Encoded(37, 21, wxBITMAP_TYPE_PNG), "PNG"},
                   {gif, "GIF"},
                   {Encoded(37, 21, wxBITMAP_TYPE_BMP), "BMP"}};
    for (const auto& f : formats) {
        const Bytes& bytes = f.bytes;
        unsigned w = 0, h = 0;
        ASSERT_TRUE(pictureSize::FromHeader(bytes.data(), bytes.size(), &w, &h)) << f.name;
        EXPECT_EQ(w, 37u) << f.name;
        EXPECT_EQ(h, 21u) << f.name;
    }
}

TEST(PictureSize, JpegMarkersAreWalkedAsTheDecoderWalksThem)
{
    const Bytes plain = Encoded(40, 30, wxBITMAP_TYPE_JPEG);
    const size_t frame = FrameAt(plain);
    ASSERT_GT(frame, 0u);
    // Before the frame: an APP1 segment holding a fake frame marker, fill bytes, a comment.
    Bytes extra = {0xFF, 0xE1, 0x00, 0x08, 0xFF, 0xC0, 0x00, 0x11, 0x22,
                   0x33, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x04, 0xAB, 0xCD};
    Bytes busy(plain.begin(), plain.begin() + frame);
    busy.insert(busy.end(), extra.begin(), extra.end());
    busy.insert(busy.end(), plain.begin() + frame, plain.end());
    // A progressive frame (SOF2) carries its size the same way.
    Bytes progressive = plain;
    progressive[frame + 1] = 0xC2;

    const struct {
        const char* name;
        Bytes bytes;
        bool found;
        unsigned w, h;
    } cases[] = {
        {"plain", plain, true, 40, 30},
        {"segments before the frame", busy, true, 40, 30},
        {"progressive", progressive, true, 40, 30},
        {"cut before the frame", Bytes(plain.begin(), plain.begin() + frame + 4), false, 0, 0},
        {"no start marker", Bytes(plain.begin() + 2, plain.end()), false, 0, 0},
        {"image data before any frame",
         {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 1, 2, 3, 4, 5, 6},
         false,
         0,
         0},
        {"empty", {}, false, 0, 0},
        {"text", {'h', 'e', 'l', 'l', 'o'}, false, 0, 0},
    };
    for (const auto& c : cases) {
        unsigned w = 0, h = 0;
        EXPECT_EQ(pictureSize::FromHeader(c.bytes.data(), c.bytes.size(), &w, &h), c.found)
            << c.name;
        if (c.found) {
            EXPECT_EQ(w, c.w) << c.name;
            EXPECT_EQ(h, c.h) << c.name;
        }
    }
    // The decoder agrees with the walk over the busy one.
    wxMemoryInputStream in(busy.data(), busy.size());
    wxImage decoded;
    ASSERT_TRUE(decoded.LoadFile(in, wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(decoded.GetSize(), wxSize(40, 30));
}

TEST(PictureSize, MoreThanSixtyFourMillionPixelsAreRefused)
{
    EXPECT_TRUE(pictureSize::Allowed(8000, 8000));
    EXPECT_FALSE(pictureSize::Allowed(8000, 8001));
    EXPECT_FALSE(pictureSize::Allowed(20000, 20000));
    EXPECT_FALSE(pictureSize::Allowed(4294967295u, 4294967295u));
    EXPECT_TRUE(pictureSize::Allowed(0, 4294967295u));
}
