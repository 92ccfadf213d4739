#pragma once
// A column value or a bound parameter: NULL, a 64-bit integer, a real or a text (UTF-8).

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace db {

using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Params = std::vector<DbValue>;

// The value as an integer: texts are read as leading decimal digits (0 when none), reals are
// truncated toward zero, NULL is 0.
std::int64_t AsInteger(const DbValue& value);
// The value as text: integers and reals in decimal, NULL as the empty text.
std::string AsText(const DbValue& value);
inline bool IsNull(const DbValue& value) {
    return std::holds_alternative<std::nullptr_t>(value);
}

} // namespace db
