/*
 * Keeps 2 * radius + 1 padded copies of picture rows in a ring, so a filter can still read a row's
 * original neighbours after writing over the rows above it. MoveTo reloads one slot when stepping
 * down by one row and every slot otherwise. Load clamps rows beyond the picture to the first or
 * last row, takes rows outside [m_first, m_last) from EdgeRows when it is given, and repeats the
 * edge pixels into the padding.
 */
#include "platform/dib/RowWindow.h"

#include <algorithm>
#include <cstring>

namespace dib {

// A row within reach of two boundaries is copied once, and rows beyond the picture are left out;
// m_copies[i] holds row m_rows[i].
EdgeRows::EdgeRows(const DibView& view, int radius, const std::vector<std::int32_t>& boundaries) {
    for (const std::int32_t b : boundaries)
        for (std::int32_t row = std::max(0, b - radius); row < std::min(view.height, b + radius); ++row) {
            if (std::find(m_rows.begin(), m_rows.end(), row) != m_rows.end())
                continue;
            m_rows.push_back(row);
            m_copies.emplace_back(view.Row(row), view.Row(row) + view.RowBytes());
        }
}

const std::uint8_t* EdgeRows::Row(std::int32_t row) const {
    const auto at = std::find(m_rows.begin(), m_rows.end(), row);
    return at == m_rows.end() ? nullptr : m_copies[static_cast<std::size_t>(at - m_rows.begin())].data();
}

RowWindow::RowWindow(const DibView& view, int radius) : RowWindow(view, radius, 0, view.height, nullptr) {}

RowWindow::RowWindow(const DibView& view, int radius, std::int32_t first, std::int32_t last,
                     const EdgeRows* edges)
    : m_view(view), m_radius(radius),
      m_pad(static_cast<std::size_t>(radius) * static_cast<std::size_t>(view.channels)), m_first(first),
      m_last(last), m_edges(edges), m_slots(static_cast<std::size_t>(2 * radius + 1),
                                            std::vector<std::uint8_t>(view.RowBytes() + 2 * m_pad)) {}

// Row r uses slot r mod (2 * radius + 1), kept non-negative: with radius 2, row -1 takes slot 4.
std::size_t RowWindow::Slot(std::int64_t logicalRow) const {
    const auto n = static_cast<std::int64_t>(m_slots.size());
    return static_cast<std::size_t>(((logicalRow % n) + n) % n);
}

void RowWindow::Load(std::int64_t logicalRow) {
    const auto source = static_cast<std::int32_t>(std::clamp<std::int64_t>(logicalRow, 0, m_view.height - 1));
    const std::uint8_t* row = m_view.Row(source);
    if ((source < m_first || source >= m_last) && m_edges != nullptr)
        row = m_edges->Row(source);
    std::uint8_t* dst = m_slots[Slot(logicalRow)].data();
    const std::size_t n = m_view.RowBytes();
    const auto c = static_cast<std::size_t>(m_view.channels);
    std::memcpy(dst + m_pad, row, n);
    for (std::size_t p = 0; p < m_pad; p += c) {
        std::memcpy(dst + p, dst + m_pad, c);
        std::memcpy(dst + m_pad + n + p, dst + m_pad + n - c, c);
    }
}

// Stepping down by one, only row y + radius is new, and it takes the slot of row y - radius - 1,
// which is no longer needed.
void RowWindow::MoveTo(std::int32_t y) {
    if (m_started && y == m_y + 1) {
        Load(static_cast<std::int64_t>(y) + m_radius);
    } else {
        for (int k = -m_radius; k <= m_radius; ++k)
            Load(static_cast<std::int64_t>(y) + k);
    }
    m_started = true;
    m_y = y;
}

} // namespace dib
