/*
 * Deflates bytes in chunks on worker threads and lays the results out as a ZIP archive. An entry
 * file gathers what it is given into chunks, queues each for the workers and writes the outputs to
 * its scratch file in the order submitted, whichever is finished first. Its CRC and sizes are
 * final only once it is closed, and the local header in front of the data needs them, so closing
 * comes before copying. Finishing the archive comes last, because the directory lists the offsets
 * recorded as entries were added. The first error is kept, and later writes and adds then return
 * false.
 */
#include "output/sheets/krZipWriter.h"

#include "output/krOutputFile.h"

#include <wx/filename.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Level 1: a workbook is mostly repeated markup, which the fastest level packs nearly as well.
constexpr int kLevel = 1;
constexpr size_t kOutBytes = 1 << 17;
// The largest value the 32-bit size and offset fields can hold; anything above it would lose its
// high bits in the casts further down.
constexpr uint64_t kZipLimit = 0xFFFFFFFFu;
constexpr uint16_t kVersion = 20;  // 2.0: deflate
constexpr uint16_t kDeflated = 8;

// ZIP stores numbers low byte first, so the bytes are split off by hand and do not depend on the
// host's byte order: 0x0102 becomes 02 01.
void Put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// Low byte first as well: 0x04034b50 comes out as 50 4B 03 04, where the first two bytes are the
// letters PK.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

wxString SystemError(const char* what, int error)
{
    return wxString::Format("%s: %s", what, std::strerror(error));
}

