/*
 * Cells are held flat, row by row, and m_row is the cursor. Field finds a cell at m_row times the
 * column count plus the column index, so row 2, column 1 of a three-column set is cell 7.
 */
#include "platform/db/Recordset.h"

#include "platform/db/DbError.h"

#include <algorithm>
#include <cctype>

namespace db {

Recordset::Recordset(std::vector<std::string> columns, std::vector<DbValue> cells)
    : m_columns(std::move(columns)), m_cells(std::move(cells)), m_open(true) {}

// The cursor stops at RowCount, so once IsEOF is true it stays true until MoveFirst.
void Recordset::MoveNext() noexcept {
    if (!IsEOF()) {
        ++m_row;
    }
}

// This is a linear scan, and with duplicate names the first column wins.
int Recordset::ColumnIndex(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const std::string& column = m_columns[i];
        if (column.size() == name.size() &&
            std::equal(column.begin(), column.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const DbValue& Recordset::Field(std::string_view name) const {
    const int index = ColumnIndex(name);
    if (index < 0) {
        throw DbError(DbError::kOwnError, "No column named " + std::string(name));
    }
    return Field(index);
}

const DbValue& Recordset::Field(int index) const {
    // The end of the set is checked before the index, so an empty set reports "No current row"
    // even for a bad index.
    if (IsEOF()) {
        throw DbError(DbError::kOwnError, "No current row");
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_columns.size()) {
        throw DbError(DbError::kOwnError, "Column index out of range");
    }
    return m_cells[m_row * m_columns.size() + static_cast<std::size_t>(index)];
}

// With no columns, RowCount is 0, so the closed set is also at its end.
void Recordset::Close() noexcept {
    m_columns.clear();
    m_cells.clear();
    m_row = 0;
    m_open = false;
}

} // namespace db
