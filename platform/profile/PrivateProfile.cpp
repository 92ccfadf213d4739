#include "platform/profile/PrivateProfile.h"

#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace profile {
namespace {

// One physical line of the file: its text without the line ending, and the ending itself ("\r\n",
// "\n" or "" for a last line without one), so an untouched line is written back byte for byte.
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";

struct Line {
    std::string text;
    std::string_view ending; // always one of the literals kCrLf, kLf or ""
};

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

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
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
    return Trim(rest);
}

bool IsComment(std::string_view line) {
    const std::string_view t = Trim(line);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

// The trimmed key of a key line, or nothing for a line that holds no key.
std::optional<std::string_view> KeyName(std::string_view line) {
    if (IsComment(line))
        return std::nullopt;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
    std::string_view v = Trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t nl = content.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({content.substr(pos), ""});
            break;
        }
        std::size_t end = nl;
        std::string_view ending = kLf;
        if (end > pos && content[end - 1] == '\r') {
            --end;
            ending = kCrLf;
        }
        lines.push_back({content.substr(pos, end - pos), ending});
        pos = nl + 1;
    }
    return lines;
}

// A byte-order mark that an editor put before the first line; kept on writes, skipped on reads.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view StripBom(std::string_view content) {
    if (content.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        content.remove_prefix(kUtf8Bom.size());
    return content;
}

enum class ReadResult { Ok, Missing, Failed };

// A settings file larger than this is not a settings file: it is read as missing values, and
// not written.
constexpr std::size_t kMaxProfileBytes = 16u << 20;

ReadResult ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    fileio::InputFile file(path);
    if (file.Missing())
        return ReadResult::Missing;
    const auto bytes = file.ReadAll(kMaxProfileBytes);
    if (!bytes)
        return ReadResult::Failed;
    out.assign(bytes->begin(), bytes->end());
    return ReadResult::Ok;
}

// Index range [begin, end) of the lines of the first section called `section`, header excluded;
// begin is 0 when there is none (the header itself is at begin - 1 otherwise).
struct SectionRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool found = false;
};

SectionRange FindSection(const std::vector<Line>& lines, std::string_view section) {
    SectionRange r;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = HeaderName(lines[i].text);
        if (!name)
            continue;
        if (r.found) {
            r.end = i;
            return r;
        }
        if (EqualNoCase(*name, section)) {
            r.found = true;
            r.begin = i + 1;
        }
    }
    if (r.found)
        r.end = lines.size();
    return r;
}

// Writes serialise within the process, so two writers never lose each other's line.
std::mutex g_writeMutex;

// Writes serialise across processes too: an advisory lock on the file "<path>.lock" beside the
// settings file, held from the read through the rename, so that another program's write cannot slip
// between the two and be lost. The lock file stays; removing it would let two writers lock two files.
class CrossProcessLock {
public:
    explicit CrossProcessLock(const std::string& path)
        : m_fd(::open(Concat({path, ".lock"}).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666)) {
        if (m_fd < 0)
            return;
        int locked = -1;
        while ((locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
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
    if (Trim(section).empty() || Trim(key).empty())
        return bounded(defaultValue);
    std::string content;
    if (ReadWholeFile(path, content) != ReadResult::Ok)
        return bounded(defaultValue);
    const std::vector<Line> lines = SplitLines(std::string(StripBom(content)));
    const SectionRange r = FindSection(lines, Trim(section));
    if (!r.found)
        return bounded(defaultValue);
    for (std::size_t i = r.begin; i < r.end; ++i) {
        const auto name = KeyName(lines[i].text);
        if (name && EqualNoCase(*name, Trim(key)))
            return bounded(ValueOf(lines[i].text));
    }
    return bounded(defaultValue);
}

bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (HasLineBreak(value) || HasLineBreak(section) || HasLineBreak(key))
        return false;
    if (section.empty() || key.empty() || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
        key.front() == '#')
        return false;

    const std::lock_guard<std::mutex> lock(g_writeMutex);
    const CrossProcessLock fileLock(path);
    if (!fileLock.Held())
        return false;
    std::string content;
    if (ReadWholeFile(path, content) == ReadResult::Failed)
        return false;
    const std::string_view body = StripBom(content);
    std::vector<Line> lines = SplitLines(std::string(body));

    // New lines follow the file's own line endings; a new file gets CRLF.
    std::string_view eol = kCrLf;
    for (const Line& l : lines)
        if (!l.ending.empty()) {
            eol = l.ending;
            break;
        }
    const std::string encoded = EncodeValue(value);

    const SectionRange r = FindSection(lines, section);
    if (!r.found) {
        if (!lines.empty() && lines.back().ending.empty())
            lines.back().ending = eol;
        lines.push_back({Concat({"[", section, "]"}), eol});
        lines.push_back({Concat({key, "=", encoded}), eol});
    } else {
        std::size_t lastKey = r.begin - 1; // the header when the section has no key yet
        bool replaced = false;
        for (std::size_t i = r.begin; i < r.end; ++i) {
            const auto name = KeyName(lines[i].text);
            if (!name)
                continue;
            if (EqualNoCase(*name, key)) {
                lines[i].text = Concat({*name, "=", encoded});
                replaced = true;
                break;
            }
            lastKey = i;
        }
        if (!replaced) {
            if (lines[lastKey].ending.empty())
                lines[lastKey].ending = eol;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1),
                         Line{Concat({key, "=", encoded}), eol});
        }
    }

    std::string out;
    out.reserve(content.size() + key.size() + value.size() + section.size() + 8);
    out.append(content, 0, content.size() - body.size());
    for (const Line& l : lines) {
        out += l.text;
        out += l.ending;
    }
    return fileio::WriteFileAtomically(path, out);
}

} // namespace profile
