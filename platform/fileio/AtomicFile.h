#pragma once
// Writing a file so that its old contents survive every failure: the bytes go to a new temporary
// file beside the target, are flushed to disk, and the temporary is renamed over the target. A full
// disk, a killed process or a failed step leaves the old file whole and no temporary behind.
//
// The replaced file keeps its permissions; a new file gets 0666 less the umask. A symbolic link is
// followed: the file it names is replaced and the link stays. A target that exists but is not a
// regular file (a folder, a named pipe, a device) is refused, and with `refuseReadOnly` so is one
// whose owner may not write it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fileio {

struct WritePolicy {
    bool refuseReadOnly = false;
    // False for a scratch file that is read back at once and holds no data of its own (a picture
    // rendered for loading): it is still written whole and renamed into place, but not flushed to
    // the disk, so reading many pictures does not wait for the disk.
    bool durable = true;
};

class AtomicFile {
public:
    // Creates the temporary file; Ok() tells whether that worked, Error() why not.
    explicit AtomicFile(const std::string& target, WritePolicy policy = {});
    ~AtomicFile(); // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Ok() const { return m_fd >= 0 && m_error.empty(); }
    // Why the write failed, for a diagnostic line; empty while all is well.
    const std::string& Error() const { return m_error; }

    // The temporary file, for writers that take a descriptor or a path (the file stays open here).
    int Descriptor() const { return m_fd; }
    const std::string& TempPath() const { return m_tempPath; }

    // Appends bytes; false (and the write failed for good) on any error.
    bool Write(const void* data, std::size_t size);
    // Flushes the temporary file and renames it over the target; false when anything failed before
    // or now. Afterwards nothing more can be written.
    bool Commit();

private:
    bool Fail(std::string_view step, int error);

    std::string m_target; // the file that is replaced, links followed
    std::string m_tempPath;
    int m_fd = -1;
    bool m_committed = false;
    bool m_durable = true;
    std::string m_error;
};

using Piece = std::span<const std::uint8_t>;

// Writes the pieces one after the other as the new contents of `target`. On failure `error` (when
// given) says why and the old file is unchanged.
bool WriteFileAtomically(const std::string& target, std::initializer_list<Piece> pieces,
                         WritePolicy policy = {}, std::string* error = nullptr);
bool WriteFileAtomically(const std::string& target, std::string_view bytes, WritePolicy policy = {},
                         std::string* error = nullptr);

// What a write leaves when its process dies before the rename: the temporary file, named "." + the
// target's name + "." + eight letters or digits, in the target's folder ("7.dcm" leaves ".7.dcm.x2Qa9ZkT").

// The name of the file the temporary `name` (a name within a folder) was written for; empty when `name`
// is not one.
std::string_view TemporaryTarget(std::string_view name);

// The paths of the temporaries that writes of `target` left (links followed as a write follows them).
std::vector<std::string> TemporariesOf(const std::string& target);

// Gives `target`, which must not exist, the contents of the whole temporary file `temporary`: flushed,
// renamed and the folder flushed, as a write's own commit does; where the file system cannot rename
// without replacing, linked to `target` and unlinked. False, changing nothing, when `target` exists or
// a step fails.
bool PutTemporaryInPlace(const std::string& temporary, const std::string& target);

} // namespace fileio
