/*
 * Parse walks the text one part at a time, each part being a key, '=' and a value that runs to the
 * next ';' unless it is quoted. Only four keys are kept in the result, and a later duplicate key
 * overwrites an earlier one. Quote builds the value side of a part in a form that Parse reads back
 * unchanged. Trim and SameKey do the blank and case handling for both.
 */
#include "platform/db/ConnectionString.h"

#include "platform/db/DbError.h"

#include <algorithm>
#include <cctype>

namespace db {
namespace {

// Only spaces and tabs count as blanks. For an all-blank text, first is end and last is begin, so
// the result is empty.
std::string Trim(std::string_view text) {
    const auto notBlank = [](char c) { return c != ' ' && c != '\t'; };
    const auto first = std::find_if(text.begin(), text.end(), notBlank);
    const auto last = std::find_if(text.rbegin(), text.rend(), notBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

// Letters are lowered byte by byte, so "data source" matches "Data Source" but "DataSource" does
// not.
bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// A value with no ';', no quote of either kind and no outer blanks stands bare. Otherwise it is
// wrapped in '"' with inner '"' doubled, so say "hi" becomes "say ""hi""".
std::string ConnectionString::Quote(std::string_view value) {
    if (value.find_first_of(";'\"") == std::string_view::npos && Trim(value) == value) {
        return std::string(value);
    }
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"'; // a quote inside is doubled
        }
    }
    return quoted + '"';
}

ConnectionString ConnectionString::Parse(std::string_view text) {
    ConnectionString result;
    bool haveSource = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t eq = text.find('=', at);
        const std::size_t semicolon = text.find(';', at);
        // Here the next ';' comes before any '=', or there is no '=' left. Empty parts such as the
        // one in "a=1;;b=2" are skipped, but "junk;a=1" throws on "junk".
        if (semicolon < eq || eq == std::string_view::npos) {
            const std::string_view part =
                text.substr(at, semicolon == std::string_view::npos ? text.npos : semicolon - at);
            if (!Trim(part).empty()) {
                throw DbError(DbError::kOwnError, "Malformed connection string part: " + std::string(part));
            }
            at = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
            continue;
        }
        const std::string key = Trim(text.substr(at, eq - at));
        at = eq + 1;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        std::string value;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            // A quoted value may hold ';'; the quote character is doubled inside it.
            const char quote = text[at++];
            bool closed = false;
            while (at < text.size()) {
                if (text[at] == quote) {
                    if (at + 1 < text.size() && text[at + 1] == quote) {
                        value += quote;
                        at += 2;
                        continue;
                    }
                    ++at;
                    closed = true;
                    break;
                }
                value += text[at++];
            }
            // After the closing quote only blanks may come before ';' or the end, so Data
            // Source="a;b"x throws. An unclosed quote also throws.
            const std::size_t next = text.find(';', at);
            if (!closed || !Trim(text.substr(at, next == text.npos ? text.npos : next - at)).empty()) {
                throw DbError(DbError::kOwnError, "Malformed quoted value in the connection string");
            }
            at = next == std::string_view::npos ? text.size() : next + 1;
        } else {
            // Leading blanks were already skipped above. Trailing ones stay until the key's own
            // Trim below, and the password keeps them.
            const std::size_t next = text.find(';', at);
            value = std::string(text.substr(at, next == text.npos ? text.npos : next - at));
            at = next == std::string_view::npos ? text.size() : next + 1;
        }
        if (SameKey(key, "Provider")) {
            result.provider = Trim(value);
        } else if (SameKey(key, "Data Source")) {
            result.dataSource = Trim(value);
            haveSource = true;
        } else if (SameKey(key, "Mode")) {
            result.mode = Trim(value);
        } else if (SameKey(key, "Jet OLEDB:Database Password")) {
            result.password = value;
        }
    }
    // An explicit Data Source= with a blank value sets haveSource but still throws.
    if (!haveSource || result.dataSource.empty()) {
        throw DbError(DbError::kOwnError, "Connection string names no Data Source");
    }
    return result;
}

} // namespace db
