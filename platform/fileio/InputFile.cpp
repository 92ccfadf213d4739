/*
 * Opens a path for reading only when it names a regular file, checking both the path and the
 * opened descriptor, and records the size and stamp the descriptor had when opened. Bytes then
 * come from Read or ReadAll, or the descriptor is handed over by Release or as a stdio stream by
 * ReleaseAsStream, after which this object no longer closes it. Failures are kept as text in
 * m_error, and m_missing is set when the stat or open failed with ENOENT.
 */
#include "platform/fileio/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {
namespace {

std::string Reason(std::string_view what, int error) {
    std::string text(what);
    text += ": ";
    text += std::strerror(error);
    return text;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder, not a file";
    if (S_ISFIFO(mode))
        return "a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a file";
    if (S_ISSOCK(mode))
        return "a socket, not a file";
    return "not a regular file";
}

} // namespace

InputFile::InputFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        m_missing = errno == ENOENT;
        m_error = Reason("cannot open", errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = KindOf(st.st_mode);
        return;
    }
    // The path may have been replaced between the two looks: the descriptor itself decides.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_missing = errno == ENOENT;
        m_error = Reason("cannot open", errno);
        return;
    }
    if (::fstat(fd, &st) != 0) {
        m_error = Reason("cannot look at the file", errno);
        ::close(fd);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = KindOf(st.st_mode);
        ::close(fd);
        return;
    }
    // The open used O_NONBLOCK so that a named pipe swapped in after the stat cannot block it;
    // once the descriptor is known to be a regular file, the flag is cleared.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    // A negative reported size is taken as 0.
    m_size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    m_stamp = StampOf(st);
    // The /proc/self/fd entry names the open file itself, so a later open of m_openedPath reaches
    // this file even if the path is replaced; it is used only when stat through it gives the same
    // device and inode.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    struct stat same {};
    m_openedPath = ::stat(self.c_str(), &same) == 0 && same.st_ino == st.st_ino && same.st_dev == st.st_dev
                       ? self
                       : path;
}

InputFile::~InputFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<FileStamp> InputFile::CurrentStamp() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return StampOf(st);
}

long long InputFile::Read(void* buffer, std::size_t size) {
    if (m_fd < 0)
        return -1;
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    // Returns fewer than size bytes only at end of file; EINTR is retried, and any other error
    // returns -1 even after some bytes were read.
    while (done < size) {
        const ssize_t n = ::read(m_fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

int InputFile::Release() {
    const int fd = m_fd;
    m_fd = -1;
    // Afterwards Read returns -1 and the destructor leaves the descriptor alone.
    m_openedPath.clear();
    return fd;
}

std::FILE* InputFile::ReleaseAsStream() {
    if (m_fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(m_fd, "rb");
    // On failure the descriptor stays owned here and the destructor still closes it.
    if (stream == nullptr) {
        m_error = Reason("cannot read", errno);
        return nullptr;
    }
    m_fd = -1;
    m_openedPath.clear();
    return stream;
}

std::optional<std::vector<std::uint8_t>> InputFile::ReadAll(std::size_t maxBytes) {
    if (m_fd < 0)
        return std::nullopt;
    // m_size is the size at opening: with maxBytes 1000, a 1001-byte file is refused before any
    // buffer is allocated.
    if (m_size > maxBytes) {
        m_error = "the file is too large";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m_size));
    const long long got = Read(bytes.data(), bytes.size());
    if (got < 0) {
        m_error = Reason("cannot read", errno);
        return std::nullopt;
    }
    // Fewer bytes than the size at opening means the file shrank after it was opened.
    if (static_cast<std::size_t>(got) != bytes.size()) {
        m_error = "the file changed while it was read";
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                                         std::string* error) {
    InputFile file(path);
    std::optional<std::vector<std::uint8_t>> bytes = file.ReadAll(maxBytes);
    if (!bytes && error != nullptr)
        *error = file.Error();
    return bytes;
}

} // namespace fileio
