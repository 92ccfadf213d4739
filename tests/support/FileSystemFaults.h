#pragma once
// Faults of the file system that a test cannot make with real files: a folder listing that fails part
// way (as a network file system's can), a rename that refuses the no-replace flag and a hard link that
// is refused (as file systems without them do), a flush that fails. The C library's calls are
// interposed in the test program that links FileSystemFaults.cpp; while no fault is set they do what
// the C library does.

#include <cstddef>
#include <string>

namespace testsupport {

struct FileSystemFaults {
    // The listing of this folder (the path as the code opens it) ends after `entriesBeforeError`
    // entries with `listingError`.
    std::string listingFolder;
    std::size_t entriesBeforeError = 0;
    int listingError = 0;
    // A rename with flags fails with this.
    int renameFlagsError = 0;
    // Every hard link fails with this.
    int linkError = 0;
    // A flush of a file whose absolute path holds `flushPathPart` fails with `flushError`.
    std::string flushPathPart;
    int flushError = 0;
};

// Sets the faults for its lifetime.
class ScopedFileSystemFaults {
public:
    explicit ScopedFileSystemFaults(const FileSystemFaults& faults);
    ~ScopedFileSystemFaults();
    ScopedFileSystemFaults(const ScopedFileSystemFaults&) = delete;
    ScopedFileSystemFaults& operator=(const ScopedFileSystemFaults&) = delete;
};

} // namespace testsupport