// Tries the given folder, then the temporary one, and returns an open descriptor or -1. Once the
// name is unlinked the descriptor is the only hold on the file, so closing it gives the disk space
// back.
int MakeScratch(const std::string& folder)
{
    for (const std::string& dir : {folder, wxFileName::GetTempDir().utf8_string()}) {
        if (dir.empty())
            continue;
        // mkostemp replaces the X's in place, so the string must be writable, and the unlink below
        // uses the name it chose.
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

// A write may take fewer bytes than asked for, so the loop carries on from where the last one
// stopped. On false, errno holds the reason for the caller's message.
bool WriteAll(int fd, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied here.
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

// One chunk of an entry: what it is given, and what it gives back.
struct krDeflateWorkers::Job {
    std::vector<unsigned char> input;
    std::vector<unsigned char> dictionary;
    // Kept apart from `input`, which is released after deflating: Collect still needs the length
    // to combine the CRCs.
    size_t length = 0;
    bool last = false;
    // Set by whoever deflates it; `done` and `cancelled` under the workers' mutex.
    std::vector<unsigned char> output;
    // Covers this chunk alone, starting from zero, so that chunks can be summed in any order on
    // different threads.
    uint32_t crc = 0;
    // A plain string literal, since a worker must not make a wxString; null means success.
    const char* error = nullptr;
    bool done = false;
    bool cancelled = false;
};

namespace {

// After true the caller owes a deflateEnd. MAX_WBITS is 15, a window of 32 KB, which is also how
// much of one chunk is carried over to prime the next.
bool StartDeflate(z_stream& zip)
{
    zip = z_stream{};
    // Raw deflate (negative window bits): ZIP stores the stream without zlib's wrapper.
    return deflateInit2(&zip, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

// Deflates a chunk with `zip` (made by StartDeflate); null, or why it failed. Runs on a worker:
// no wx objects here.
const char* DeflateChunk(z_stream& zip, krDeflateWorkers::Job& job)
{
    // An exception leaving a thread's function would end the program, so a failed allocation
    // becomes an error text for the job.
    try {
        // Resetting keeps the allocated state and the settings but drops the previous chunk's
        // data, so one z_stream can serve many unrelated chunks.
        if (deflateReset(&zip) != Z_OK)
            return "the compressor failed";
        // The dictionary has to go in after the reset and before the first deflate call. A reader
        // needs no notice of it, because it has just unpacked the same bytes from the chunk
        // before.
        if (!job.dictionary.empty() &&
            deflateSetDictionary(&zip, job.dictionary.data(),
                                 static_cast<uInt>(job.dictionary.size())) != Z_OK)
            return "the compressor failed";
        job.crc = static_cast<uint32_t>(
            crc32(crc32(0, Z_NULL, 0), job.input.data(), static_cast<uInt>(job.input.size())));
        // Room for all of it, and the few bytes the sync flush adds.
        job.output.resize(deflateBound(&zip, static_cast<uLong>(job.input.size())) + 64);
        zip.next_in = job.input.data();
        zip.avail_in = static_cast<uInt>(job.input.size());
        zip.next_out = job.output.data();
        zip.avail_out = static_cast<uInt>(job.output.size());
        // Only the last chunk may carry the end-of-stream mark; a reader would stop at an earlier
        // one. The others end with a sync flush, which pads to a whole byte so that the next
        // output can simply follow.
        const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            const int rc = deflate(&zip, flush);
            if (rc == Z_STREAM_ERROR)
                return "the compressor failed";
            // The last chunk is complete only at Z_STREAM_END. For the others, spare output room
            // after all input is consumed shows that the flush has come out in full; a full buffer
            // could still hide some of it.
            if (rc == Z_STREAM_END || (!job.last && zip.avail_in == 0 && zip.avail_out > 0))
                break;
            // The buffer is doubled and deflate called again with the same flush value. The resize
            // may move the data, so next_out is computed afresh from the bytes already used.
            if (zip.avail_out == 0) {
                const size_t used = job.output.size();
                job.output.resize(used * 2);
                zip.next_out = job.output.data() + used;
                zip.avail_out = static_cast<uInt>(job.output.size() - used);
            } else if (rc == Z_BUF_ERROR) {
                return "the compressor failed";
            }
        }
        job.output.resize(zip.total_out);
        // Swapping with an empty vector releases the memory, which clear() would keep. The
        // finished job may sit in its entry's queue until the chunks before it are written.
        std::vector<unsigned char>().swap(job.input);
        std::vector<unsigned char>().swap(job.dictionary);
        return nullptr;
    } catch (const std::bad_alloc&) {
        return "no memory for the compressor";
    }
}

}  // namespace

krDeflateWorkers::krDeflateWorkers(unsigned threads)
{
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound: 0 gives
    // 1 thread, 2 gives 2, and 16 gives 4.
    if (threads == 0)
        threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            // Fewer threads, or none: the caller deflates.
            break;
        }
    }
}

krDeflateWorkers::~krDeflateWorkers()
{
    {
        // The flag is set under the mutex so that a worker between testing its condition and going
        // to sleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

// Each thread has its own z_stream and takes jobs from the front of the queue. The lock is
// released while deflating, so the threads hold each other up only when taking or reporting a job.
void krDeflateWorkers::Run()
{
    z_stream zip;
    const bool ready = StartDeflate(zip);
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Jobs still queued at this point are left undone. No entry file can be waiting for
            // them, since each holds a shared pointer that keeps the workers alive.
            if (m_stop)
                break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            if (job->cancelled)
                continue;
        }
        // A thread whose compressor did not start still takes jobs and marks them as failed;
        // otherwise an entry file waiting for one would hang.
        const char* error = ready ? DeflateChunk(zip, *job)
                                  : "the compressor could not be started";
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            job->error = error;
            job->done = true;
        }
        // Several entry files may wait on this one condition for different jobs, so all are woken
        // and each checks its own.
        m_done.notify_all();
    }
    if (ready)
        deflateEnd(&zip);
}

void krDeflateWorkers::Submit(const std::shared_ptr<Job>& job)
{
    // With no threads the chunk is deflated right here and is done on return, so a later Wait
    // finds it finished and does not block.
    if (m_threads.empty()) {
        z_stream zip;
        const char* error = "the compressor could not be started";
        if (StartDeflate(zip)) {
            error = DeflateChunk(zip, *job);
            deflateEnd(&zip);
        }
        job->error = error;
        job->done = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(job);
    }
    m_work.notify_one();
}

// Must not be called for a cancelled job: a worker that skips one leaves `done` false.
void krDeflateWorkers::Wait(const Job& job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&job] { return job.done; });
}

bool krDeflateWorkers::IsDone(const Job& job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return job.done;
}

// Takes effect only while the job is queued, because Run looks at the flag once, when it takes the
// job out.
void krDeflateWorkers::Cancel(Job& job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    job.cancelled = true;
}

// A constructor failure is kept in m_error, so the caller has to ask IsOk; Write and Close return
// false after one.
krZipEntryFile::krZipEntryFile(const std::string& folder,
                               std::shared_ptr<krDeflateWorkers> workers)
    : m_workers(std::move(workers))
{
    m_crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
    try {
        if (!m_workers)
            m_workers = std::make_shared<krDeflateWorkers>();
        m_pending.reserve(kChunkBytes);
    } catch (const std::bad_alloc&) {
        Fail("no memory for the compressor");
        return;
    }
    // With 4 threads this is 8 chunks, or 2 MB of input at 256 KB each. Without threads the limit
    // is 2.
    m_maxInFlight = 2 * std::max(1u, m_workers->Threads());
    m_fd = MakeScratch(folder);
    if (m_fd < 0)
        Fail(SystemError("no scratch file for a sheet", errno));
}

