#pragma once
// The rows around the row being filtered, as copies, so a filter can write its result in place.
//
// For the current row y the window holds the original rows y - radius .. y + radius (rows beyond the
// picture repeat the first or last row), each padded on both sides by `radius` pixels that repeat the
// edge pixels. MoveTo must be called with y = first, first + 1, ... in order, before row y is
// overwritten.
//
// A picture filtered in bands on several threads gives each band its own window over rows
// [first, last); the original rows that lie outside the band come from copies taken before any band
// started (EdgeRows), since the neighbouring bands overwrite them.

#include "platform/dib/DibView.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dib {

// Copies of the rows within `radius` of each boundary between bands.
class EdgeRows {
public:
    EdgeRows(const DibView& view, int radius, const std::vector<std::int32_t>& boundaries);
    // Original row `row`, which must lie within `radius` of one of the boundaries.
    const std::uint8_t* Row(std::int32_t row) const;

private:
    std::vector<std::int32_t> m_rows;
    std::vector<std::vector<std::uint8_t>> m_copies;
};

class RowWindow {
public:
    RowWindow(const DibView& view, int radius);
    RowWindow(const DibView& view, int radius, std::int32_t first, std::int32_t last, const EdgeRows* edges);

    void MoveTo(std::int32_t y);
    // Row y + k (k in -radius..radius), at its first padding pixel: element i + radius * channels is pixel i.
    const std::uint8_t* Padded(int k) const { return m_slots[Slot(m_y + k)].data(); }
    std::size_t Channels() const { return static_cast<std::size_t>(m_view.channels); }
    std::size_t RowBytes() const { return m_view.RowBytes(); }
    std::size_t PaddedBytes() const { return m_view.RowBytes() + 2 * m_pad; }

private:
    std::size_t Slot(std::int64_t logicalRow) const;
    void Load(std::int64_t logicalRow);

    DibView m_view;
    int m_radius;
    std::size_t m_pad; // bytes of padding on each side
    std::int32_t m_first, m_last;
    const EdgeRows* m_edges;
    std::int32_t m_y = -1;
    bool m_started = false;
    std::vector<std::vector<std::uint8_t>> m_slots;
};

} // namespace dib
