#pragma once
// Private-profile (.ini) files, read and written the way the workstation's settings files expect:
// CRLF or LF lines, case-insensitive section and key names, first match wins, values trimmed with
// one enclosing pair of quotes removed. Nothing is cached: each call reads or writes the file.
// Writes keep every other line byte for byte and replace the file atomically; writers in any number
// of threads and processes keep each other's keys (an advisory lock on "<file>.lock" beside the file
// is held from the read through the rename). Only regular files are read: a named pipe or a device
// in the file's place reads as a missing file and is never waited on.

#include <cstddef>
#include <string>
#include <string_view>

namespace profile {

// The value of `key` in `section` of `path`, or `defaultValue` when the file, section or key is
// missing or the section name is empty. At most `maxBytes` bytes are returned, cut on a UTF-8
// character boundary.
std::string ReadString(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t maxBytes = 4096);

// Writes `value` under `key` in `section`, creating the file or the section when missing.
// Returns false, leaving the file as it was, when the value holds CR or LF or the write fails.
bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value);

// The length of the longest prefix of `text` of at most `maxBytes` bytes that does not split a
// UTF-8 sequence (bytes that are not valid UTF-8 are cut as plain bytes).
std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes);

} // namespace profile
