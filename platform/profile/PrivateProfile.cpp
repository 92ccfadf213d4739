#include "platform/profile/PrivateProfile.h"

#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/FileStamp.h"
#include "platform/fileio/InputFile.h"
#include "platform/profile/ProfileDocument.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace profile {
namespace {

// Joins pieces into one string (in place of operator+ chains, which g++ 12 warns about wrongly).
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::size_t n = 0;
    for (std::string_view p : parts)
        n += p.size();
    std::string out;
    out.reserve(n);
    for (std::string_view p : parts)
        out.append(p);
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A settings file larger than this is not a settings file: it is read as missing values, and
// not written.
constexpr std::size_t kMaxProfileBytes = 16u << 20;

// The cache and the writers within the process: one thread at a time looks at or writes a file.
std::mutex g_mutex;

// Readers and writers across processes: an advisory lock on the file "<path>.lock" beside the
// settings file. A writer holds it exclusively from its read through its rename, so that another
// program's write cannot slip between the two and be lost; a reader holds it shared while it checks
// its cached copy against the file. The lock file stays; removing it would let two writers lock two
// files. A reader does not create it: without it no writer of ours has written, and every write is a
// rename, so the file a reader opens is always whole.
class CrossProcessLock {
public:
    // kExclusiveIfFree takes the exclusive lock only when no one holds the lock, without waiting.
    enum Mode { kShared, kExclusive, kExclusiveIfFree };
    CrossProcessLock(const std::string& path, Mode mode)
        : m_fd(::open(Concat({path, ".lock"}).c_str(),
                      mode != kShared ? (O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY)
                                      : (O_RDONLY | O_CLOEXEC | O_NOCTTY),
                      0666)) {
        if (m_fd < 0)
            return;
        const int operation = mode == kShared ? LOCK_SH : mode == kExclusive ? LOCK_EX : LOCK_EX | LOCK_NB;
        int locked = -1;
        while ((locked = ::flock(m_fd, operation)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CrossProcessLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    CrossProcessLock(const CrossProcessLock&) = delete;
    CrossProcessLock& operator=(const CrossProcessLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

std::int64_t (*g_clock)() = nullptr;

std::int64_t RealNowNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

std::int64_t NowNs() {
    return g_clock != nullptr ? g_clock() : RealNowNs();
}

// The parsed copy of a file, and the stamp of the file it was read from. A settled copy is taken as
// the file's contents as long as the file's stamp stays the same; an unsettled one (the file had
// changed just before it was read, so a change in the same clock tick might not show in the stamp) is
// compared with the file's bytes before it is used.
struct CachedFile {
    std::string path;
    fileio::FileStamp stamp;
    bool settled = false;
    ProfileDocument document;
    std::uint64_t lastUse = 0;
};

constexpr std::size_t kCachedFiles = 8;
std::vector<std::unique_ptr<CachedFile>> g_cache;
std::uint64_t g_uses = 0;

CachedFile* Cached(const std::string& path) {
    for (const auto& file : g_cache)
        if (file->path == path) {
            file->lastUse = ++g_uses;
            return file.get();
        }
    return nullptr;
}

void Forget(const std::string& path) {
    std::erase_if(g_cache, [&](const auto& file) { return file->path == path; });
}

CachedFile& Remember(const std::string& path) {
    if (CachedFile* file = Cached(path))
        return *file;
    if (g_cache.size() >= kCachedFiles)
        g_cache.erase(std::min_element(g_cache.begin(), g_cache.end(),
                                       [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; }));
    g_cache.push_back(std::make_unique<CachedFile>());
    g_cache.back()->path = path;
    g_cache.back()->lastUse = ++g_uses;
    return *g_cache.back();
}

enum class LoadResult { Ok, Missing, Failed };

// The contents of `path` as the file holds them now, parsed once per change of the file. Runs under
// g_mutex and the file's cross-process lock.
LoadResult Load(const std::string& path, CachedFile*& out) {
    out = nullptr;
    const std::int64_t now = NowNs(); // before the file is looked at
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const bool missing = errno == ENOENT;
        Forget(path);
        return missing ? LoadResult::Missing : LoadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        Forget(path);
        return LoadResult::Failed;
    }
    CachedFile* cached = Cached(path);
    if (cached != nullptr && cached->settled && cached->stamp == fileio::StampOf(st)) {
        out = cached;
        return LoadResult::Ok;
    }
    fileio::InputFile input(path);
    if (input.Missing()) {
        Forget(path);
        return LoadResult::Missing;
    }
    const auto bytes = input.ReadAll(kMaxProfileBytes);
    if (!bytes) {
        Forget(path);
        return LoadResult::Failed;
    }
    const std::string_view read(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    CachedFile& file = cached != nullptr ? *cached : Remember(path);
    if (cached == nullptr || file.document.Bytes() != read)
        file.document = ProfileDocument(std::string(read));
    // A file that changed while it was read is compared again at the next look.
    const std::optional<fileio::FileStamp> after = input.CurrentStamp();
    file.stamp = input.Stamp();
    file.settled = after && *after == file.stamp && fileio::IsSettled(file.stamp, now);
    out = &file;
    return LoadResult::Ok;
}

// A file this process writes is given a modification time this far before the write: the kernel
// stamps every later change of its contents with the time of that change, which always comes later,
// so the copy of a file found with exactly the time given is the file's contents, with no comparison,
// from the moment it is written.
constexpr std::int64_t kOwnWriteLead = 100'000'000;

// Gives the open file the modification time kOwnWriteLead before now; returns that time, or -1 when the
// file keeps the time of its writing (its copy is then compared until settled).
std::int64_t StampOwnWrite(int fd) {
    std::int64_t stampedNs = RealNowNs() - kOwnWriteLead;
    if (stampedNs % 1000000000 == 0)
        --stampedNs; // a file system that keeps whole seconds can never keep this time
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(stampedNs / 1000000000), stampedNs % 1000000000}};
    return ::futimens(fd, times) == 0 ? stampedNs : -1;
}

// Replaces the file by `bytes` (see kOwnWriteLead); `stampedNs` is the modification time given.
bool Replace(const std::string& path, std::string_view bytes, Durability durability,
             std::int64_t& stampedNs) {
    fileio::WritePolicy policy;
    policy.durable = durability == Durability::kFlushed;
    // A settings file made read-only is kept as it is, as the system's own profile writer would;
    // the rename beside it would otherwise replace it.
    policy.refuseReadOnly = true;
    fileio::AtomicFile out(path, policy);
    if (!out.Write(bytes.data(), bytes.size()))
        return false;
    stampedNs = StampOwnWrite(out.Descriptor());
    return out.Commit();
}

enum class InPlace { kWritten, kNotPossible, kFailed };

// Writes `bytes` over the file's own bytes at `at`, for a change that keeps the file's size. Only for
// writes whose loss in a power cut is harmless: the file is not replaced whole, but as no other byte
// changes, a torn write can only garble the bytes written. Done only where replacing the file would
// give the same result: `path` itself a regular file with one link, writable by its owner, still the
// file of `loaded` (the stamp its copy was read with); otherwise kNotPossible, and the caller replaces
// the file. `stamp` becomes the file's stamp after the write.
InPlace OverwriteInPlace(const std::string& path, const fileio::FileStamp& loaded, std::size_t at,
                         std::string_view bytes, std::int64_t& stampedNs, fileio::FileStamp& stamp) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return InPlace::kNotPossible;
    struct stat st {};
    InPlace result = InPlace::kNotPossible;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_mode & S_IWUSR) != 0 &&
        fileio::StampOf(st) == loaded) {
        result = InPlace::kFailed;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (done == bytes.size()) {
            stampedNs = StampOwnWrite(fd);
            if (::fstat(fd, &st) == 0) {
                stamp = fileio::StampOf(st);
                result = InPlace::kWritten;
            }
        }
    }
    ::close(fd);
    return result;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The text after '=' that reads back as exactly `value`: quoted when trimming or quote removal
// would otherwise change it.
std::string EncodeValue(std::string_view value) {
    bool quote = false;
    if (!value.empty()) {
        quote = IsBlank(value.front()) || IsBlank(value.back());
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            quote = true;
    }
    if (!quote)
        return std::string(value);
    return Concat({"\"", value, "\""});
}

} // namespace

std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text.size();
    auto isCont = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    if (!isCont(maxBytes))
        return maxBytes;
    // Walk back to the lead byte of the character that the cut would split.
    std::size_t p = maxBytes;
    while (p > 0 && isCont(p) && maxBytes - p < 3)
        --p;
    const unsigned char lead = static_cast<unsigned char>(text[p]);
    std::size_t len = 0;
    if ((lead & 0xE0) == 0xC0)
        len = 2;
    else if ((lead & 0xF0) == 0xE0)
        len = 3;
    else if ((lead & 0xF8) == 0xF0)
        len = 4;
    if (len != 0 && p + len > maxBytes)
        return p;
    return maxBytes; // not valid UTF-8 here: a plain byte cut
}

