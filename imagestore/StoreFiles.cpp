#include "imagestore/StoreFiles.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace storefiles {
namespace {

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFile(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    if (::fsync(fd.get()) != 0)
        return false;
    return fd.Close();
}

} // namespace

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> CreateTempBeside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string name = dir + "." + base + ".XXXXXX";
    const int raw = ::mkstemp(name.data());
    if (raw < 0)
        return std::nullopt;
    Fd fd(raw);
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.get(), mode) != 0 || !fd.Close()) {
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return name;
}

bool CommitTemp(const std::string& temp, const std::string& target) {
    if (SyncFile(temp) && ::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

bool ReplaceWithCopy(const std::string& source, const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        return false; // marked read-only: keep it as it is
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    const std::optional<std::string> temp = CreateTempBeside(target);
    if (!temp)
        return false;
    bool ok = false;
    {
        Fd out(::open(temp->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (out.get() >= 0) {
            std::vector<std::uint8_t> buffer(1 << 20);
            ok = true;
            for (;;) {
                const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    ok = false;
                if (n <= 0)
                    break;
                if (!WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
                    ok = false;
                    break;
                }
            }
            if (ok && ::fsync(out.get()) != 0)
                ok = false;
            if (!out.Close())
                ok = false;
        }
    }
    if (ok && ::rename(temp->c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temp->c_str());
    return false;
}

bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace storefiles