krZipEntryFile::~krZipEntryFile()
{
    // A chunk still queued is not worth deflating; one being deflated finishes on its own
    // (the worker holds it).
    for (const auto& job : m_inFlight)
        m_workers->Cancel(*job);
    if (m_fd >= 0)
        ::close(m_fd);
}

void krZipEntryFile::Fail(const wxString& why)
{
    // Later errors are often consequences of the first, so only the first is kept.
    if (m_error.empty())
        m_error = why;
}

// Takes finished chunks from the front only, since the scratch file must receive them in stream
// order; a later chunk that is ready waits for its predecessors. Without `wait` it stops at the
// first unfinished one and returns true. With it, it blocks until there is room for another chunk,
// or, once the entry is closed, until none is left.
bool krZipEntryFile::Collect(bool wait)
{
    while (!m_inFlight.empty()) {
        krDeflateWorkers::Job& job = *m_inFlight.front();
        if (wait)
            m_workers->Wait(job);
        else if (!m_workers->IsDone(job))
            return true;
        if (job.error) {
            Fail(job.error);
            return false;
        }
        if (!WriteAll(m_fd, job.output.data(), job.output.size())) {
            Fail(SystemError("a sheet could not be written", errno));
            return false;
        }
        m_compressed += job.output.size();
        // Joins the CRC of everything written so far with that of the next chunk, without reading
        // the bytes again. The order matters, and so does the chunk's uncompressed length.
        m_crc = static_cast<uint32_t>(
            crc32_combine(m_crc, job.crc, static_cast<z_off_t>(job.length)));
        m_inFlight.pop_front();
        // Waiting is for room (or for the end); what is ready beyond that is taken too.
        if (wait && m_inFlight.size() < m_maxInFlight && !m_closed)
            wait = false;
    }
    return true;
}

// Turns the pending bytes into a job and queues it. The job may be empty when `last` is set, as
// for an entry without data or one that ended exactly on a chunk boundary; the stream still needs
// its end mark.
bool krZipEntryFile::Submit(bool last)
{
    try {
        auto job = std::make_shared<krDeflateWorkers::Job>();
        job->length = m_pending.size();
        job->last = last;
        // This chunk takes the dictionary left by the one before, and it must do so before the
        // next statement but one overwrites it. The first chunk has none.
        job->dictionary = std::move(m_dictionary);
        // The next chunk is primed with this one's end, as one stream would have seen it (every
        // chunk but the last is whole, so its end is the whole window).
        const size_t keep = std::min<size_t>(m_pending.size(), size_t{1} << MAX_WBITS);
        m_dictionary.assign(m_pending.end() - static_cast<std::ptrdiff_t>(keep), m_pending.end());
        job->input.swap(m_pending);
        m_pending.clear();
        if (!last)
            m_pending.reserve(kChunkBytes);
        // Writing out what is already finished frees memory early and often makes the blocking
        // call below unnecessary.
        if (!Collect(false))
            return false;
        if (m_inFlight.size() >= m_maxInFlight && !Collect(true))
            return false;
        // Both queues share ownership of the job, so it outlives this entry file if a worker is
        // still busy with it.
        m_inFlight.push_back(job);
        m_workers->Submit(job);
        return true;
    } catch (const std::bad_alloc&) {
        Fail("no memory for the compressor");
        return false;
    }
}

// Copies the bytes, so the caller may reuse its buffer at once. It can block in Submit when too
// many chunks are under way.
bool krZipEntryFile::Write(const void* bytes, size_t length)
{
    if (!IsOk() || m_closed)
        return false;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    m_size += length;
    if (m_size > kZipLimit) {
        Fail("a sheet is larger than a workbook holds (4 GB)");
        return false;
    }
    while (length > 0) {
        // A full chunk is submitted straight away, so there is room here on each pass. With
        // nothing pending, 600,000 bytes make two chunks of 262,144 and leave 75,712 waiting.
        const size_t n = std::min(length, kChunkBytes - m_pending.size());
        m_pending.insert(m_pending.end(), in, in + n);
        in += n;
        length -= n;
        if (m_pending.size() == kChunkBytes && !Submit(false))
            return false;
    }
    return true;
}

bool krZipEntryFile::Close()
{
    if (m_closed)
        return IsOk();
    if (!IsOk())
        return false;
    // Set before submitting, because Collect reads it to decide between making room and draining
    // the queue completely.
    m_closed = true;
    return Submit(true) && Collect(true);
}

