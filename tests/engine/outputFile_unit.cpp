// Files written whole or not at all: the older file stays until the new one is complete,
// nothing is left behind, and a failure says why.

#include "engine/krOutputFile.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::FileBytes;
using testing_support::WriteFile;

size_t Entries(const std::string& dir)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
}

TEST(OutputFile, TheOlderFileStaysUntilTheNewOneIsCompleteAndKeepsItsPermissions)
{
    const std::string dir = testing_support::TestDir("outputFile");
    const std::string path = dir + "/report.txt";
    ASSERT_TRUE(WriteFile(path, "older"));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        krOutputFile file(path);
        ASSERT_TRUE(file.IsOk());
        ASSERT_TRUE(file.Write("new", 3));
        file.Stream().Write(" text", 5);
        EXPECT_TRUE(file.Stream().IsOk());
        EXPECT_EQ(FileBytes(path), "older");
        EXPECT_EQ(Entries(dir), 2u) << "the temporary file is beside the target";
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(FileBytes(path), "new text");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir), 1u);

    // Given up, or never committed: the older file as it was, nothing left behind.
    {
        krOutputFile file(path);
        ASSERT_TRUE(file.Write("half", 4));
        file.Discard();
        EXPECT_FALSE(file.Commit());
    }
    {
        krOutputFile file(path);
        ASSERT_TRUE(file.Write("half", 4));
    }
    EXPECT_EQ(FileBytes(path), "new text");
    EXPECT_EQ(Entries(dir), 1u);

    // A link stays a link; the file it names is replaced.
    const std::string link = dir + "/link.txt";
    std::filesystem::create_symlink(path, link);
    {
        krOutputFile file(link);
        ASSERT_TRUE(file.Write("through the link", 16));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FileBytes(path), "through the link");
}

TEST(OutputFile, FailuresSayWhyAndLeaveNothing)
{
    const std::string dir = testing_support::TestDir("outputFile");
    {
        krOutputFile file(dir + "/no/such/folder.txt");
        EXPECT_FALSE(file.IsOk());
        EXPECT_EQ(file.Error(), "No such file or directory");
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    // A device is written to as it is: the full one refuses, and stays a device. A small
    // write waits in the buffer and fails at the latest when the file is completed.
    {
        krOutputFile file("/dev/full");
        ASSERT_TRUE(file.IsOk()) << file.Error();
        EXPECT_TRUE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(), "No space left on device");
    }
    {
        krOutputFile file("/dev/full");
        const std::string block(1 << 20, 'b');
        file.Stream().Write(block.data(), block.size());
        EXPECT_EQ(file.Stream().GetLastError(), wxSTREAM_WRITE_ERROR);
        EXPECT_EQ(file.Error(), "No space left on device");
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    // A folder in the way of the target is refused and left as it is.
    const std::string folder = dir + "/folder.txt";
    std::filesystem::create_directories(folder + "/inside");
    {
        krOutputFile file(folder);
        EXPECT_FALSE(file.Commit());
        EXPECT_FALSE(file.Error().empty());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
    EXPECT_EQ(Entries(dir), 1u);
    // A file its owner made read-only is not replaced (root may write anything).
    if (::geteuid() != 0) {
        const std::string kept = dir + "/kept.txt";
        ASSERT_TRUE(WriteFile(kept, "kept"));
        ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
        krOutputFile file(kept);
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(), "Permission denied");
        EXPECT_EQ(FileBytes(kept), "kept");
    }
}

}  // namespace
