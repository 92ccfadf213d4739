#pragma once
// Reading files that come from outside (pictures, DICOM files, settings, calibration and sensor
// files): only a regular file is read. The file is opened without waiting (O_NONBLOCK), so a named
// pipe or a device named in its place never holds the caller, and refused unless fstat shows a
// regular file; a path that stat already shows as something else is not opened at all.

#include "platform/fileio/FileStamp.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace fileio {

class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Ok() const { return m_fd >= 0; }
    // Why the file cannot be read, for a diagnostic line; empty when it is open.
    const std::string& Error() const { return m_error; }
    // True when the file was simply not there.
    bool Missing() const { return m_missing; }

    int Descriptor() const { return m_fd; }
    std::uint64_t Size() const { return m_size; }
    // The open file's stamp when it was opened, and as it is now (nothing when it cannot be looked at).
    const FileStamp& Stamp() const { return m_stamp; }
    std::optional<FileStamp> CurrentStamp() const;
    // A name of this very file for libraries that open by name (its descriptor's entry under
    // /proc/self/fd), so what they read is the file checked here; the path given when there is none.
    const std::string& OpenedPath() const { return m_openedPath; }

    // Reads up to `size` bytes at the current offset; the count read, or -1 on an error.
    long long Read(void* buffer, std::size_t size);
    // The whole file when it holds at most `maxBytes`; nothing, with Error() saying why, otherwise.
    std::optional<std::vector<std::uint8_t>> ReadAll(std::size_t maxBytes);
    // Hands the descriptor to the caller, who closes it; this object is closed afterwards.
    int Release();
    // The descriptor as a stdio stream that the caller closes; this object is closed afterwards.
    std::FILE* ReleaseAsStream();

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    FileStamp m_stamp;
    bool m_missing = false;
    std::string m_error;
    std::string m_openedPath;
};

// The bytes of a regular file of at most `maxBytes`; nothing, with `error` (when given) saying
// why, when it cannot be read whole.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                                         std::string* error = nullptr);

} // namespace fileio
