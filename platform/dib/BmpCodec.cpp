/*
 * Decodes packed DIBs and whole BMP files into the canonical block, and builds the file header
 * that goes before one when it is written. ReadHeader turns the core header or an info header into
 * a DibHeader, giving BI_RGB 16- and 32-bit pictures their fixed masks. DecodeDib then reads the
 * colour table into an IndexedPalette for depths up to 8, checks that every row lies within the
 * input, makes a block of the output depth and converts each source row into the matching block
 * row. Indexed rows go through UnpackIndices and the palette, 16- and 32-bit pixels through one
 * MaskChannel per colour, and 24-bit rows are copied as they are. DecodeBmpFile strips the 14-byte
 * file header and turns its pixel offset into one counted from the DIB.
 */
#include "platform/dib/BmpCodec.h"

#include "platform/dib/ByteIo.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/IndexedPalette.h"

#include <bit>
#include <vector>

namespace dib {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// One colour channel of a 16- or 32-bit pixel, scaled to 0..255.
class MaskChannel {
public:
    // The shift is the position of the lowest set bit, and the maximum is the mask moved down to
    // bit 0. For example, 0x03E0 gives a shift of 5 and a maximum of 31.
    explicit MaskChannel(std::uint32_t mask) : m_mask(mask) {
        if (mask != 0) {
            m_shift = std::countr_zero(mask);
            m_max = mask >> m_shift;
        }
    }
    std::uint8_t Extract(std::uint32_t pixel) const {
        // A zero mask leaves the maximum at 0, so that channel always reads as 0.
        if (m_max == 0)
            return 0;
        const std::uint32_t v = (pixel & m_mask) >> m_shift;
        // A full 8-bit channel needs no scaling.
        if (m_max == 255)
            return static_cast<std::uint8_t>(v);
        // Scales with rounding to 0..255. A 5-bit value of 16 gives (16*255 + 15) / 31 = 132. The
        // 64-bit product cannot overflow even when the maximum is close to 2^32.
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + m_max / 2) / m_max);
    }

private:
    std::uint32_t m_mask = 0;
    int m_shift = 0;
    std::uint32_t m_max = 0;
};

struct DibHeader {
    std::size_t headerSize = 0;
    std::int64_t width = 0;
    // Height is made positive when the header is read, and the sign is kept in topDown. It is
    // 64-bit so that negating the most negative 32-bit height still fits.
    std::int64_t height = 0; // always positive here
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t coloursUsed = 0;
    std::uint32_t masks[3] = {0, 0, 0}; // red, green, blue
    std::size_t tableOffset = 0;        // colour table start
    // Core-header tables use 3-byte entries; info-header tables use 4.
    std::size_t tableEntrySize = 4;
};

std::optional<DibHeader> ReadHeader(const std::uint8_t* p, std::size_t size) {
    if (size < 12)
        return std::nullopt;
    DibHeader h;
    h.headerSize = GetLe32(p);
    // The 12-byte core header has 16-bit unsigned sides, no compression field and no masks, and
    // only 1, 4, 8 or 24 bits.
    if (h.headerSize == 12) {
        h.width = GetLe16(p + 4);
        h.height = GetLe16(p + 6);
        h.bitCount = GetLe16(p + 10);
        h.tableOffset = 12;
        h.tableEntrySize = 3;
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
            return std::nullopt;
        return h;
    }
    // The info header must be between 40 and 124 bytes and lie wholly within the data.
    if (h.headerSize < 40 || h.headerSize > 124 || h.headerSize > size)
        return std::nullopt;
    h.width = static_cast<std::int32_t>(GetLe32(p + 4));
    const std::int64_t height = static_cast<std::int32_t>(GetLe32(p + 8));
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    h.bitCount = GetLe16(p + 14);
    h.compression = GetLe32(p + 16);
    h.coloursUsed = GetLe32(p + 32);
    std::size_t maskBytes = 0;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        if (h.bitCount != 16 && h.bitCount != 32)
            return std::nullopt;
        // Headers of 52 bytes or more hold the three masks at offset 40.
        if (h.headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                h.masks[i] = GetLe32(p + 40 + 4 * i);
        } else {
            // A 40-byte header keeps its masks right after it.
            maskBytes = h.compression == kBiAlphaBitfields ? 16 : 12;
            // BI_ALPHABITFIELDS stores a fourth, alpha mask. It is not read, but it is counted so
            // that the colour table starts after it.
            if (size < h.headerSize + maskBytes)
                return std::nullopt;
            for (int i = 0; i < 3; ++i)
                h.masks[i] = GetLe32(p + h.headerSize + 4 * i);
        }
    } else if (h.compression == kBiRgb) {
        // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels are 8-8-8 with the top
        // byte ignored.
        if (h.bitCount == 16) {
            h.masks[0] = 0x7C00;
            h.masks[1] = 0x03E0;
            h.masks[2] = 0x001F;
        } else if (h.bitCount == 32) {
            h.masks[0] = 0x00FF0000;
            h.masks[1] = 0x0000FF00;
            h.masks[2] = 0x000000FF;
        }
    } else {
        return std::nullopt; // run-length and embedded JPEG/PNG pictures are not read
    }
    // This repeats the depth check for the BI_RGB path, which the bit-field branch does not cover.
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 &&
        h.bitCount != 32)
        return std::nullopt;
    h.tableOffset = h.headerSize + maskBytes;
    return h;
}

