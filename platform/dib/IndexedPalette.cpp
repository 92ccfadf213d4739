/*
 * Keeps up to 256 colours in three arrays and maps rows of indices to grey or BGR bytes. Every
 * index up to 255 is readable, and entries beyond the count stay zero.
 */
#include "platform/dib/IndexedPalette.h"

#include <algorithm>

namespace dib {

IndexedPalette::IndexedPalette(int count) : m_count(std::clamp(count, 0, 256)) {}

void IndexedPalette::Set(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    if (index < 0 || index >= m_count)
        return;
    m_red[index] = red;
    m_green[index] = green;
    m_blue[index] = blue;
}

bool IndexedPalette::IsGrey() const {
    // Entries beyond the count are black, which is grey too.
    for (int i = 0; i < m_count; ++i)
        if (m_red[i] != m_green[i] || m_green[i] != m_blue[i])
            return false;
    return true;
}

void IndexedPalette::MapRow(const std::uint8_t* indices, std::size_t n, std::uint8_t* out,
                            int bitCount) const {
    if (bitCount == 8) {
        // The red entry stands for the grey level; OutputBitCount picks 8 only when IsGrey held,
        // so all three channels agree.
        for (std::size_t x = 0; x < n; ++x)
            out[x] = m_red[indices[x]];
        return;
    }
    // 24-bit rows store blue, green, red per pixel.
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint8_t i = indices[x];
        out[3 * x + 0] = m_blue[i];
        out[3 * x + 1] = m_green[i];
        out[3 * x + 2] = m_red[i];
    }
}

} // namespace dib
