#pragma once
// Private-profile (.ini) files, read and written the way the workstation's settings files expect:
// CRLF or LF lines, case-insensitive section and key names, first match wins, values trimmed with
// one enclosing pair of quotes removed. Each call sees the file as it is at that moment: a parsed
// copy of each file is kept, but only while the file's identity, size and modification and change
// times to the nanosecond stay as they were when it was read (checked under the lock below; a copy of
// a file that had changed within a clock tick of its reading is compared byte for byte instead), so an
// edit by another program or a write by another process is always seen.
// Writes keep every other line byte for byte and replace the file atomically (but see Durability); writers in
// any number of threads and processes keep each other's keys (an advisory lock on "<file>.lock" beside the
// file is held from the read through the rename). Only regular files are read: a named pipe or a device in
// the file's place reads as a missing file and is never waited on. A file written here is given a
// modification time 0.1 s before its writing, so that any later change of it shows in its time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace profile {

// The value of `key` in `section` of `path`, or `defaultValue` when the file, section or key is
// missing or the section name is empty. At most `maxBytes` bytes are returned, cut on a UTF-8
// character boundary.
std::string ReadString(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t maxBytes = 4096);

// Whether a write waits until the file is on the disk. kNotFlushed is for values whose loss in a
// power cut is harmless (a recorded access time): a value that keeps its length is written over the
// old one in the file itself, with no other byte touched, so a large file is not rewritten for it;
// any other change still replaces the file whole.
enum class Durability { kFlushed, kNotFlushed };

// Writes `value` under `key` in `section`, creating the file or the section when missing.
// Returns false, leaving the file as it was, when the value holds CR or LF, the file is read-only
// (its owner may not write it) or the write fails.
bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value, Durability durability = Durability::kFlushed);

// Removes the temporary files that writes of `path` left behind when their process died before the
// rename. Only while no writer holds the file's lock: the temporary of a write under way in another
// process stays (and, if that process dies, goes at a later call). Returns how many were removed.
std::size_t RemoveLeftoverTemporaries(const std::string& path);

// The length of the longest prefix of `text` of at most `maxBytes` bytes that does not split a
// UTF-8 sequence (bytes that are not valid UTF-8 are cut as plain bytes).
std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes);

// The real-time clock (nanoseconds since 1970) that file times are judged against; null restores
// the system's. Tests move it to see both the compared and the trusted copies at work.
void SetClockForTesting(std::int64_t (*nowNs)());

} // namespace profile
