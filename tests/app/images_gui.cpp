/*
 * Checks the pictures built into the program: listed names must give a bitmap of the size asked
 * for, with an alpha channel and enough visible drawing, while unknown names must give an invalid
 * object.
 */
#include "resources/images.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <wx/image.h>

namespace {

// Every built-in picture the windows ask for, spelled as they spell it.
const char* const kPictures[] = {"buttonDatabase",   "buttonTools",
                                 "buttonReport",     "buttonLogout",
                                 "BUTTONQUICKPICKS", "BUTTONBACKUP",
                                 "BUTTONRESTORE",    "KAVO",
                                 "BUTTONTOOLS"};

// Share of pixels that are neither transparent nor white: a drawing, not an empty square.
double InkedShare(const wxImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // A transparent wxImage pixel still carries a colour, so alpha is tested separately;
            // below 32 of 255 counts as clear.
            const bool clear = image.HasAlpha() && image.GetAlpha(x, y) < 32;
            const bool white = image.GetRed(x, y) > 240 && image.GetGreen(x, y) > 240 &&
                               image.GetBlue(x, y) > 240;
            inked += !clear && !white;
        }
    // The cast keeps this from being an integer division: 300 inked pixels of 32x32 give 300 /
    // 1024 = 0.29, above the 0.15 asked for below.
    return double(inked) / (image.GetWidth() * image.GetHeight());
}

TEST(BuiltinPictures, EveryPictureIsFoundInAnyLetterCaseAndDrawn)
{
    for (const char* name : kPictures) {
        for (const wxSize size : {wxSize(64, 64), wxSize(32, 32)}) {
            const wxBitmap bitmap = GetBuiltinBitmap(name, size);
            ASSERT_TRUE(bitmap.IsOk()) << name;
            EXPECT_EQ(bitmap.GetSize(), size) << name;
            const wxImage image = bitmap.ConvertToImage();
            EXPECT_TRUE(image.HasAlpha()) << name << ": the mask is the alpha channel";
            EXPECT_GT(InkedShare(image), 0.15) << name;
        }
    }
    EXPECT_TRUE(GetBuiltinBitmap("ButtonDatabaseMask").IsOk());
    EXPECT_TRUE(GetBuiltinIcon("kavo").IsOk());
    EXPECT_FALSE(GetBuiltinBitmap("noSuchPicture").IsOk());
    // The suffix alone names no picture, though "ButtonDatabaseMask" does.
    EXPECT_FALSE(GetBuiltinBitmap("Mask").IsOk());
}

}  // namespace
