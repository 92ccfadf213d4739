/*
 * Converts between calendar fields, DbDateTime values and the text form "YYYY-MM-DD HH:MM:SS". A
 * DbDateTime value counts days from 1899-12-30, with the time of day as its fraction. MakeDateTime
 * validates the fields and builds a value, while ToCivil and DayOf go the other way through
 * CivilFromDays, limited to the years 100 to 9999. FormatDateTime, StartOfDay and EndOfDay build
 * on those two, and ParseDateTime reads the text form and hands the fields to MakeDateTime.
 */
#include "records/DbDateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Shifts to a year that starts in March, so the leap day falls at the year's end and February
    // counts in the previous year.
    y -= m <= 2 ? 1 : 0;
    // Floor division by 400, correct for negative years too.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: the first of March (m = 3, d = 1) gives 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from the shifted calendar's origin to 1970-01-01, making that date
    // 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

// Equal to -25569, so subtracting it moves a day count from 1970 to 1899-12-30.
constexpr std::int64_t kEpochOffset = DaysFromCivil(1899, 12, 30); // days of 1899-12-30 from 1970

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; MakeDateTime checks the month before it calls this.
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool ReadNumber(std::string_view text, std::size_t at, std::size_t digits, int& out) {
    // A number running past the end of the text fails instead of reading out of range.
    if (at + digits > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

} // namespace

std::optional<DbDateTime> MakeDateTime(const CivilDateTime& c) {
    // Each field is range-checked before any conversion: day 31 of month 4 fails, and seconds
    // allow only 0 to 59.
    if (c.year < 100 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > DaysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 ||
        c.second < 0 || c.second > 59) {
        return std::nullopt;
    }
    const std::int64_t days =
        DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) - kEpochOffset;
    const double time = static_cast<double>(c.hour * 3600 + c.minute * 60 + c.second) / kSecondsPerDay;
    // Before the epoch the time is subtracted rather than added, so days -2 with time 0.25 give
    // -2.25, matching how ToCivil reads it.
    const double value = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    return DbDateTime{value, kDateTimeValid};
}

std::optional<CivilDateTime> ToCivil(const DbDateTime& v) {
    // Outside the years 100 to 9999 (about -657434 to 2958465 days) nothing is converted.
    if (v.status != kDateTimeValid || !std::isfinite(v.value) || v.value < -657435.0 || v.value > 2958466.0) {
        return std::nullopt;
    }
    const double whole = std::trunc(v.value);
    auto days = static_cast<std::int64_t>(whole);
    // The fraction is rounded to whole seconds: a fraction of 0.75 gives 64800, that is, 18:00.
    std::int64_t seconds = std::llround(std::fabs(v.value - whole) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) { // rounded up to the next midnight
        seconds -= kSecondsPerDay;
        days += 1;
    }
    // A negative value counts its time forward from the start of its whole day, so -1.25 is
    // 29 December 1899 at 06:00; a value in (-1, 0) belongs to 30 December 1899.
    CivilDateTime c;
    CivilFromDays(days + kEpochOffset, c.year, c.month, c.day);
    c.hour = static_cast<int>(seconds / 3600);
    c.minute = static_cast<int>(seconds / 60 % 60);
    c.second = static_cast<int>(seconds % 60);
    if (c.year < 100 || c.year > 9999) {
        return std::nullopt;
    }
    return c;
}

std::optional<std::string> FormatDateTime(const DbDateTime& value) {
    const auto c = ToCivil(value);
    if (!c) {
        return std::nullopt;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", c->year, c->month, c->day, c->hour,
                  c->minute, c->second);
    return std::string(buffer);
}

std::optional<DbDateTime> ParseDateTime(std::string_view text) {
    CivilDateTime c;
    // Only the 10-character date form and the 19-character full form are accepted.
    if (text.size() != 10 && text.size() != 19) {
        return std::nullopt;
    }
    if (!ReadNumber(text, 0, 4, c.year) || text[4] != '-' || !ReadNumber(text, 5, 2, c.month) ||
        text[7] != '-' || !ReadNumber(text, 8, 2, c.day)) {
        return std::nullopt;
    }
    // Date-only text means midnight.
    c.hour = c.minute = c.second = 0;
    if (text.size() == 19 &&
        (text[10] != ' ' || !ReadNumber(text, 11, 2, c.hour) || text[13] != ':' ||
         !ReadNumber(text, 14, 2, c.minute) || text[16] != ':' || !ReadNumber(text, 17, 2, c.second))) {
        return std::nullopt;
    }
    return MakeDateTime(c);
}

DbDateTime CurrentLocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CivilDateTime c{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec > 59 ? 59 : local.tm_sec};
    const auto value = MakeDateTime(c);
    // The invalid result appears only for a year outside 100 to 9999.
    return value ? *value : DbDateTime{0.0, kDateTimeInvalid};
}

namespace {

// The calendar day a valid value lies in, taken before any rounding: 23:59:59.7 is still that
// day. Only a value within a millisecond of the next midnight (a whole-second value the double
// holds a little below it) belongs to the next day, as it would print.
std::optional<CivilDateTime> DayOf(const DbDateTime& value) {
    if (value.status != kDateTimeValid || !std::isfinite(value.value) || value.value < -657435.0 ||
        value.value > 2958466.0) {
        return std::nullopt;
    }
    const double whole = std::trunc(value.value);
    auto days = static_cast<std::int64_t>(whole);
    // Unlike ToCivil, the fraction is not rounded, so the value moves to the next day only within
    // 0.001 seconds of midnight.
    if (std::fabs(value.value - whole) * kSecondsPerDay >= kSecondsPerDay - 0.001) {
        days += 1;
    }
    CivilDateTime c;
    CivilFromDays(days + kEpochOffset, c.year, c.month, c.day);
    c.hour = c.minute = c.second = 0;
    if (c.year < 100 || c.year > 9999) {
        return std::nullopt;
    }
    return c;
}

} // namespace

std::optional<DbDateTime> StartOfDay(const DbDateTime& value) {
    const auto c = DayOf(value);
    return c ? MakeDateTime(*c) : std::nullopt;
}

std::optional<DbDateTime> EndOfDay(const DbDateTime& value) {
    auto c = DayOf(value);
    if (!c) {
        return std::nullopt;
    }
    // The day ends at 23:59:59, the last whole second MakeDateTime accepts.
    c->hour = 23;
    c->minute = c->second = 59;
    return MakeDateTime(*c);
}
