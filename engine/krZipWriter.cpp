/*
 * Writes a ZIP archive front to back: a local header and the deflated bytes for each entry, then a
 * directory that repeats the headers with their offsets. A header states the CRC and both sizes
 * ahead of the data, so an entry is compressed completely before its header goes out. Short parts
 * are packed in memory; a sheet that grows piece by piece is packed through krZipEntryFile into a
 * scratch file and copied in afterwards. The writer and the entry file each keep their first
 * error. Finish comes once, after the last Add.
 */
#include "engine/krZipWriter.h"

#include "engine/krOutputFile.h"

#include <wx/filename.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Level 1: a workbook is mostly repeated markup, which the fastest level packs nearly as well.
constexpr int kLevel = 1;
// 128 KiB, both for the compressor's output buffer and for copying a scratch file into the
// archive.
constexpr size_t kOutBytes = 1 << 17;
// Sizes and offsets are stored in 32-bit fields, so nothing beyond this can be described in the
// headers.
constexpr uint64_t kZipLimit = 0xFFFFFFFFu;
constexpr uint16_t kVersion = 20;  // 2.0: deflate
constexpr uint16_t kDeflated = 8;

// ZIP numbers are little-endian whatever the machine: 0x1234 goes out as the bytes 34 12.
void Put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

wxString SystemError(const char* what, int error)
{
    return wxString::Format("%s: %s", what, std::strerror(error));
}

// Tries `folder` first and then the system's temporary folder; -1 when neither takes a file, with
// errno left by the last attempt.
int MakeScratch(const std::string& folder)
{
    for (const std::string& dir : {folder, wxFileName::GetTempDir().utf8_string()}) {
        if (dir.empty())
            continue;
        // mkostemp writes the chosen name over the X's, so the path must be a modifiable string of
        // its own for each attempt.
        std::string path = dir + "/.vexa-sheet-XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0) {
            // Nothing is left behind, whatever happens to the run.
            ::unlink(path.c_str());
            return fd;
        }
    }
    return -1;
}

