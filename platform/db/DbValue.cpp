/*
 * The variant is converted by checking each alternative in turn; NULL and anything unmatched give
 * 0 or the empty text.
 */
#include "platform/db/DbValue.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace db {

std::int64_t AsInteger(const DbValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d)) {
            return 0;
        }
        // The bound 9.2e18 lies just below the int64 maximum of about 9.223e18, so the cast below
        // stays defined. Beyond it the result saturates, and NaN or infinity give 0.
        if (*d >= 9.2e18) {
            return std::numeric_limits<std::int64_t>::max();
        }
        if (*d <= -9.2e18) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(*d);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        // Leading blanks, an optional sign, then decimal digits, as the engine converts texts.
        std::size_t i = 0;
        while (i < s->size() && ((*s)[i] == ' ' || (*s)[i] == '\t')) {
            ++i;
        }
        bool negative = false;
        if (i < s->size() && ((*s)[i] == '-' || (*s)[i] == '+')) {
            negative = (*s)[i] == '-';
            ++i;
        }
        std::uint64_t result = 0;
        for (; i < s->size() && (*s)[i] >= '0' && (*s)[i] <= '9'; ++i) {
            // Digit reading stops before the uint64 accumulator could overflow. The value is then
            // clamped to the int64 maximum, so "99999999999999999999" gives 9223372036854775807
            // and its negative gives -9223372036854775807.
            if (result > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) {
                break;
            }
            result = result * 10 + static_cast<std::uint64_t>((*s)[i] - '0');
        }
        if (result > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            result = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        }
        const auto magnitude = static_cast<std::int64_t>(result);
        return negative ? -magnitude : magnitude;
    }
    return 0;
}

std::string AsText(const DbValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[32];
        // Fifteen significant digits print 0.1 as "0.1" and 1e20 as "1e+20".
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    return {};
}

} // namespace db
