#pragma once
// A file that is written whole or not at all: the bytes go to a temporary file beside the
// target, every write and the close are checked, and only a complete file is renamed onto
// the target. Until then an older file of that name stays as it was; a file that is given up
// leaves nothing behind. Plain POSIX, no windows: the caller tells the user.

#include <wx/stream.h>
#include <wx/string.h>

#include <cstddef>
#include <string>

class krOutputFile {
public:
    // Makes the temporary file (`target` + ".partial-XXXXXX") in the target's folder. A target
    // that exists and is not a regular file (a device, a pipe) is written to directly: it has
    // no older contents to keep. A symbolic link is followed, so the link stays a link; a
    // file the user may not write is refused, as opening it would be.
    explicit krOutputFile(const wxString& target);
    // Gives the file up unless Commit succeeded.
    ~krOutputFile();
    krOutputFile(const krOutputFile&) = delete;
    krOutputFile& operator=(const krOutputFile&) = delete;

    // False once anything failed (also when the temporary file could not be made).
    bool IsOk() const { return m_errno == 0; }
    // The system's reason for the first failure ("No space left on device").
    wxString Error() const;
    const wxString& Target() const { return m_target; }
    // Where the bytes go until Commit (the temporary file, or the target itself): its folder
    // takes the scratch files of a writer that needs them (the workbook's sheets).
    const std::string& WritePath() const { return m_temp.empty() ? m_final : m_temp; }

    // Writes every byte (a short write is retried for the rest), through a buffer of
    // kBufferBytes; false on failure, which may also show only at a later write or Commit.
    bool Write(const void* bytes, size_t length);
    // Closes and renames onto the target; false, with the temporary file removed, when any
    // write, the close or the rename failed.
    bool Commit();
    // Removes the temporary file; the target is left as it was.
    void Discard();

    // The file as a stream, for writers that take one (text output, the JPEG handler). A
    // failed write sets the stream's write error; the file remembers why.
    wxOutputStream& Stream() { return m_stream; }

private:
    class FileStream : public wxOutputStream {
    public:
        explicit FileStream(krOutputFile& file) : m_file(file) {}

    protected:
        size_t OnSysWrite(const void* buffer, size_t size) override;

    private:
        krOutputFile& m_file;
    };

    static constexpr size_t kBufferBytes = 1 << 16;

    void Fail(int error);
    bool Flush();
    bool WriteAll(const void* bytes, size_t length);

    wxString m_target;
    std::string m_final;  // where the file goes: the target, or what its link points to
    std::string m_temp;   // empty when writing straight to the target
    std::string m_buffer;
    int m_fd = -1;
    int m_errno = 0;
    bool m_done = false;  // committed or given up
    bool m_committed = false;
    FileStream m_stream{*this};
};
