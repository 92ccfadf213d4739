#pragma once
// Reading a query's columns into the fixed-width records, and preparing record values for the
// statements (internal to the database object).

#include "records/DbDateTime.h"

#include "platform/db/DbValue.h"
#include "platform/db/Recordset.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace recordcolumns {

// The index of a column of the set; throws DbError when the query has no such column.
int Require(const db::Recordset& set, const char* name);

// Integer column: its 32-bit value (the low 32 bits of what the engine holds).
std::int32_t ReadInt32(const db::Recordset& set, int column);
// Text column: at most `width` bytes into the field, the rest zero (a value of another type is
// converted to text first).
void ReadText(const db::Recordset& set, int column, char* field, std::size_t width);
// Date/time column: a stored "YYYY-MM-DD HH:MM:SS"; anything else is invalid (value 0), NULL null.
DbDateTime ReadDate(const db::Recordset& set, int column);

// A text field as it enters an insert or update: up to its first NUL, every apostrophe replaced
// by a double quote (stored data holds double quotes in their place).
db::DbValue PreparedText(const char* field, std::size_t width);
template <std::size_t N> db::DbValue PreparedText(const char (&field)[N]) {
    return PreparedText(field, N);
}
// An integer as it enters a statement: the value taken as unsigned 32-bit.
inline db::DbValue Unsigned(std::int32_t value) {
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(value));
}
// A date-time as it enters a statement; throws DbError for one that is not valid.
db::DbValue DateText(const DbDateTime& value);

} // namespace recordcolumns
