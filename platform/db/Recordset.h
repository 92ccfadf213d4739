#pragma once
// The rows of one query, read in full when the query runs, so that the set can be counted, moved
// back to its first row and kept open beside others on the same connection.

#include "platform/db/DbValue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class Recordset {
public:
    // An empty, closed set: at its end.
    Recordset() = default;
    Recordset(std::vector<std::string> columns, std::vector<DbValue> cells);

    bool IsOpen() const noexcept { return m_open; }
    bool IsEOF() const noexcept { return m_row >= RowCount(); }
    std::size_t RowCount() const noexcept {
        return m_columns.empty() ? 0 : m_cells.size() / m_columns.size();
    }
    std::size_t ColumnCount() const noexcept { return m_columns.size(); }
    const std::string& ColumnName(std::size_t index) const { return m_columns.at(index); }

    void MoveNext() noexcept;
    void MoveFirst() noexcept { m_row = 0; }

    // The index of the first column of that name (compared without regard to ASCII case), or -1.
    int ColumnIndex(std::string_view name) const noexcept;
    // The value of the current row. Throws DbError at the end of the set, for an unknown name or
    // an index out of range.
    const DbValue& Field(std::string_view name) const;
    const DbValue& Field(int index) const;

    // Releases the rows; the set is then closed and at its end.
    void Close() noexcept;

private:
    std::vector<std::string> m_columns;
    std::vector<DbValue> m_cells; // row by row
    std::size_t m_row = 0;
    bool m_open = false;
};

} // namespace db