// One write may take only part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of nothing sets no errno; EIO gives the caller's message a reason to name.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// A constructor that fails leaves its reason in m_error, which Write and Close then refuse on. The
// z_stream is value-initialized, so zlib finds null allocators and uses its own.
krZipEntryFile::krZipEntryFile(const std::string& folder) : m_zip(std::make_unique<z_stream>())
{
    m_crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
    m_out.resize(kOutBytes);
    // Raw deflate (negative window bits): ZIP stores the stream without zlib's wrapper.
    if (deflateInit2(m_zip.get(), kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        // Without a started compressor the destructor must not call deflateEnd.
        m_zip.reset();
        Fail("the compressor could not be started");
        return;
    }
    m_zip->next_out = m_out.data();
    m_zip->avail_out = static_cast<uInt>(m_out.size());
    m_fd = MakeScratch(folder);
    if (m_fd < 0)
        Fail(SystemError("no scratch file for a sheet", errno));
}

krZipEntryFile::~krZipEntryFile()
{
    if (m_zip)
        deflateEnd(m_zip.get());
    if (m_fd >= 0)
        ::close(m_fd);
}

void krZipEntryFile::Fail(const wxString& why)
{
    if (m_error.empty())
        m_error = why;
}

// Empties the output buffer into the scratch file and hands it back to zlib whole. With 1072 of
// 131072 bytes still free, 130000 are written and added to m_compressed, the size the entry's
// header will state.
bool krZipEntryFile::Spill()
{
    const size_t n = m_out.size() - m_zip->avail_out;
    if (n > 0 && !WriteAll(m_fd, m_out.data(), n)) {
        Fail(SystemError("a sheet could not be written", errno));
        return false;
    }
    m_compressed += n;
    m_zip->next_out = m_out.data();
    m_zip->avail_out = static_cast<uInt>(m_out.size());
    return true;
}

// Runs the compressor until it has taken the pending input or, with Z_FINISH, until the stream has
// ended. Z_BUF_ERROR is no failure here: it only means that a call had nothing to do.
bool krZipEntryFile::Deflate(int flush)
{
    for (;;) {
        const int rc = deflate(m_zip.get(), flush);
        if (rc == Z_STREAM_ERROR) {
            Fail("the compressor failed");
            return false;
        }
        const bool full = m_zip->avail_out == 0;
        if ((full || rc == Z_STREAM_END) && !Spill())
            return false;
        if (rc == Z_STREAM_END)
            return true;
        // A buffer that was just full may mean zlib still holds output, so one more call is made
        // even with no input left.
        if (flush == Z_NO_FLUSH && m_zip->avail_in == 0 && !full)
            return true;
    }
}

// The CRC and m_size count the bytes before compression, as the ZIP headers want them. A length of
// 0 succeeds and changes nothing.
bool krZipEntryFile::Write(const void* bytes, size_t length)
{
    if (!IsOk() || m_closed)
        return false;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    while (length > 0) {
        // zlib counts in 32 bits.
        const uInt chunk = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        m_crc = static_cast<uint32_t>(crc32(m_crc, in, chunk));
        m_zip->next_in = const_cast<Bytef*>(in);
        m_zip->avail_in = chunk;
        if (!Deflate(Z_NO_FLUSH))
            return false;
        in += chunk;
        length -= chunk;
        m_size += chunk;
    }
    if (m_size > kZipLimit) {
        Fail("a sheet is larger than a workbook holds (4 GB)");
        return false;
    }
    return true;
}

// Ends the deflate stream and writes out its tail; only then are the CRC and sizes final. A
// repeated call just returns the state, since a stream can be finished only once.
bool krZipEntryFile::Close()
{
    if (m_closed)
        return IsOk();
    if (!IsOk())
        return false;
    m_zip->next_in = nullptr;
    m_zip->avail_in = 0;
    m_closed = true;
    return Deflate(Z_FINISH);
}

bool krZipWriter::Fail(const wxString& why)
{
    if (m_error.empty())
        m_error = why;
    return false;
}

// Headers and packed bytes from memory pass here, so that m_offset stays the archive's length so
// far.
bool krZipWriter::Write(const std::string& bytes)
{
    if (!m_file.Write(bytes.data(), bytes.size()))
        return Fail(m_file.Error());
    m_offset += bytes.size();
    return true;
}

// Writes the 30 fixed bytes and the name, then lists the entry for the directory. The caller must
// have the CRC and sizes ready and write the packed bytes directly after.
bool krZipWriter::WriteLocalHeader(Entry& entry)
{
    if (m_entries.empty()) {
        // Every entry carries the time the archive was written, in MS-DOS form.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // Seconds are stored halved to fit five bits: 14:30:10 becomes 28672 + 960 + 5 = 29637.
        m_dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (local.tm_sec / 2));
        // Years count from 1980, so an earlier clock is raised to that year instead of going
        // negative.
        m_dosDate = static_cast<uint16_t>(((std::max(local.tm_year, 80) - 80) << 9) |
                                          ((local.tm_mon + 1) << 5) | local.tm_mday);
    }
    // The entry count has 16 bits in the end record, so a 65536th entry is refused.
    if (entry.size > kZipLimit || entry.compressed > kZipLimit || m_offset > kZipLimit ||
        m_entries.size() >= 0xFFFF)
        return Fail("the workbook is larger than a workbook file holds (4 GB)");
    // Taken before the header is written, because Write moves m_offset on.
    entry.offset = m_offset;
    std::string header;
    Put32(header, 0x04034b50);
    Put16(header, kVersion);
    Put16(header, 0);  // flags
    Put16(header, kDeflated);
    Put16(header, m_dosTime);
    Put16(header, m_dosDate);
    Put32(header, entry.crc);
    Put32(header, static_cast<uint32_t>(entry.compressed));
    Put32(header, static_cast<uint32_t>(entry.size));
    Put16(header, static_cast<uint16_t>(entry.name.size()));
    Put16(header, 0);  // extra field
    header += entry.name;
    if (!Write(header))
        return false;
    m_entries.push_back(entry);
    return true;
}

