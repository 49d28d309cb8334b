#include "engine/krOutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The permissions a newly created file gets; mkstemp makes it owner-only.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
}  // namespace

krOutputFile::krOutputFile(const wxString& target) : m_target(target)
{
    m_final = target.utf8_string();
    if (m_final.empty()) {
        Fail(ENOENT);
        return;
    }
    struct stat st {};
    if (::lstat(m_final.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(m_final.c_str(), resolved))
            m_final = resolved;
    }
    mode_t mode = NewFileMode();
    if (::stat(m_final.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            m_fd = ::open(m_final.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (m_fd < 0)
                Fail(errno);
            return;
        }
        // A file the user may not write is not replaced behind its back either.
        if (::access(m_final.c_str(), W_OK) != 0) {
            Fail(errno);
            return;
        }
        // A replaced file keeps who may read it.
        mode = st.st_mode & 07777;
    }
    m_temp = m_final + ".partial-XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        Fail(errno);
        m_temp.clear();
        return;
    }
    if (::fchmod(m_fd, mode) != 0)
        Fail(errno);
}

krOutputFile::~krOutputFile()
{
    if (!m_done)
        Discard();
}

wxString krOutputFile::Error() const
{
    return m_errno ? wxString(std::strerror(m_errno), wxConvLibc) : wxString();
}

void krOutputFile::Fail(int error)
{
    if (m_errno == 0)
        m_errno = error ? error : EIO;
}

bool krOutputFile::Write(const void* bytes, size_t length)
{
    if (m_fd < 0 || !IsOk())
        return false;
    // Writers such as the PDF surface hand over a few bytes at a time.
    if (m_buffer.size() + length <= kBufferBytes) {
        m_buffer.append(static_cast<const char*>(bytes), length);
        return true;
    }
    return Flush() && WriteAll(bytes, length);
}

bool krOutputFile::Flush()
{
    if (m_buffer.empty())
        return IsOk();
    const bool written = WriteAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return written;
}

bool krOutputFile::WriteAll(const void* bytes, size_t length)
{
    if (m_fd < 0 || !IsOk())
        return false;
    const char* at = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t n = ::write(m_fd, at, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing and says no more is a full disk.
            Fail(n == 0 ? ENOSPC : errno);
            return false;
        }
        at += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool krOutputFile::Commit()
{
    if (m_done)
        return m_committed;
    if (m_fd >= 0) {
        Flush();
        // Errors of delayed writes (NFS, quotas) are reported only here.
        if (::close(m_fd) != 0)
            Fail(errno);
        m_fd = -1;
    }
    if (IsOk() && !m_temp.empty() && ::rename(m_temp.c_str(), m_final.c_str()) != 0)
        Fail(errno);
    if (!IsOk()) {
        Discard();
        return false;
    }
    m_temp.clear();
    m_done = m_committed = true;
    return true;
}

void krOutputFile::Discard()
{
    m_buffer.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_done = true;
}

size_t krOutputFile::FileStream::OnSysWrite(const void* buffer, size_t size)
{
    if (!m_file.Write(buffer, size)) {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    return size;
}
