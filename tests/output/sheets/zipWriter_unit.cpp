// The workbook's ZIP container: a large entry deflated in chunks on worker threads is still
// one deflate stream that inflates to exactly the bytes given, with their CRC-32, whatever
// the size against the chunk and however many threads; a write that fails says why.

#include "output/krOutputFile.h"
#include "output/sheets/krZipWriter.h"
#include "tests/support/command.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <sys/resource.h>

namespace {

using testing_support::FileBytes;
using testing_support::ShellQuoted;

constexpr size_t kChunk = krZipEntryFile::kChunkBytes;

// Rows of markup with numbers that do not repeat: compressible as a sheet is, but not to
// nothing, so that a chunk's output depends on what it was primed with.
std::string SheetLike(size_t length, uint32_t seed = 1)
{
    std::string out;
    // The last row may run past the length and is cut off by the resize, so the text has exactly
    // that many bytes but can end inside a tag. The reserve leaves room for that overrun.
    out.reserve(length + 64);
    uint32_t x = seed;
    for (unsigned row = 1; out.size() < length; ++row) {
        // The arithmetic wraps at 32 bits, so the same seed gives the same text in each run; seed
        // 1 puts 68748 in the first row.
        x = x * 1664525u + 1013904223u;
        out += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) +
               "\"><v>" + std::to_string(x % 100000) + "</v></c></row>";
    }
    out.resize(length);
    return out;
}

// Bytes that deflate can hardly shrink, so the compressed output grows about as fast as the input
// and can reach a file size limit.
std::string Noise(size_t length)
{
    std::string out(length, '\0');
    uint32_t x = 7;
    for (char& c : out) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// Reads four bytes, lowest first, as ZIP stores its numbers: 50 4B 03 04 gives 0x04034b50. The
// cast keeps bytes from 0x80 up from being sign-extended, and the caller must make sure that four
// bytes are there.
uint32_t Get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// inflateResult starts as an error, so an entry whose header or length does not hold is not
// mistaken for one that inflated to its end.
struct Entry {
    uint32_t crc = 0;
    uint32_t compressed = 0, size = 0;
    std::string inflated;
    int inflateResult = Z_ERRNO;
    size_t consumed = 0;
};

// The first entry of a ZIP file, read from its local header and inflated.
Entry FirstEntry(const std::string& zip)
{
    Entry e;
    if (zip.size() < 30 || Get32(zip, 0) != 0x04034b50)
        return e;
    e.crc = Get32(zip, 14);
    e.compressed = Get32(zip, 18);
    e.size = Get32(zip, 22);
    // One read covers two neighbouring 16-bit lengths, the name's in the low half and the extra
    // field's in the high half. A name of 9 characters with no extra field puts the data at 30 + 9
    // = 39.
    const size_t name = Get32(zip, 26) & 0xFFFF, extra = Get32(zip, 26) >> 16;
    const size_t start = 30 + name + extra;
    if (start + e.compressed > zip.size())
        return e;
    z_stream z{};
    // Negative window bits select raw deflate data, which is what a ZIP entry holds, with no zlib
    // header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return e;
    // One byte more than the header states, so that a stream longer than its stated size shows up
    // as a longer result.
    e.inflated.resize(static_cast<size_t>(e.size) + 1);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + start));
    z.avail_in = e.compressed;
    z.next_out = reinterpret_cast<Bytef*>(e.inflated.data());
    z.avail_out = static_cast<uInt>(e.inflated.size());
    e.inflateResult = inflate(&z, Z_FINISH);
    e.inflated.resize(z.total_out);
    e.consumed = z.total_in;
    inflateEnd(&z);
    return e;
}

uint32_t Crc(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(crc32(0, Z_NULL, 0),
                                       reinterpret_cast<const Bytef*>(bytes.data()),
                                       static_cast<uInt>(bytes.size())));
}

// The sizes lie on and around the chunk ends, and the empty one must still give a complete deflate
// stream. Each case writes the entry, adds it, finishes the container and commits the file before
// reading it back.
TEST(ZipEntryFile, ChunksInflateToTheBytesGivenWithTheirCrc)
{
    const std::string dir = testing_support::TestDir("zipWriter");
    const size_t sizes[] = {0, 1, kChunk - 1, kChunk, kChunk + 1, 2 * kChunk, 9 * kChunk + 4321};
    // Pieces as the sheet hands them over, and one write of everything.
    const size_t pieces[] = {4093, 0};
    for (unsigned threads : {1u, 4u}) {
        auto workers = std::make_shared<krDeflateWorkers>(threads);
        ASSERT_EQ(workers->Threads(), threads);
        for (size_t size : sizes) {
            for (size_t piece : pieces) {
                SCOPED_TRACE(testing::Message() << threads << " threads, " << size
                                                << " bytes in pieces of " << piece);
                const std::string input = SheetLike(size, static_cast<uint32_t>(size));
                const std::string path = dir + "/entry.zip";
                {
                    krOutputFile file(path);
                    krZipEntryFile data(dir, workers);
                    ASSERT_TRUE(data.IsOk()) << data.Error();
                    const size_t step = piece ? piece : std::max<size_t>(input.size(), 1);
                    for (size_t at = 0; at < input.size(); at += step)
                        ASSERT_TRUE(
                            data.Write(input.data() + at, std::min(step, input.size() - at)));
                    krZipWriter zip(file);
                    ASSERT_TRUE(zip.Add("sheet.xml", data)) << zip.Error();
                    ASSERT_TRUE(zip.Finish()) << zip.Error();
                    ASSERT_TRUE(file.Commit());
                }
                const std::string zip = FileBytes(path);
                const Entry e = FirstEntry(zip);
                EXPECT_EQ(e.inflateResult, Z_STREAM_END);
                EXPECT_EQ(e.consumed, e.compressed) << "nothing after the stream's end";
                EXPECT_EQ(e.size, input.size());
                // Compared as a truth value so that a failure does not print both texts in full.
                EXPECT_TRUE(e.inflated == input);
                EXPECT_EQ(e.crc, Crc(input));
                // A second reader checks the archive as a whole, which FirstEntry does not do. The
                // -1 makes the test fail if no status is set.
                int status = -1;
                testing_support::CommandOutput("unzip -tq " + ShellQuoted(path), &status);
                EXPECT_EQ(status, 0);
            }
        }
    }
}