// Returns false so that callers can record the reason and leave in one statement.
bool krZipWriter::Fail(const wxString& why)
{
    if (m_error.empty())
        m_error = why;
    return false;
}

// Keeps m_offset equal to the bytes written to the archive, on which the recorded entry offsets
// depend.
bool krZipWriter::Write(const std::string& bytes)
{
    if (!m_file.Write(bytes.data(), bytes.size()))
        return Fail(m_file.Error());
    m_offset += bytes.size();
    return true;
}

// The fields a local header and its central directory record have in common, from the
// version needed to extract to the length of the extra field.
void krZipWriter::PutSharedFields(std::string& out, const Entry& entry) const
{
    Put16(out, kVersion);
    Put16(out, 0);  // flags
    Put16(out, kDeflated);
    Put16(out, m_dosTime);
    Put16(out, m_dosDate);
    Put32(out, entry.crc);
    Put32(out, static_cast<uint32_t>(entry.compressed));
    Put32(out, static_cast<uint32_t>(entry.size));
    Put16(out, static_cast<uint16_t>(entry.name.size()));
    Put16(out, 0);  // extra field
}

// The CRC and both sizes must be filled in already, as the header is not revisited. The entry is
// listed for the directory only after its header has been written.
bool krZipWriter::WriteLocalHeader(Entry& entry)
{
    if (m_entries.empty()) {
        // Every entry carries the time the archive was written, in MS-DOS form.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // Seconds are stored halved, in five bits: 14:30:50 gives 14 << 11, 30 << 5 and 25,
        // together 29657. Years count from 1980 and tm_year from 1900, so an earlier clock is
        // raised to 80 to keep the field from going negative.
        m_dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (local.tm_sec / 2));
        m_dosDate = static_cast<uint16_t>(((std::max(local.tm_year, 80) - 80) << 9) |
                                          ((local.tm_mon + 1) << 5) | local.tm_mday);
    }
    if (entry.size > kZipLimit || entry.compressed > kZipLimit || m_offset > kZipLimit ||
        m_entries.size() >= 0xFFFF)
        return Fail("the workbook is larger than a workbook file holds (4 GB)");
    // Taken before the header is written, since the directory must point at the header and not at
    // the data behind it.
    entry.offset = m_offset;
    std::string header;
    Put32(header, 0x04034b50);
    PutSharedFields(header, entry);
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
    // deflateBound gives the worst-case size, so a single call with Z_FINISH can complete the
    // stream and no loop is needed.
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
    // Submits the remaining bytes and waits for the workers; before that the CRC and sizes read
    // below would be incomplete.
    if (!data.Close())
        return Fail(data.Error());
    Entry entry;
    entry.name = name;
    entry.crc = data.m_crc;
    entry.size = data.m_size;
    entry.compressed = data.m_compressed;
    if (!WriteLocalHeader(entry))
        return false;
    // Writing left the file position at the end of the scratch file, so it is moved back to the
    // start for reading.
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
    m_offset += copied;
    // The header already states the compressed size, and a different number of bytes would put the
    // following entries where no reader looks for them.
    if (copied != entry.compressed)
        return Fail("a sheet could not be read back whole");
    return true;
}

// Builds the directory and the closing record in memory and writes them together. Each directory
// record repeats the fields of the local header and adds the offset where that header starts.
bool krZipWriter::Finish()
{
    if (!IsOk())
        return false;
    const uint64_t start = m_offset;
    std::string directory;
    for (const Entry& e : m_entries) {
        Put32(directory, 0x02014b50);
        Put16(directory, kVersion);  // made by: MS-DOS attributes, as spreadsheet programs write
        PutSharedFields(directory, e);
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, static_cast<uint32_t>(e.offset));
        directory += e.name;
    }
    // Measured before the closing record is appended, because the size stored there covers the
    // directory records alone.
    const size_t directoryBytes = directory.size();
    if (start + directoryBytes > kZipLimit)
        return Fail("the workbook is larger than a workbook file holds (4 GB)");
    Put32(directory, 0x06054b50);
    // The closing record: two disk numbers, the entry count for this disk and in total, the
    // directory's size and start, and the length of an empty comment. The archive is a single
    // volume, so both counts are the same.
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, static_cast<uint16_t>(m_entries.size()));
    Put16(directory, static_cast<uint16_t>(m_entries.size()));
    Put32(directory, static_cast<uint32_t>(directoryBytes));
    Put32(directory, static_cast<uint32_t>(start));
    Put16(directory, 0);
    return Write(directory);
}
