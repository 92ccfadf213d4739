#pragma once
// The 12-byte date-time of the records and message blocks: a day count since 30 December 1899
// (the fraction is the time of day; before that day the fraction counts forward from midnight of
// the whole day) and a 32-bit status. Stored in the database as "YYYY-MM-DD HH:MM:SS" text, which
// sorts and compares in time order and converts exactly to whole seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#pragma pack(push, 1)
struct DbDateTime {
    double value;
    std::int32_t status;
};
#pragma pack(pop)
static_assert(sizeof(DbDateTime) == 12);

inline constexpr std::int32_t kDateTimeValid = 0;
inline constexpr std::int32_t kDateTimeInvalid = 1;
inline constexpr std::int32_t kDateTimeNull = 2;

// A calendar date and time of day, to the second.
struct CivilDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const CivilDateTime&) const = default;
};

// A valid date-time from a calendar time; nullopt when a part is out of range (years 100 to 9999).
std::optional<DbDateTime> MakeDateTime(const CivilDateTime& civil);
// The calendar time of a valid value, rounded to the nearest second (half a second rounds up);
// nullopt for a value that is not valid or lies outside the years 100 to 9999.
std::optional<CivilDateTime> ToCivil(const DbDateTime& value);
// "%Y-%m-%d %H:%M:%S", or nullopt as for ToCivil.
std::optional<std::string> FormatDateTime(const DbDateTime& value);
// Parses "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"; nullopt for anything else or an impossible date.
std::optional<DbDateTime> ParseDateTime(std::string_view text);
// The current local date and time, whole seconds.
DbDateTime CurrentLocalDateTime();
// The value's own day at 00:00:00 or at 23:59:59, the day taken before the time is rounded (so
// 23:59:59.7 keeps its day); nullopt as for ToCivil.
std::optional<DbDateTime> StartOfDay(const DbDateTime& value);
std::optional<DbDateTime> EndOfDay(const DbDateTime& value);
