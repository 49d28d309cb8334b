/*
 * Checks saveText against exact expected strings: a table for Unescape, then one long stream
 * through the Writer.
 */
#include "output/saveText.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

TEST(TextSeparators, EscapesBecomeControlCharactersInOrder)
{
    struct Case {
        std::string stored;
        std::string used;
    } cases[] = {
        {"", ""},
        {",", ","},
        {"\\t", "\t"},
        {"\\r\\n", "\r\n"},
        {"a\\nb\\tc", "a\nb\tc"},
        // A lone backslash, or one before another letter, stays.
        {"\\", "\\"},
        {"\\x", "\\x"},
        // Newlines are replaced first: "\\" + "n" leaves one backslash and a newline.
        {"\\\\n", "\\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(saveText::Unescape(c.stored), c.used);
    }
}

TEST(TextWriter, KeepsTheOrderOfBytesAcrossBlocks)
{
    wxMemoryOutputStream out;
    std::string expected;
    {
        // No flush is called, so the inner scope has to end the writer before `out` is read.
        saveText::Writer writer(out);
        for (int i = 0; i < 100000; ++i) {
            // Pieces are 2 to 7 bytes long ("1\t" to "99995\r\n"), so they do not line up with
            // blocks.
            const std::string piece = std::to_string(i) + (i % 7 ? "\t" : "\r\n");
            writer.Append(piece);
            expected += piece;
        }
    }
    // With one block or less, nothing would be tested across a boundary.
    ASSERT_GT(expected.size(), saveText::Writer::kBlockBytes);
    std::string written(out.GetSize(), '\0');
    out.CopyTo(written.data(), written.size());
    EXPECT_EQ(written, expected);
}
