#include "output/krOutputFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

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
    // An unnamed file in the target's folder: nothing is left if the run is killed.
    const size_t slash = m_final.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : m_final.substr(0, slash);
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
        m_unnamed = true;
        if (::fchmod(m_fd, mode) != 0)
            Fail(errno);
        return;
    }
    m_temp = m_final + ".partial-XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd >= 0)
        krTempFiles::Register(m_temp);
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

// Gives the unnamed file its name: straight as the target when there is none yet, or as a
// temporary name that is then renamed onto the older file.
bool krOutputFile::LinkUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_final.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) {
        Fail(errno);
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".partial-%06x", random() & 0xFFFFFF);
        m_temp = m_final + suffix;
        krTempFiles::Register(m_temp);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        const int error = errno;
        krTempFiles::Unregister(m_temp);
        m_temp.clear();
        if (error != EEXIST) {
            Fail(error);
            return false;
        }
    }
    Fail(EEXIST);
    return false;
}

bool krOutputFile::Commit()
{
    if (m_done)
        return m_committed;
    // An unnamed file is linked in while it is open (a closed one could not be); an error
    // the close reports then takes it away again.
    bool linkedAsTarget = false;
    if (m_fd >= 0 && m_unnamed) {
        Flush();
        if (IsOk() && LinkUnnamed() && m_temp.empty())
            linkedAsTarget = true;
    }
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
        // A file that failed is not left under the target's name, which had none before.
        if (linkedAsTarget)
            ::unlink(m_final.c_str());
        Discard();
        return false;
    }
    if (!m_temp.empty())
        krTempFiles::Unregister(m_temp);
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
        krTempFiles::Unregister(m_temp);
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

namespace {
// Fixed slots, so that the handler reads only memory that is always there.
constexpr int kSlots = 64;
char g_paths[kSlots][PATH_MAX];
std::atomic<int> g_used[kSlots];
std::atomic<int> g_order{0};

void RemoveRegistered(int signal)
{
    // Latest first: the files of a folder before the folder.
    for (int i = kSlots - 1; i >= 0; --i) {
        int latest = -1, at = -1;
        for (int k = 0; k < kSlots; ++k) {
            const int used = g_used[k].load();
            if (used > latest) {
                latest = used;
                at = k;
            }
        }
        if (at < 0 || latest <= 0)
            break;
        if (::unlink(g_paths[at]) != 0)
            ::rmdir(g_paths[at]);
        g_used[at].store(0);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
}  // namespace

namespace krTempFiles {
void Register(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return;
    for (int k = 0; k < kSlots; ++k) {
        if (g_used[k].load() != 0)
            continue;
        std::memcpy(g_paths[k], path.c_str(), path.size() + 1);
        g_used[k].store(++g_order);
        return;
    }
}

void Unregister(const std::string& path)
{
    for (int k = 0; k < kSlots; ++k)
        if (g_used[k].load() != 0 && path == g_paths[k])
            g_used[k].store(0);
}

void RemoveOnSignals()
{
    struct sigaction action {};
    action.sa_handler = RemoveRegistered;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}
}  // namespace krTempFiles

krScratchFolder::krScratchFolder(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(folder.data())) {
        m_path = wxString::FromUTF8(folder);
        krTempFiles::Register(folder);
    }
}

wxString krScratchFolder::File(const wxString& name)
{
    if (m_path.empty())
        return wxString();
    const wxString path = m_path + "/" + name;
    m_files.push_back(path.utf8_string());
    krTempFiles::Register(m_files.back());
    return path;
}

bool krScratchFolder::MakePrivate(const wxString& file)
{
    return ::chmod(file.utf8_string().c_str(), 0600) == 0;
}

krScratchFolder::~krScratchFolder() { Remove(); }

void krScratchFolder::Remove()
{
    for (const std::string& f : m_files) {
        ::unlink(f.c_str());
        krTempFiles::Unregister(f);
    }
    if (!m_path.empty()) {
        const std::string folder = m_path.utf8_string();
        ::rmdir(folder.c_str());
        krTempFiles::Unregister(folder);
    }
    m_files.clear();
    m_path.clear();
}
