// The interposed calls: defined in the test program, they come before the C library's (and the
// sanitizers' wrappers of them), which they reach through the next definition of their name.
#include "tests/support/FileSystemFaults.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// g_lock guards the faults, the tracked listing and its count. g_set is atomic, so each interposed
// call can skip the lock while no fault is set.
std::mutex g_lock;
testsupport::FileSystemFaults g_faults;
std::atomic<bool> g_set{false};
// Only one listing is tracked at a time. A new opendir of the faulty folder replaces it and
// restarts the count.
DIR* g_listing = nullptr; // the open listing of the faulty folder
std::size_t g_listed = 0;

// dlsym with RTLD_NEXT finds the next definition of `name` after this program's own. Each caller
// keeps the result in a function-local static, looked up on its first call.
template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether a read of the listing `dir` fails now; counts the entry otherwise.
bool ListingFails(DIR* dir) {
    if (!g_set)
        return false;
    const std::lock_guard<std::mutex> hold(g_lock);
    if (dir != g_listing)
        return false;
    // With entriesBeforeError at 2, the first two reads count and go through. The third and every
    // later read fail with listingError, and these failing reads do not advance the count.
    if (g_listed >= g_faults.entriesBeforeError) {
        errno = g_faults.listingError;
        return true;
    }
    ++g_listed;
    return false;
}

} // namespace

namespace testsupport {

// Forgets any listing tracked before, then sets g_set last, under the lock.
ScopedFileSystemFaults::ScopedFileSystemFaults(const FileSystemFaults& faults) {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_faults = faults;
    g_listing = nullptr;
    g_set = true;
}

ScopedFileSystemFaults::~ScopedFileSystemFaults() {
    const std::lock_guard<std::mutex> hold(g_lock);
    // g_set is cleared first, so the interposed calls go straight to the C library.
    g_set = false;
    g_faults = {};
    g_listing = nullptr;
}

} // namespace testsupport

extern "C" {

DIR* opendir(const char* name) {
    static const auto next = Next<DIR* (*)(const char*)>("opendir");
    DIR* dir = next(name);
    if (g_set && dir != nullptr) {
        const std::lock_guard<std::mutex> hold(g_lock);
        // A listingError of 0 sets no listing fault. The folder must equal, as a string, the path
        // passed to opendir, so "dir" and "dir/" differ.
        if (g_faults.listingError != 0 && g_faults.listingFolder == name) {
            g_listing = dir;
            g_listed = 0;
        }
    }
    return dir;
}

int closedir(DIR* dir) {
    static const auto next = Next<int (*)(DIR*)>("closedir");
    // The listing is forgotten before the stream is closed, because a later opendir may return the
    // same pointer.
    if (g_set) {
        const std::lock_guard<std::mutex> hold(g_lock);
        if (dir == g_listing)
            g_listing = nullptr;
    }
    return next(dir);
}

struct dirent* readdir(DIR* dir) {
    static const auto next = Next<struct dirent* (*)(DIR*)>("readdir");
    return ListingFails(dir) ? nullptr : next(dir);
}

struct dirent64* readdir64(DIR* dir) {
    static const auto next = Next<struct dirent64* (*)(DIR*)>("readdir64");
    return ListingFails(dir) ? nullptr : next(dir);
}

int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
              unsigned int flags) noexcept {
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    // Only renames that pass flags fail. A plain rename goes through.
    if (g_set && flags != 0 && g_faults.renameFlagsError != 0) {
        errno = g_faults.renameFlagsError;
        return -1;
    }
    return next(oldFolder, oldPath, newFolder, newPath, flags);
}

int link(const char* oldPath, const char* newPath) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    // link and linkat both fail, whichever of the two the code calls.
    if (g_set && g_faults.linkError != 0) {
        errno = g_faults.linkError;
        return -1;
    }
    return next(oldPath, newPath);
}

int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath, int flags) noexcept {
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (g_set && g_faults.linkError != 0) {
        errno = g_faults.linkError;
        return -1;
    }
    return next(oldFolder, oldPath, newFolder, newPath, flags);
}

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    if (g_set && g_faults.flushError != 0) {
        // The descriptor's path comes from /proc/self/fd. readlink writes no terminator, so its
        // count sets the length, and if the call fails the path is empty and matches nothing. An
        // empty flushPathPart fails no flush.
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
        const std::string file(path, n > 0 ? static_cast<std::size_t>(n) : 0);
        const std::lock_guard<std::mutex> hold(g_lock);
        if (!g_faults.flushPathPart.empty() && file.find(g_faults.flushPathPart) != std::string::npos) {
            errno = g_faults.flushError;
            return -1;
        }
    }
    return next(fd);
}

} // extern "C"
