#include "platform/fileio/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

constexpr char kTempChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kTempRandomChars = 8;

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes the folder, so that a rename in it reaches the disk; a folder that cannot be flushed does
// not undo the rename.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A hidden name beside the target that does not exist yet.
std::string TempName(const std::string& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    name += '.';
    name += NameOf(target);
    name += '.';
    for (std::size_t i = 0; i < kTempRandomChars; ++i)
        name += kTempChars[random() % (sizeof kTempChars - 1)];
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
    if (m_durable)
        FlushFolder(FolderOf(m_target));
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

std::string_view TemporaryTarget(std::string_view name) {
    constexpr std::size_t kSuffix = 1 + kTempRandomChars; // the dot and the random characters
    if (name.size() < 2 + kSuffix || name.front() != '.' || name[name.size() - kSuffix] != '.')
        return {};
    for (const char c : name.substr(name.size() - kTempRandomChars))
        if (c == '\0' || std::strchr(kTempChars, c) == nullptr)
            return {};
    const std::string_view target = name.substr(1, name.size() - 1 - kSuffix);
    return target == "." || target == ".." ? std::string_view() : target;
}

std::vector<std::string> TemporariesOf(const std::string& target) {
    std::vector<std::string> found;
    const std::string file = FollowLinks(target);
    if (file.empty())
        return found;
    const std::string folder = FolderOf(file);
    const std::string name = NameOf(file);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        if (TemporaryTarget(entry->d_name) == name)
            found.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
    return found;
}

bool PutTemporaryInPlace(const std::string& temporary, const std::string& target) {
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool flushed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed)
        return false;
    // Never over a file that is there: whatever the target holds stays.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        // File systems without the flag (network ones among them) refuse it: a hard link to the
        // target is refused as well when the target exists, and the temporary's name then goes.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return false;
        if (::link(temporary.c_str(), target.c_str()) != 0)
            return false;
        ::unlink(temporary.c_str()); // failing, it is only a second name of the placed file
    }
    FlushFolder(FolderOf(target));
    return true;
}

} // namespace fileio
