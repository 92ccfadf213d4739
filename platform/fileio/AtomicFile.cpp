#include "platform/fileio/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {
namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names, symbolic links followed (also a link to a file not made yet).
// Empty, with errno set, for a loop of links.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return path;
        link.resize(static_cast<std::size_t>(n));
        if (!link.empty() && link.front() != '/') {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                link = path.substr(0, slash + 1) + link;
        }
        path = link;
    }
    errno = ELOOP;
    return {};
}

// A hidden name beside the target that does not exist yet.
std::string TempName(const std::string& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    name += '.';
    name += slash == std::string::npos ? target : target.substr(slash + 1);
    name += '.';
    for (int i = 0; i < 8; ++i)
        name += kChars[random() % (sizeof kChars - 1)];
    return name;
}

} // namespace

AtomicFile::AtomicFile(const std::string& target, WritePolicy policy) : m_durable(policy.durable) {
    if (target.empty()) {
        Fail("no file name", ENOENT);
        return;
    }
    m_target = FollowLinks(target);
    if (m_target.empty()) {
        Fail("cannot follow the link", errno);
        return;
    }
    struct stat st {};
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        Fail("cannot look at the file", errno);
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        Fail("not a regular file", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return;
    }
    if (exists && policy.refuseReadOnly && (st.st_mode & S_IWUSR) == 0) {
        Fail("the file is read-only", EACCES);
        return;
    }
    // A new file is created with 0666 so that the umask applies as for any new file; a replaced
    // file's permissions are copied onto the temporary one.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_tempPath = TempName(m_target);
        m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (m_fd < 0 && errno != EEXIST) {
            const int error = errno;
            m_tempPath.clear();
            Fail("cannot create a file beside it", error);
            return;
        }
    }
    if (m_fd < 0) {
        m_tempPath.clear();
        Fail("cannot create a file beside it", EEXIST);
        return;
    }
    if (exists && ::fchmod(m_fd, st.st_mode & 07777) != 0)
        Fail("cannot set the permissions", errno);
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

bool AtomicFile::Fail(std::string_view step, int error) {
    if (m_error.empty()) {
        m_error = step;
        m_error += ": ";
        m_error += std::strerror(error);
    }
    return false;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (!Ok())
        return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail("cannot write", n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::Commit() {
    if (m_committed)
        return Fail("already written", EINVAL);
    if (!Ok())
        return false;
    if (m_durable && ::fsync(m_fd) != 0)
        return Fail("cannot flush", errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail("cannot close", errno);
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return Fail("cannot put the file in place", errno);
    m_committed = true;
    if (!m_durable)
        return true;
    // The rename itself reaches the disk with the folder; a folder that cannot be flushed does not
    // undo a write that has taken place.
    const int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool WriteFileAtomically(const std::string& target, std::initializer_list<Piece> pieces, WritePolicy policy,
                         std::string* error) {
    AtomicFile file(target, policy);
    for (const Piece& piece : pieces)
        if (!file.Write(piece.data(), piece.size()))
            break;
    const bool ok = file.Commit();
    if (!ok && error != nullptr)
        *error = file.Error();
    return ok;
}

bool WriteFileAtomically(const std::string& target, std::string_view bytes, WritePolicy policy,
                         std::string* error) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return WriteFileAtomically(target, {Piece(data, bytes.size())}, policy, error);
}

} // namespace fileio
