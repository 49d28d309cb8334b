#pragma once
// A ZIP archive of deflated entries, the container of an XLSX workbook. Small entries are
// deflated in memory; a large one (a worksheet) is deflated as it is made into a scratch file
// of its own (krZipEntryFile), so that several can grow at once, and is copied into the
// archive when it is complete. Deflating is most of a workbook's time, so a large entry is
// cut into chunks that worker threads deflate while the caller makes the next ones. Plain ZIP
// without ZIP64: an entry, and the archive, must stay under 4 GB; beyond that the archive
// fails with a reason instead of being written wrong.

#include <wx/string.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class krOutputFile;
struct z_stream_s;

// Threads that deflate chunks for the entry files that share them (the sheets of a
// workbook). They touch nothing but the chunk they were given: no wx objects, no database.
// When no thread can be started, a chunk is deflated by the caller.
class krDeflateWorkers {
public:
    // 0: one per core, at most 4.
    explicit krDeflateWorkers(unsigned threads = 0);
    ~krDeflateWorkers();
    krDeflateWorkers(const krDeflateWorkers&) = delete;
    krDeflateWorkers& operator=(const krDeflateWorkers&) = delete;

    unsigned Threads() const { return static_cast<unsigned>(m_threads.size()); }

    // A chunk and what became of it (defined where it is deflated).
    struct Job;

private:
    friend class krZipEntryFile;

    void Submit(const std::shared_ptr<Job>& job);
    void Wait(const Job& job);
    bool IsDone(const Job& job);
    void Cancel(Job& job);
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_work, m_done;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

// Bytes deflated (raw, as ZIP stores them) into an unlinked scratch file as they come, with
// their CRC-32 and sizes. The bytes are cut into chunks of kChunkBytes, each deflated on its
// own, primed with the end of the one before and ended on a byte boundary (a sync flush), so
// that their outputs, written in order, are one deflate stream. At most twice as many chunks
// as there are threads are in flight, which bounds the memory.
class krZipEntryFile {
public:
    static constexpr size_t kChunkBytes = 1 << 18;

    // The scratch file goes into `folder` (the output's own, so that it takes the same disk),
    // or the temporary folder when it cannot be made there. Without `workers` the entry
    // starts threads of its own.
    explicit krZipEntryFile(const std::string& folder,
                            std::shared_ptr<krDeflateWorkers> workers = nullptr);
    ~krZipEntryFile();
    krZipEntryFile(const krZipEntryFile&) = delete;
    krZipEntryFile& operator=(const krZipEntryFile&) = delete;

    bool Write(const void* bytes, size_t length);
    // Ends the deflated stream; nothing may be written after it.
    bool Close();

    bool IsOk() const { return m_error.empty(); }
    const wxString& Error() const { return m_error; }

private:
    friend class krZipWriter;

    bool Submit(bool last);
    bool Collect(bool wait);
    void Fail(const wxString& why);

    std::shared_ptr<krDeflateWorkers> m_workers;
    std::deque<std::shared_ptr<krDeflateWorkers::Job>> m_inFlight;
    size_t m_maxInFlight = 2;
    int m_fd = -1;
    std::vector<unsigned char> m_pending;     // the chunk being filled
    std::vector<unsigned char> m_dictionary;  // the last 32 KB before it
    uint32_t m_crc = 0;
    uint64_t m_size = 0;
    uint64_t m_compressed = 0;
    bool m_closed = false;
    wxString m_error;
};

class krZipWriter {
public:
    explicit krZipWriter(krOutputFile& file) : m_file(file) {}

    // An entry whose bytes are all at hand.
    bool Add(const std::string& name, const std::string& bytes);
    // An entry deflated beforehand; it is closed first when it is not yet.
    bool Add(const std::string& name, krZipEntryFile& entry);
    // Writes the central directory. The file itself is committed by its owner.
    bool Finish();

    bool IsOk() const { return m_error.empty(); }
    const wxString& Error() const { return m_error; }

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint64_t size = 0, compressed = 0, offset = 0;
    };

    bool WriteLocalHeader(Entry& entry);
    void PutSharedFields(std::string& out, const Entry& entry) const;
    bool Write(const std::string& bytes);
    bool Fail(const wxString& why);

    krOutputFile& m_file;
    std::vector<Entry> m_entries;
    uint64_t m_offset = 0;
    uint16_t m_dosTime = 0, m_dosDate = 0;
    wxString m_error;
};
