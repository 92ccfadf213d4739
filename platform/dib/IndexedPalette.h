#pragma once
// The colour table of an indexed picture, and how its rows become canonical rows:
// an 8-bit picture whose colours are all grey becomes 8-bit grey (each index replaced by its grey
// level); any other indexed picture becomes 24-bit BGR. Indices beyond the table are black.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dib {

class IndexedPalette {
public:
    // A table of `count` entries (at most 256), all black until set.
    explicit IndexedPalette(int count);

    void Set(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    int Count() const { return m_count; }
    bool IsGrey() const;
    // 8 for an 8-bit index with an all-grey table, else 24.
    int OutputBitCount(int indexBits) const { return indexBits == 8 && IsGrey() ? 8 : 24; }
    // Maps `n` indices to an output row of `bitCount` bits (8: grey levels, 24: B, G, R).
    void MapRow(const std::uint8_t* indices, std::size_t n, std::uint8_t* out, int bitCount) const;

private:
    std::array<std::uint8_t, 256> m_red{};
    std::array<std::uint8_t, 256> m_green{};
    std::array<std::uint8_t, 256> m_blue{};
    int m_count = 0;
};

} // namespace dib
