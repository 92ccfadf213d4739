/*
 * Converts between the engine's column values and fixed-width record fields: Require turns column
 * names into indexes once, the Read functions fill fields from the current row, and PreparedText,
 * Unsigned and DateText turn fields into bound values. A missing column or an unformattable date
 * becomes a DbError with kOwnError.
 */
#include "records/RecordColumns.h"

#include "records/FieldText.h"

#include "platform/db/DbError.h"

#include <algorithm>

namespace recordcolumns {

int Require(const db::Recordset& set, const char* name) {
    const int index = set.ColumnIndex(name);
    if (index < 0) {
        throw db::DbError(db::DbError::kOwnError, std::string("No column named ") + name);
    }
    return index;
}

std::int32_t ReadInt32(const db::Recordset& set, int column) {
    // Going through uint32 keeps only the low 32 bits, so a stored 4294967295 reads back as -1,
    // the reverse of Unsigned.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(db::AsInteger(set.Field(column))));
}

void ReadText(const db::Recordset& set, int column, char* field, std::size_t width) {
    const db::DbValue& value = set.Field(column);
    // Text is copied as it is; any other type is converted with AsText first.
    if (const auto* text = std::get_if<std::string>(&value)) {
        CopyToField(field, width, *text);
    } else {
        CopyToField(field, width, db::AsText(value));
    }
}

DbDateTime ReadDate(const db::Recordset& set, int column) {
    const db::DbValue& value = set.Field(column);
    if (db::IsNull(value)) {
        return DbDateTime{0.0, kDateTimeNull};
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (const auto parsed = ParseDateTime(*text)) {
            return *parsed;
        }
    }
    return DbDateTime{0.0, kDateTimeInvalid};
}

db::DbValue PreparedText(const char* field, std::size_t width) {
    std::string text = FieldToString(field, width);
    // Every apostrophe becomes a double quote, e.g. O'Brien is stored as O"Brien.
    std::replace(text.begin(), text.end(), '\'', '"');
    return text;
}

db::DbValue DateText(const DbDateTime& value) {
    auto text = FormatDateTime(value);
    if (!text) {
        throw db::DbError(db::DbError::kOwnError, "A date-time to be stored is not valid");
    }
    return std::move(*text);
}

} // namespace recordcolumns
