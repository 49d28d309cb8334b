#pragma once
// A ZIP archive of deflated entries, the container of an XLSX workbook. Small entries are
// deflated in memory; a large one (a worksheet) is deflated as it is made into a scratch file
// of its own (krZipEntryFile), so that several can grow at once, and is copied into the
// archive when it is complete. Plain ZIP without ZIP64: an entry, and the archive, must stay
// under 4 GB; beyond that the archive fails with a reason instead of being written wrong.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class krOutputFile;
struct z_stream_s;

// Bytes deflated (raw, as ZIP stores them) into an unlinked scratch file as they come, with
// their CRC-32 and sizes.
class krZipEntryFile {
public:
    // The scratch file goes into `folder` (the output's own, so that it takes the same disk),
    // or the temporary folder when it cannot be made there.
    explicit krZipEntryFile(const std::string& folder);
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

    bool Deflate(int flush);
    bool Spill();
    void Fail(const wxString& why);

    std::unique_ptr<z_stream_s> m_zip;
    int m_fd = -1;
    std::vector<unsigned char> m_out;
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
    bool Write(const std::string& bytes);
    bool Fail(const wxString& why);

    krOutputFile& m_file;
    std::vector<Entry> m_entries;
    uint64_t m_offset = 0;
    uint16_t m_dosTime = 0, m_dosDate = 0;
    wxString m_error;
};
