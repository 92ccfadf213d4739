#include "platform/db/ConnectionString.h"

#include "platform/db/DbError.h"

#include <algorithm>
#include <cctype>

namespace db {
namespace {

std::string Trim(std::string_view text) {
    const auto notBlank = [](char c) { return c != ' ' && c != '\t'; };
    const auto first = std::find_if(text.begin(), text.end(), notBlank);
    const auto last = std::find_if(text.rbegin(), text.rend(), notBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
    ConnectionString result;
    bool haveSource = false;
    while (!text.empty()) {
        const auto end = text.find(';');
        const std::string_view part = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (Trim(part).empty()) {
            continue;
        }
        const auto eq = part.find('=');
        if (eq == std::string_view::npos) {
            throw DbError(DbError::kOwnError, "Malformed connection string part: " + std::string(part));
        }
        const std::string key = Trim(part.substr(0, eq));
        const std::string value(part.substr(eq + 1));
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
    if (!haveSource || result.dataSource.empty()) {
        throw DbError(DbError::kOwnError, "Connection string names no Data Source");
    }
    return result;
}

} // namespace db