bool krZipWriter::Add(const std::string& name, const std::string& bytes)
{
    if (!IsOk())
        return false;
    z_stream zip{};
    if (deflateInit2(&zip, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return Fail("the compressor could not be started");
    // deflateBound gives room for the worst case, so a single Z_FINISH call can complete the
    // stream; the string is then cut to what was produced.
    std::string packed(deflateBound(&zip, static_cast<uLong>(bytes.size())), '\0');
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zip.avail_in = static_cast<uInt>(bytes.size());
    zip.next_out = reinterpret_cast<Bytef*>(packed.data());
    zip.avail_out = static_cast<uInt>(packed.size());
    const int rc = deflate(&zip, Z_FINISH);
    packed.resize(zip.total_out);
    deflateEnd(&zip);
    if (rc != Z_STREAM_END)
        return Fail("the compressor failed");
    Entry entry;
    entry.name = name;
    entry.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    entry.size = bytes.size();
    entry.compressed = packed.size();
    return WriteLocalHeader(entry) && Write(packed);
}

bool krZipWriter::Add(const std::string& name, krZipEntryFile& data)
{
    if (!IsOk())
        return false;
    if (!data.Close())
        return Fail(data.Error());
    Entry entry;
    entry.name = name;
    entry.crc = data.m_crc;
    entry.size = data.m_size;
    entry.compressed = data.m_compressed;
    if (!WriteLocalHeader(entry))
        return false;
    // Writing left the file position at the end; the copy has to begin at the first byte.
    if (::lseek(data.m_fd, 0, SEEK_SET) != 0)
        return Fail(SystemError("a sheet could not be read back", errno));
    std::vector<char> buffer(kOutBytes);
    uint64_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(data.m_fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(SystemError("a sheet could not be read back", errno));
        if (n == 0)
            break;
        if (!m_file.Write(buffer.data(), static_cast<size_t>(n)))
            return Fail(m_file.Error());
        copied += static_cast<uint64_t>(n);
    }
    // The copy went to m_file directly, past Write, so the offset is advanced here for the next
    // header.
    m_offset += copied;
    // The header already out promises this many bytes; with another count a reader would look for
    // the data's end in the wrong place.
    if (copied != entry.compressed)
        return Fail("a sheet could not be read back whole");
    return true;
}

// Writes the directory and the end record, by which readers find the entries. An archive without
// entries gets the end record alone.
bool krZipWriter::Finish()
{
    if (!IsOk())
        return false;
    const uint64_t start = m_offset;
    std::string directory;
    for (const Entry& e : m_entries) {
        Put32(directory, 0x02014b50);
        Put16(directory, kVersion);  // made by: MS-DOS attributes, as spreadsheet programs write
        Put16(directory, kVersion);
        Put16(directory, 0);
        Put16(directory, kDeflated);
        Put16(directory, m_dosTime);
        Put16(directory, m_dosDate);
        Put32(directory, e.crc);
        Put32(directory, static_cast<uint32_t>(e.compressed));
        Put32(directory, static_cast<uint32_t>(e.size));
        Put16(directory, static_cast<uint16_t>(e.name.size()));
        Put16(directory, 0);  // extra field
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, static_cast<uint32_t>(e.offset));
        directory += e.name;
    }
    // Taken before the end record is appended to the same string, since the record states the
    // directory's size without itself.
    const size_t directoryBytes = directory.size();
    if (start + directoryBytes > kZipLimit)
        return Fail("the workbook is larger than a workbook file holds (4 GB)");
    Put32(directory, 0x06054b50);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, static_cast<uint16_t>(m_entries.size()));
    Put16(directory, static_cast<uint16_t>(m_entries.size()));
    Put32(directory, static_cast<uint32_t>(directoryBytes));
    Put32(directory, static_cast<uint32_t>(start));
    Put16(directory, 0);
    return Write(directory);
}