TEST(ZipEntryFile, PrimingKeepsTheRatioOfOneStream)
{
    // The yardstick is the same input as one raw deflate stream at level 1.
    const std::string input = SheetLike(12 * kChunk);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string whole(deflateBound(&z, input.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(whole.data());
    z.avail_out = static_cast<uInt>(whole.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const uLong oneStream = z.total_out;
    deflateEnd(&z);

    const std::string dir = testing_support::TestDir("zipWriter");
    {
        krOutputFile file(dir + "/ratio.zip");
        krZipEntryFile data(dir);
        ASSERT_TRUE(data.Write(input.data(), input.size()));
        krZipWriter zip(file);
        ASSERT_TRUE(zip.Add("sheet.xml", data) && zip.Finish() && file.Commit());
    }
    const Entry e = FirstEntry(FileBytes(dir + "/ratio.zip"));
    EXPECT_TRUE(e.inflated == input);
    // A sync flush costs a few bytes a chunk; starting each chunk cold would cost far more.
    EXPECT_LE(e.compressed, oneStream + 12 * 24) << oneStream;
}

// The writes alternate, so chunks of both entries can be with the workers at once, and neither may
// end up in the other. The entries are added in the opposite order to their creation, so the first
// in the file is b.
TEST(ZipEntryFile, TwoEntriesShareTheWorkersWhileBothGrow)
{
    const std::string dir = testing_support::TestDir("zipWriter");
    auto workers = std::make_shared<krDeflateWorkers>(3);
    const std::string a = SheetLike(5 * kChunk + 17, 3), b = SheetLike(4 * kChunk + 900, 5);
    {
        krOutputFile file(dir + "/two.zip");
        krZipEntryFile first(dir, workers), second(dir, workers);
        for (size_t at = 0; at < std::max(a.size(), b.size()); at += 10000) {
            if (at < a.size()) {
                ASSERT_TRUE(first.Write(a.data() + at, std::min<size_t>(10000, a.size() - at)));
            }
            if (at < b.size()) {
                ASSERT_TRUE(second.Write(b.data() + at, std::min<size_t>(10000, b.size() - at)));
            }
        }
        krZipWriter zip(file);
        ASSERT_TRUE(zip.Add("b.xml", second) && zip.Add("a.xml", first) && zip.Finish());
        ASSERT_TRUE(file.Commit());
    }
    const std::string zip = FileBytes(dir + "/two.zip");
    const Entry e = FirstEntry(zip);
    EXPECT_TRUE(e.inflated == b);
    EXPECT_EQ(e.crc, Crc(b));
    int status = -1;
    testing_support::CommandOutput("unzip -tq " + ShellQuoted(dir + "/two.zip"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(testing_support::CommandOutput("unzip -p " + ShellQuoted(dir + "/two.zip") +
                                               " a.xml") == a);
    // An entry given up half way waits for nothing and leaves nothing.
    {
        krZipEntryFile abandoned(dir, workers);
        ASSERT_TRUE(abandoned.Write(a.data(), a.size()));
    }
}

TEST(ZipEntryFile, AFailedWriteOfTheChunksFailsTheEntryWithAReason)
{
    const std::string dir = testing_support::TestDir("zipWriter");
    // Files of this process may grow to 64 KB; a longer write fails instead of killing it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Only the soft limit is lowered; raising it again up to the hard limit needs no privilege, so
    // the old value can be put back.
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string noise = Noise(6 * kChunk);
    // The workers may meet the failure after Write has returned, so it can show in a later Write
    // or only in Close. The test therefore asks that not both succeed.
    bool written = true, closed = true;
    wxString error;
    {
        krZipEntryFile data(dir, std::make_shared<krDeflateWorkers>(4));
        for (size_t at = 0; at < noise.size() && written; at += 50000)
            written = data.Write(noise.data() + at, std::min<size_t>(50000, noise.size() - at));
        closed = data.Close();
        error = data.Error();
        EXPECT_FALSE(data.Write("x", 1)) << "nothing is taken after a failure";
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(written && closed);
    // The end of the message is the system's text for EFBIG, so the cause of the failed write has
    // to reach the caller.
    EXPECT_TRUE(error.Contains("a sheet could not be written: File too large")) << error;
}

}  // namespace