// Writes one palette index per pixel. Nibbles are read high first and bits most significant first,
// so x = 3 at 4 bits reads the low nibble of src[1], and x = 10 at 1 bit reads bit 5 of src[1].
void UnpackIndices(const std::uint8_t* src, std::int64_t width, int bits, std::uint8_t* out) {
    if (bits == 8) {
        for (std::int64_t x = 0; x < width; ++x)
            out[x] = src[x];
    } else if (bits == 4) {
        for (std::int64_t x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>((x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4));
    } else {
        for (std::int64_t x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>((src[x >> 3] >> (7 - (x & 7))) & 1);
    }
}

} // namespace

std::optional<Block> DecodeDib(const std::uint8_t* p, std::size_t size,
                               std::optional<std::size_t> pixelOffset) {
    if (p == nullptr)
        return std::nullopt;
    const std::optional<DibHeader> hdr = ReadHeader(p, size);
    if (!hdr || !SidesFit(hdr->width, hdr->height))
        return std::nullopt;
    const DibHeader& h = *hdr;
    const bool indexed = h.bitCount <= 8;

    // For depths up to 8 the palette starts at the full 2^bits size. Any other depth gets an empty
    // palette.
    IndexedPalette palette(indexed ? (1 << h.bitCount) : 0);
    std::size_t tableEnd = h.tableOffset;
    if (indexed) {
        const std::uint32_t full = 1u << h.bitCount;
        // A count of 0, or one larger than the depth allows, means a full table. For example, 8
        // bits with coloursUsed 0 gives 256 entries.
        const std::uint32_t count = (h.coloursUsed == 0 || h.coloursUsed > full) ? full : h.coloursUsed;
        tableEnd = h.tableOffset + count * h.tableEntrySize;
        if (tableEnd > size)
            return std::nullopt;
        palette = IndexedPalette(static_cast<int>(count));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = p + h.tableOffset + i * h.tableEntrySize;
            // Table entries are stored blue, green, red, so the bytes are passed in reverse order.
            palette.Set(static_cast<int>(i), e[2], e[1], e[0]);
        }
    } else if (h.coloursUsed != 0 && h.coloursUsed <= 65536) {
        // This only moves the default start of the rows past the table.
        tableEnd = h.tableOffset + h.coloursUsed * h.tableEntrySize; // an optimisation table, unused
    }

    std::size_t offset = tableEnd;
    // An offset that points before the colour table start is ignored, and the rows are taken to
    // follow the table.
    if (pixelOffset && *pixelOffset >= h.tableOffset)
        offset = *pixelOffset;
    const std::size_t srcStride = StrideFor(h.width, h.bitCount);
    const auto height = static_cast<std::size_t>(h.height);
    // Dividing rather than multiplying keeps stride times height from overflowing. For example,
    // 1000 bytes left with a 12-byte stride fits at most 83 rows.
    if (offset > size || (size - offset) / srcStride < height)
        return std::nullopt; // truncated

    // For indexed pictures the palette chooses the output depth; every other depth becomes 24-bit
    // BGR.
    const int outBits = indexed ? palette.OutputBitCount(h.bitCount) : 24;
    if (!PictureFits(h.width, h.height, outBits))
        return std::nullopt;
    std::optional<Block> block =
        MakeBlock(static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height), outBits);
    if (!block)
        return std::nullopt;
    const DibView out = ViewOf(*block);
    const MaskChannel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    // One index buffer is reused for every row.
    std::vector<std::uint8_t> indices(indexed ? static_cast<std::size_t>(h.width) : 0);

    for (std::size_t sy = 0; sy < height; ++sy) {
        const std::uint8_t* src = p + offset + sy * srcStride;
        // The block stores its bottom row first. Bottom-up sources map row for row, while a
        // top-down source's first row goes to the last stored row.
        std::uint8_t* dst = out.Row(static_cast<std::int32_t>(h.topDown ? height - 1 - sy : sy));
        const auto w = static_cast<std::size_t>(h.width);
        switch (h.bitCount) {
        case 1:
        case 4:
        case 8:
            UnpackIndices(src, h.width, h.bitCount, indices.data());
            palette.MapRow(indices.data(), w, dst, outBits);
            break;
        case 24:
            // 24-bit rows are already in BGR order.
            std::copy(src, src + 3 * w, dst);
            break;
        case 16:
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint32_t px = GetLe16(src + 2 * x);
                // Each pixel is written in the block's blue, green, red order; any alpha bits are
                // dropped.
                dst[3 * x + 0] = blue.Extract(px);
                dst[3 * x + 1] = green.Extract(px);
                dst[3 * x + 2] = red.Extract(px);
            }
            break;
        default: // 32
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint32_t px = GetLe32(src + 4 * x);
                dst[3 * x + 0] = blue.Extract(px);
                dst[3 * x + 1] = green.Extract(px);
                dst[3 * x + 2] = red.Extract(px);
            }
            break;
        }
    }
    return block;
}

std::optional<Block> DecodeBmpFile(const std::uint8_t* data, std::size_t size) {
    // The input must hold at least the 14-byte file header plus a 12-byte core header.
    if (data == nullptr || size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    const std::uint32_t offBits = GetLe32(data + 10);
    std::optional<std::size_t> pixelOffset;
    // offBits counts from the file start. A value under 14 would point into the file header, so it
    // is dropped and the rows follow the table.
    if (offBits >= 14)
        pixelOffset = offBits - 14;
    return DecodeDib(data + 14, size - 14, pixelOffset);
}

std::array<std::uint8_t, kFileHeaderSize> BmpFileHeader(const Block& block) {
    // The bit count is read from the block's info header at offset 14. Only 8-bit files carry the
    // grey table before the rows, so the pixel offset depends on it.
    const bool grey = block.size() >= kInfoHeaderSize && GetLe16(block.data() + 14) == 8;
    return BmpFileHeaderFor(static_cast<std::uint32_t>(kFileHeaderSize + block.size()),
                            static_cast<std::uint32_t>(BmpPixelOffset(grey ? 8 : 24)));
}

} // namespace dib
