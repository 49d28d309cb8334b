#pragma once
// A file that is written whole or not at all: the bytes go to a temporary file beside the
// target, every write and the close are checked, and only a complete file is put in place.
// Where the file system has O_TMPFILE the temporary file has no name until it is linked in
// when complete, so even a killed run leaves nothing; elsewhere it is a named file that a
// SIGTERM or SIGINT of a batch run removes (krTempFiles). Until then an older file of that name stays as it was; a file that is given up
// leaves nothing behind. Plain POSIX, no windows: the caller tells the user.

#include <wx/stream.h>
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

class krOutputFile {
public:
    // Makes the temporary file in the target's folder: unnamed, or `target` +
    // ".partial-XXXXXX" where the file system cannot make one without a name. A target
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
    bool LinkUnnamed();

    wxString m_target;
    std::string m_final;     // where the file goes: the target, or what its link points to
    std::string m_temp;      // the named temporary file; empty when unnamed or writing straight
    bool m_unnamed = false;  // an O_TMPFILE file, linked in by Commit
    std::string m_buffer;
    int m_fd = -1;
    int m_errno = 0;
    bool m_done = false;  // committed or given up
    bool m_committed = false;
    FileStream m_stream{*this};
};

// Temporary files a signal must not leave behind. A batch run installs the handler; the
// handler only unlinks the registered paths (unlink and rmdir are async-signal-safe) and
// ends the process with the signal's own default action.
namespace krTempFiles {
// Registers a file or an (empty by then) folder; files registered later go first.
void Register(const std::string& path);
void Unregister(const std::string& path);
// SIGTERM, SIGINT and SIGHUP remove what is registered before the process ends.
void RemoveOnSignals();
}  // namespace krTempFiles

// A folder of its own for the copies a send or a mail makes (mode 0700 in TMPDIR), removed
// with everything in it when done and on SIGTERM and SIGINT. Every copy in it is made 0600.
class krScratchFolder {
public:
    // `prefix` names the folder ("KAVOMail" gives TMPDIR/KAVOMail-XXXXXX).
    explicit krScratchFolder(const char* prefix);
    ~krScratchFolder();
    krScratchFolder(const krScratchFolder&) = delete;
    krScratchFolder& operator=(const krScratchFolder&) = delete;
    // Empty when the folder could not be made.
    const wxString& Path() const { return m_path; }
    // The path of `name` in the folder, registered to be removed with it.
    wxString File(const wxString& name);
    // Keeps the copy to its owner; false when it could not be.
    static bool MakePrivate(const wxString& file);
    // Removes the files and the folder now (the destructor does when not done earlier).
    void Remove();

private:
    wxString m_path;
    std::vector<std::string> m_files;
};