std::string ReadString(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t maxBytes) {
    auto bounded = [maxBytes](std::string_view v) {
        return std::string(v.substr(0, Utf8CutLength(v, maxBytes)));
    };
    section = TrimProfileText(section);
    key = TrimProfileText(key);
    if (section.empty() || key.empty())
        return bounded(defaultValue);
    const std::lock_guard<std::mutex> lock(g_mutex);
    const CrossProcessLock fileLock(path, CrossProcessLock::kShared);
    CachedFile* file = nullptr;
    if (Load(path, file) != LoadResult::Ok)
        return bounded(defaultValue);
    const std::optional<std::string_view> value = file->document.Find(section, key);
    return bounded(value ? *value : defaultValue);
}

bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value, Durability durability) {
    section = TrimProfileText(section);
    key = TrimProfileText(key);
    if (HasLineBreak(value) || HasLineBreak(section) || HasLineBreak(key))
        return false;
    if (section.empty() || key.empty() || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
        key.front() == '#')
        return false;

    const std::lock_guard<std::mutex> lock(g_mutex);
    const CrossProcessLock fileLock(path, CrossProcessLock::kExclusive);
    if (!fileLock.Held())
        return false;
    CachedFile* file = nullptr;
    const LoadResult loaded = Load(path, file);
    if (loaded == LoadResult::Failed)
        return false;
    if (loaded == LoadResult::Missing) {
        file = &Remember(path);
        file->document = ProfileDocument();
    }
    const ProfileDocument::Change change = file->document.Set(section, key, EncodeValue(value));

    std::int64_t stampedNs = -1;
    // A value that keeps its length, like a recorded access time, need not rewrite a large file.
    if (durability == Durability::kNotFlushed && loaded == LoadResult::Ok && change.removed == change.added) {
        fileio::FileStamp stamp;
        const InPlace done = OverwriteInPlace(
            path, file->stamp, change.at,
            std::string_view(file->document.Bytes()).substr(change.at, change.added), stampedNs, stamp);
        if (done == InPlace::kWritten) {
            file->stamp = stamp;
            file->settled = stampedNs >= 0 && stamp.modifiedNs == stampedNs;
            return true;
        }
        if (done == InPlace::kFailed) {
            Forget(path);
            return false;
        }
    }
    const bool written = Replace(path, file->document.Bytes(), durability, stampedNs);
    // The copy now holds what was written. The file the rename put there is it as long as it keeps
    // the time it was given; a file found otherwise (changed or replaced since) is compared next time.
    struct stat st {};
    if (!written || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Forget(path);
        return written;
    }
    file->stamp = fileio::StampOf(st);
    file->settled = stampedNs >= 0 && file->stamp.modifiedNs == stampedNs;
    return true;
}

void SetClockForTesting(std::int64_t (*nowNs)()) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_clock = nowNs;
}

std::size_t RemoveLeftoverTemporaries(const std::string& path) {
    // Most starts find none, and then no lock file is made for them.
    if (fileio::TemporariesOf(path).empty())
        return 0;
    const std::lock_guard<std::mutex> lock(g_mutex);
    // A writer holds the lock from before it makes its temporary until that is renamed or removed, so
    // every temporary found while the lock is ours is a dead writer's.
    const CrossProcessLock fileLock(path, CrossProcessLock::kExclusiveIfFree);
    if (!fileLock.Held())
        return 0;
    std::size_t removed = 0;
    for (const std::string& temporary : fileio::TemporariesOf(path))
        if (::unlink(temporary.c_str()) == 0)
            ++removed;
    return removed;
}

} // namespace profile
