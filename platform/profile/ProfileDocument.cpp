/*
 * Keeps an .ini file as one byte string plus indexes built once by the constructor: the span of
 * each line in the bytes, the sections in file order, and a lower-case name map to each first
 * section and its first keys. Find reads through these indexes without scanning the text. Set
 * edits the bytes through Splice, then shifts the stored line offsets and later sections so that
 * every index still points at the same text. Key positions are offsets from a section's first body
 * line, so an insert only has to move the sections after it.
 */
#include "platform/profile/ProfileDocument.h"

namespace profile {
namespace {

// A byte-order mark that an editor put before the first line; kept on writes, skipped on reads.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";

// Only space and tab count as blanks here; CR and LF are handled by TrimProfileText.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Folds ASCII letters only, so all other bytes compare exactly as written.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = Lower(c);
    return out;
}

// The section name of a header line, or nothing when the line is not a header.
std::optional<std::string_view> HeaderName(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (i >= line.size() || line[i] != '[')
        return std::nullopt;
    std::string_view rest = line.substr(i + 1);
    const std::size_t close = rest.find(']');
    if (close != std::string_view::npos)
        rest = rest.substr(0, close);
    return TrimProfileText(rest);
}

bool IsComment(std::string_view line) {
    const std::string_view t = TrimProfileText(line);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

// The trimmed key of a key line, or nothing for a line that holds no key.
std::optional<std::string_view> KeyName(std::string_view line) {
    if (IsComment(line))
        return std::nullopt;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return TrimProfileText(line.substr(0, eq));
}

// Takes everything after the first '=', trims it and removes one pair of matching quotes, so a
// value written as "a b" in double quotes gives a b, while a lone quote or mismatched quotes stay
// as written.
std::string_view ValueOf(std::string_view line) {
    std::string_view v = TrimProfileText(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::string Concat(std::string_view a, std::string_view b, std::string_view c, std::string_view d = {}) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size() + d.size());
    out.append(a).append(b).append(c).append(d);
    return out;
}

} // namespace

// Also strips CR and LF, so a CR left in the text of a last line that has no LF does not reach
// names or values.
std::string_view TrimProfileText(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

ProfileDocument::ProfileDocument(std::string bytes) : m_bytes(std::move(bytes)) {
    // Line offsets start past a leading byte-order mark, so the first line's text never contains
    // it.
    std::size_t pos = std::string_view(m_bytes).substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    while (pos < m_bytes.size()) {
        // Splits at each LF; "a\r\nb" gives the spans {0,1,2} and {3,1,0}, and a file ending in a
        // newline gets no empty last line because the loop stops once pos reaches the size.
        const std::size_t nl = m_bytes.find('\n', pos);
        if (nl == std::string::npos) {
            m_lines.push_back({pos, static_cast<std::uint32_t>(m_bytes.size() - pos), 0});
            break;
        }
        std::size_t end = nl;
        std::uint8_t ending = 1;
        // A CR just before the LF belongs to the ending, not to the text.
        if (end > pos && m_bytes[end - 1] == '\r') {
            --end;
            ending = 2;
        }
        m_lines.push_back({pos, static_cast<std::uint32_t>(end - pos), ending});
        pos = nl + 1;
    }

    // Lines before the first header belong to no section; a header whose name was seen before opens
    // a section that nothing reads, but still ends the one before it.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // current indexes m_sections for the section being filled, and is kNone while lines belong to
    // no indexed section.
    std::size_t current = kNone;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const std::string_view text = Text(i);
        if (const auto name = HeaderName(text)) {
            if (current != kNone)
                m_sections[current].end = i;
            current = kNone;
            // emplace fails for a name already seen, which leaves current at kNone so the
            // duplicate's keys are never indexed.
            if (m_sectionIndex.emplace(LowerCase(*name), m_sections.size()).second) {
                current = m_sections.size();
                Section section;
                section.header = i;
                section.begin = i + 1;
                m_sections.push_back(std::move(section));
            }
            continue;
        }
        if (current == kNone)
            continue;
        if (const auto key = KeyName(text)) {
            Section& section = m_sections[current];
            // lastKey follows every key line, duplicates included, while keys keeps only the first
            // offset of each name.
            section.lastKey = i - section.begin;
            section.keys.emplace(LowerCase(*key), i - section.begin);
        }
    }
    if (current != kNone)
        m_sections[current].end = m_lines.size();
}

std::string_view ProfileDocument::Text(std::size_t line) const {
    return std::string_view(m_bytes).substr(m_lines[line].begin, m_lines[line].length);
}

// The first line that has an ending decides for the whole file; a file with no ending at all gets
// CRLF.
std::string_view ProfileDocument::Eol() const {
    for (const Line& l : m_lines)
        if (l.endingLength != 0)
            return l.endingLength == 2 ? kCrLf : kLf;
    return kCrLf;
}

std::optional<std::string_view> ProfileDocument::Find(std::string_view section, std::string_view key) const {
    const auto s = m_sectionIndex.find(LowerCase(section));
    if (s == m_sectionIndex.end())
        return std::nullopt;
    const Section& found = m_sections[s->second];
    const auto k = found.keys.find(LowerCase(key));
    if (k == found.keys.end())
        return std::nullopt;
    // The stored offset is relative to the section's begin, which the inserts keep up to date.
    return ValueOf(Text(found.begin + k->second));
}

void ProfileDocument::Splice(std::size_t at, std::size_t length, std::string_view text,
                             std::size_t firstMoved) {
    m_bytes.replace(at, length, text);
    // Example: replacing 5 bytes by 3 makes grown the largest size_t minus one, so each later
    // begin drops by 2.
    const std::size_t grown = text.size() - length; // wraps for a shrink; the sums below wrap back
    if (grown != 0)
        for (std::size_t i = firstMoved; i < m_lines.size(); ++i)
            m_lines[i].begin += grown;
}

ProfileDocument::Change ProfileDocument::Set(std::string_view section, std::string_view key,
                                             std::string_view value) {
    // The ending is chosen before any edit, from the file as it was.
    const std::string_view eol = Eol();
    const auto eolLength = static_cast<std::uint8_t>(eol.size());
    // Key and value are written exactly as given, with no trimming or quoting.
    const std::string keyLine = Concat(key, "=", value);
    const auto found = m_sectionIndex.find(LowerCase(section));

    if (found == m_sectionIndex.end()) {
        // A new section at the end, after the last line has been given its ending.
        std::string added;
        // Without this an unterminated last line would run straight into the new header.
        if (!m_lines.empty() && m_lines.back().endingLength == 0) {
            added.append(eol);
            m_lines.back().endingLength = eolLength;
        }
        const std::string header = Concat("[", section, "]");
        // Offsets are counted from the text still pending, before m_bytes grows.
        const std::size_t headerAt = m_bytes.size() + added.size();
        added.append(header).append(eol);
        const std::size_t keyAt = m_bytes.size() + added.size();
        added.append(keyLine).append(eol);
        const Change change{m_bytes.size(), 0, added.size()};
        m_bytes += added;
        Section created;
        created.header = m_lines.size();
        created.begin = created.header + 1;
        // The new section spans two lines: its header and the one key line.
        created.end = created.header + 2;
        created.lastKey = 0;
        created.keys.emplace(LowerCase(key), 0);
        m_lines.push_back({headerAt, static_cast<std::uint32_t>(header.size()), eolLength});
        m_lines.push_back({keyAt, static_cast<std::uint32_t>(keyLine.size()), eolLength});
        m_sectionIndex.emplace(LowerCase(section), m_sections.size());
        m_sections.push_back(std::move(created));
        return change;
    }

    Section& target = m_sections[found->second];
    if (const auto k = target.keys.find(LowerCase(key)); k != target.keys.end()) {
        // The key keeps the spelling of its line; blanks before it go.
        const std::size_t line = target.begin + k->second;
        // The dereference holds because this line was indexed as a key line; anything after the
        // old value on it is replaced.
        const std::string text = Concat(*KeyName(Text(line)), "=", value);
        const Change change{m_lines[line].begin, m_lines[line].length, text.size()};
        // Splice moves only the lines after this one; the ending is untouched, so only the length
        // changes here.
        Splice(m_lines[line].begin, m_lines[line].length, text, line + 1);
        m_lines[line].length = static_cast<std::uint32_t>(text.size());
        return change;
    }

    // A new key after the section's last key line (the header when it has none).
    const std::size_t after = target.lastKey ? target.begin + *target.lastKey : target.header;
    Line& previous = m_lines[after];
    const std::size_t at = previous.begin + previous.length + previous.endingLength;
    std::string added;
    if (previous.endingLength == 0) {
        added.append(eol);
        previous.endingLength = eolLength;
    }
    const std::size_t keyAt = at + added.size();
    added.append(keyLine).append(eol);
    const Change change{at, 0, added.size()};
    // Splice runs before the insert, while after + 1 still names the first line that has to move.
    Splice(at, 0, added, after + 1);
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                   Line{keyAt, static_cast<std::uint32_t>(keyLine.size()), eolLength});
    target.end += 1;
    target.lastKey = after + 1 - target.begin;
    target.keys.emplace(LowerCase(key), after + 1 - target.begin);
    // Every later section moves down one line; their key offsets are relative and need no change.
    for (std::size_t s = found->second + 1; s < m_sections.size(); ++s) {
        m_sections[s].header += 1;
        m_sections[s].begin += 1;
        m_sections[s].end += 1;
    }
    return change;
}

} // namespace profile
