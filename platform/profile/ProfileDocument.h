#pragma once
// The bytes of one .ini file with an index of its lines, sections and keys, so that a look-up does
// not scan the file and a write changes only the line it writes. The rules are those of
// PrivateProfile.h: CRLF or LF lines, a header is any line whose first non-blank character is '[',
// section and key names compare without case, the first section of a name and its first key of a name
// win, a leading byte-order mark is skipped. Untouched lines keep their bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace profile {

class ProfileDocument {
public:
    ProfileDocument() = default;
    explicit ProfileDocument(std::string bytes);

    // The whole file as it reads now (byte-order mark and line endings included).
    const std::string& Bytes() const { return m_bytes; }

    // The value of `key` in the first section called `section` (both already trimmed), with the
    // blanks around it and one enclosing pair of quotes removed; nothing when there is none.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    // The bytes a Set changed: `removed` bytes at `at` in the old file became `added` bytes there.
    struct Change {
        std::size_t at = 0;
        std::size_t removed = 0;
        std::size_t added = 0;
    };

    // Puts "key=value" (the value already in its written form) into the first section called
    // `section`: in place of the key's first line, else after the section's last key line, else as a
    // new section at the end. New lines take the file's first line ending, CRLF in a file without one.
    Change Set(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line {
        std::size_t begin = 0;         // offset of the text in m_bytes
        std::uint32_t length = 0;      // of the text, without the ending
        std::uint8_t endingLength = 0; // 2 for CRLF, 1 for LF, 0 for a last line without one
    };
    // The first section of a name: its header line, the lines up to the next header, and its keys as
    // offsets from `begin`, so that lines put into an earlier section move only `header` and `begin`.
    struct Section {
        std::size_t header = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
        std::optional<std::size_t> lastKey;                // offset of the last key line
        std::unordered_map<std::string, std::size_t> keys; // lower-case name to offset, first wins
    };

    std::string_view Text(std::size_t line) const;
    std::string_view Eol() const;
    // Replaces `length` bytes at `at` by `text` and moves the lines from `firstMoved` on.
    void Splice(std::size_t at, std::size_t length, std::string_view text, std::size_t firstMoved);

    std::string m_bytes;
    std::vector<Line> m_lines;
    std::vector<Section> m_sections;                             // in file order
    std::unordered_map<std::string, std::size_t> m_sectionIndex; // lower-case name to m_sections index
};

// The helpers the document's rules rest on, shared with the writer's checks.
std::string_view TrimProfileText(std::string_view s);

} // namespace profile
