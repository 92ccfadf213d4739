#pragma once
// What a file's status says of its identity and of its last change: the file system and inode, the
// size, and the modification and status-change times to the nanosecond. Two equal stamps of one path
// mean the same file unchanged, unless it was changed within the file system's timestamp granularity
// of the time the first stamp was taken (see IsSettled).

#include <sys/stat.h>

#include <cstdint>

namespace fileio {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

inline FileStamp StampOf(const struct stat& st) {
    auto ns = [](const struct timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

// True when any later change of the file must give it a different stamp: both of its times lie far
// enough before `nowNs` (the real-time clock, read before the file was looked at) that the coarse
// clock the kernel stamps files with, cut to the file system's granularity, has moved past them.
// Files whose times carry no fraction of a second are taken to have a granularity of up to 2 s.
inline bool IsSettled(const FileStamp& stamp, std::int64_t nowNs) {
    constexpr std::int64_t kFineMargin = 50'000'000;      // clock ticks, 10 ms file systems
    constexpr std::int64_t kCoarseMargin = 3'000'000'000; // whole-second and 2-second file systems
    const bool fine = stamp.modifiedNs % 1000000000 != 0 || stamp.changedNs % 1000000000 != 0;
    const std::int64_t margin = fine ? kFineMargin : kCoarseMargin;
    return stamp.modifiedNs < nowNs - margin && stamp.changedNs < nowNs - margin;
}

} // namespace fileio
