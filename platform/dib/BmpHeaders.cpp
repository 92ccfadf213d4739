/*
 * Writes the fixed little-endian BMP header fields at their offsets. BmpFilePrefix composes the
 * file header, the info header and, for 8 bits, the grey table into one zero-filled buffer that
 * goes ahead of the rows.
 */
#include "platform/dib/BmpHeaders.h"

#include "platform/dib/ByteIo.h"

#include <algorithm>

namespace dib {

void PutBmpInfoHeader(std::uint8_t* h, const BmpInfoFields& f) {
    PutLe32(h + 0, kInfoHeaderSize);
    // Signed fields are stored as their 32-bit two's-complement bytes.
    PutLe32(h + 4, static_cast<std::uint32_t>(f.width));
    PutLe32(h + 8, static_cast<std::uint32_t>(f.height));
    PutLe16(h + 12, 1); // planes
    PutLe16(h + 14, static_cast<std::uint32_t>(f.bitCount));
    PutLe32(h + 16, 0); // BI_RGB
    PutLe32(h + 20, f.imageSize);
    PutLe32(h + 24, static_cast<std::uint32_t>(f.xPixelsPerMeter));
    PutLe32(h + 28, static_cast<std::uint32_t>(f.yPixelsPerMeter));
    PutLe32(h + 32, f.coloursUsed);
    PutLe32(h + 36, f.coloursImportant);
}

std::array<std::uint8_t, kFileHeaderSize> BmpFileHeaderFor(std::uint32_t fileSize,
                                                           std::uint32_t pixelOffset) {
    std::array<std::uint8_t, kFileHeaderSize> h{};
    h[0] = 'B';
    h[1] = 'M';
    PutLe32(h.data() + 2, fileSize);
    // The value-initialised array leaves the reserved bytes at offsets 6 to 9 at zero.
    PutLe32(h.data() + 10, pixelOffset); // the two reserved words between stay 0
    return h;
}

void WriteGreyTable(std::uint8_t* table) {
    for (int i = 0; i < 256; ++i) {
        table[4 * i + 0] = static_cast<std::uint8_t>(i);
        table[4 * i + 1] = static_cast<std::uint8_t>(i);
        table[4 * i + 2] = static_cast<std::uint8_t>(i);
        // The fourth byte of each entry is reserved and stays 0.
        table[4 * i + 3] = 0;
    }
}

std::vector<std::uint8_t> BmpFilePrefix(const BmpInfoFields& fields, std::size_t pixelBytes) {
    const std::size_t offset = BmpPixelOffset(fields.bitCount);
    // The buffer is zero-filled, so any bytes that no writer below touches stay 0.
    std::vector<std::uint8_t> prefix(offset, 0);
    const auto fileHeader =
        BmpFileHeaderFor(static_cast<std::uint32_t>(offset + pixelBytes), static_cast<std::uint32_t>(offset));
    std::copy(fileHeader.begin(), fileHeader.end(), prefix.begin());
    PutBmpInfoHeader(prefix.data() + kFileHeaderSize, fields);
    if (fields.bitCount == 8)
        WriteGreyTable(prefix.data() + kFileHeaderSize + kInfoHeaderSize);
    return prefix;
}

} // namespace dib
