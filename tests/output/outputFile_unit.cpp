// Files written whole or not at all: the older file stays until the new one is complete,
// nothing is left behind, and a failure says why.

#include "output/krOutputFile.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::FileBytes;
using testing_support::WriteFile;

// Whether the folder's file system makes unnamed files (ext4, tmpfs, XFS, Btrfs do).
bool HasUnnamedFiles(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Runs `body` in a child process and returns how it ended (its wait status).
template <class Body>
int InChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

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
        EXPECT_EQ(Entries(dir), HasUnnamedFiles(dir) ? 1u : 2u)
            << "the temporary file is beside the target, named only without O_TMPFILE";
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

TEST(OutputFile, AKilledWriterLeavesNothingAndSignalsTakeRegisteredCopies)
{
    const std::string dir = testing_support::TestDir("outputFileKilled");
    ASSERT_TRUE(HasUnnamedFiles(dir)) << "the tests' folders are on a file system with O_TMPFILE";
    const std::string path = dir + "/report.pdf";
    ASSERT_TRUE(WriteFile(path, "older"));
    const std::string big(4 << 20, 'x');
    // SIGKILL runs no handler at all: only a file without a name is gone with the process.
    const int killed = InChild([&] {
        krOutputFile file(path);
        file.Write(big.data(), big.size());
        ::kill(::getpid(), SIGKILL);
    });
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL);
    EXPECT_EQ(Entries(dir), 1u);
    EXPECT_EQ(FileBytes(path), "older");

    // The named temporary files (a file system without O_TMPFILE, the copies of a mail or a
    // send) go on SIGTERM and SIGINT, and the signal still ends the process as it would.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::string folderPath;
        const int ended = InChild([&] {
            krTempFiles::RemoveOnSignals();
            krScratchFolder folder("outputFileTest");
            const wxString copy = folder.File("report.pdf");
            std::FILE* f = std::fopen(copy.utf8_string().c_str(), "w");
            std::fputs("copy", f);
            std::fclose(f);
            krScratchFolder::MakePrivate(copy);
            const std::string named = dir + "/named.partial-ABCDEF";
            WriteFile(named, big);
            krTempFiles::Register(named);
            // Tell the parent where the folder is, then take the signal.
            WriteFile(dir + "/folder.txt", folder.Path().utf8_string());
            ::raise(signal);
            std::_Exit(3);
        });
        EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == signal) << ended;
        folderPath = FileBytes(dir + "/folder.txt");
        std::filesystem::remove(dir + "/folder.txt");
        EXPECT_FALSE(folderPath.empty());
        EXPECT_FALSE(std::filesystem::exists(folderPath)) << folderPath;
        EXPECT_EQ(Entries(dir), 1u);
    }

    // A copy is its owner's alone, in a folder that only its owner may enter.
    krScratchFolder folder("outputFileTest");
    ASSERT_FALSE(folder.Path().empty());
    const wxString copy = folder.File("r.txt");
    ASSERT_TRUE(WriteFile(copy.utf8_string(), "x"));
    ASSERT_TRUE(krScratchFolder::MakePrivate(copy));
    struct stat st {};
    ASSERT_EQ(::stat(folder.Path().utf8_string().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(copy.utf8_string().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string kept = folder.Path().utf8_string();
    folder.Remove();
    EXPECT_FALSE(std::filesystem::exists(kept));
}
