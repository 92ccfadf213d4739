#include "platform/dib/RowWindow.h"

#include <algorithm>
#include <cstring>

namespace dib {

RowWindow::RowWindow(const DibView& view, int radius)
    : m_view(view), m_radius(radius),
      m_pad(static_cast<std::size_t>(radius) * static_cast<std::size_t>(view.channels)),
      m_slots(static_cast<std::size_t>(2 * radius + 1),
              std::vector<std::uint8_t>(view.RowBytes() + 2 * m_pad)) {}

std::size_t RowWindow::Slot(std::int64_t logicalRow) const {
    const auto n = static_cast<std::int64_t>(m_slots.size());
    return static_cast<std::size_t>(((logicalRow % n) + n) % n);
}

void RowWindow::Load(std::int64_t logicalRow) {
    const auto source = static_cast<std::int32_t>(std::clamp<std::int64_t>(logicalRow, 0, m_view.height - 1));
    std::uint8_t* dst = m_slots[Slot(logicalRow)].data();
    const std::size_t n = m_view.RowBytes();
    const auto c = static_cast<std::size_t>(m_view.channels);
    std::memcpy(dst + m_pad, m_view.Row(source), n);
    for (std::size_t p = 0; p < m_pad; p += c) {
        std::memcpy(dst + p, dst + m_pad, c);
        std::memcpy(dst + m_pad + n + p, dst + m_pad + n - c, c);
    }
}

void RowWindow::MoveTo(std::int32_t y) {
    if (y == m_y + 1 && m_y >= 0) {
        Load(static_cast<std::int64_t>(y) + m_radius);
    } else {
        for (int k = -m_radius; k <= m_radius; ++k)
            Load(static_cast<std::int64_t>(y) + k);
    }
    m_y = y;
}

} // namespace dib
