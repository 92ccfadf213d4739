// CTga: Truevision TGA files, types 1 (colour-mapped), 2 (true colour), 3 (grey) and their run-length
// forms 9, 10 and 11; 8-bit indices into 15/16/24/32-bit colour maps, 15/16/24/32-bit true colour
// (alpha dropped), 8-bit grey (and 16-bit grey with alpha); rows from the bottom or from the top, and
// right-to-left rows. A file too short for the picture its header claims (at the largest run-length
// ratio, 128 pixels for a packet of one pixel) fails before the picture is made.

#include "platform/dib/ImageLoaders.h"

#include "platform/dib/ByteIo.h"
#include "platform/dib/DibBlock.h"
#include "platform/dib/DibGeometry.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/IndexedPalette.h"
#include "platform/fileio/InputFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The fixed header; an ID field of h[0] bytes follows it, then the colour map, then the pixels.
constexpr std::size_t kHeaderSize = 18;

// Pixels one after the other, plain or run-length packets (which may cross row ends).
class TgaReader {
public:
    TgaReader(const std::uint8_t* data, std::size_t size, std::size_t pixelBytes, bool encoded)
        : m_p(data), m_end(data + size), m_pixel(pixelBytes), m_encoded(encoded) {}

    // Writes exactly `pixels` pixels, copying plain data straight. Encoded data comes in packets:
    // a header byte's low seven bits plus one give 1 to 128 pixels. If its top bit is set, one
    // pixel follows to be repeated, so 0x83 plus one pixel gives four copies; otherwise that many
    // pixels follow. A packet left unfinished at the end of a call stays in m_left, m_repeat and
    // m_value for the next. Returns false once the data ends first.
    bool Fill(std::uint8_t* out, std::size_t pixels) {
        if (!m_encoded) {
            const std::size_t n = pixels * m_pixel;
            if (static_cast<std::size_t>(m_end - m_p) < n)
                return false;
            std::memcpy(out, m_p, n);
            m_p += n;
            return true;
        }
        std::size_t i = 0;
        while (i < pixels) {
            if (m_left == 0) {
                if (m_p >= m_end)
                    return false;
                const std::uint8_t h = *m_p++;
                m_left = static_cast<std::size_t>(h & 0x7F) + 1;
                m_repeat = (h & 0x80) != 0;
                if (m_repeat) {
                    if (static_cast<std::size_t>(m_end - m_p) < m_pixel)
                        return false;
                    std::memcpy(m_value, m_p, m_pixel);
                    m_p += m_pixel;
                }
            }
            const std::size_t k = std::min(m_left, pixels - i);
            if (m_repeat) {
                for (std::size_t j = 0; j < k; ++j)
                    std::memcpy(out + (i + j) * m_pixel, m_value, m_pixel);
            } else {
                if (static_cast<std::size_t>(m_end - m_p) < k * m_pixel)
                    return false;
                std::memcpy(out + i * m_pixel, m_p, k * m_pixel);
                m_p += k * m_pixel;
            }
            i += k;
            m_left -= k;
        }
        return true;
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    std::size_t m_pixel;
    bool m_encoded;
    std::size_t m_left = 0;
    bool m_repeat = false;
    // Room for one pixel: depth is at most 32 bits, so pixelBytes is at most 4.
    std::uint8_t m_value[4] = {};
};

// A 15/16/24/32-bit colour as B, G, R.
void ColourOf(const std::uint8_t* p, int bits, std::uint8_t* bgr) {
    // Two little-endian bytes hold five bits each of blue, green and red from the low end, with
    // the top bit unused. five() widens each value by repeating its top bits, so 31 gives 255 and
    // 16 gives 132.
    if (bits <= 16) {
        const std::uint32_t v = dib::GetLe16(p);
        const auto five = [](std::uint32_t c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
        bgr[0] = five(v & 31);
        bgr[1] = five((v >> 5) & 31);
        bgr[2] = five((v >> 10) & 31);
    } else {
        // 24- and 32-bit colours are stored blue, green, red, and a trailing alpha byte is left.
        bgr[0] = p[0];
        bgr[1] = p[1];
        bgr[2] = p[2];
    }
}

std::optional<dib::Block> DecodeTga(const std::vector<std::uint8_t>& file) {
    if (file.size() < kHeaderSize)
        return std::nullopt;
    const std::uint8_t* h = file.data();
    const int idLength = h[0], mapType = h[1], type = h[2];
    const int mapFirst = dib::GetLe16(h + 3), mapLength = dib::GetLe16(h + 5), mapBits = h[7];
    const std::int32_t width = dib::GetLe16(h + 12), height = dib::GetLe16(h + 14);
    const int depth = h[16], descriptor = h[17];
    // Bit 3 of the type marks run-length data and the rest names the kind. Any other bit set, or
    // kind 0, is refused, so only types 1 to 3 and 9 to 11 remain.
    const int kind = type & ~8; // 1, 2 or 3
    const bool encoded = (type & 8) != 0;
    if ((type & ~(1 | 2 | 8)) != 0 || kind < 1 || kind > 3 || mapType > 1)
        return std::nullopt;
    if (kind == 1 && (mapType != 1 || depth != 8))
        return std::nullopt;
    if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return std::nullopt;
    if (kind == 3 && depth != 8 && depth != 16)
        return std::nullopt;
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return std::nullopt;
    if (!dib::SidesFit(width, height))
        return std::nullopt;

    // Bytes per map entry: 2 for 15 and 16 bits, 3 for 24, 4 for 32.
    const std::size_t mapEntry = mapType == 1 ? static_cast<std::size_t>((mapBits + 7) / 8) : 0;
    const std::size_t mapStart = kHeaderSize + static_cast<std::size_t>(idLength);
    const std::size_t pixelStart = mapStart + mapEntry * static_cast<std::size_t>(mapLength);
    // The ID field and the whole colour map must lie within the file before the map is read.
    if (pixelStart > file.size())
        return std::nullopt;

    dib::IndexedPalette palette(256);
    if (kind == 1) {
        // Map entry i sets palette index mapFirst + i; entries landing past 255 cannot be reached
        // by an 8-bit pixel and are not read.
        for (int i = 0; i < mapLength; ++i) {
            const int index = mapFirst + i;
            if (index > 255)
                break;
            std::uint8_t bgr[3];
            ColourOf(file.data() + mapStart + static_cast<std::size_t>(i) * mapEntry, mapBits, bgr);
            palette.Set(index, bgr[2], bgr[1], bgr[0]);
        }
    }
    const int outBits = kind == 3 ? 8 : kind == 1 ? palette.OutputBitCount(8) : 24;
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>((depth + 7) / 8);
    const std::uint64_t dataBytes = file.size() - pixelStart;
    // A repeat packet of one header byte and one pixel gives at most 128 pixels, so 4000 bytes of
    // 24-bit data hold at most 1000 packets, or 128000 pixels. Plain data gives one pixel per
    // pixelBytes.
    const std::uint64_t mostPixels = encoded ? dataBytes / (1 + pixelBytes) * 128 : dataBytes / pixelBytes;
    if (!dib::PictureFits(width, height, outBits) || static_cast<std::uint64_t>(width) * height > mostPixels)
        return std::nullopt;
    std::optional<dib::Block> block = dib::MakeBlock(width, height, outBits);
    if (!block)
        return std::nullopt;

    const auto w = static_cast<std::size_t>(width);
    TgaReader reader(file.data() + pixelStart, file.size() - pixelStart, pixelBytes, encoded);
    std::vector<std::uint8_t> raw(w * pixelBytes);
    const DibView stored = dib::ViewOf(*block);
    // File rows fill the picture from the bottom unless descriptor bit 5 is set; then the first
    // file row goes to the top, at stored row height - 1.
    const bool fromTop = (descriptor & 0x20) != 0;
    for (std::int32_t r = 0; r < height; ++r) {
        if (!reader.Fill(raw.data(), w))
            return std::nullopt; // truncated
        std::uint8_t* dst = stored.Row(fromTop ? height - 1 - r : r);
        if (kind == 1) {
            palette.MapRow(raw.data(), w, dst, outBits);
        } else if (kind == 3) {
            // Takes the first byte of each pixel, the grey level, which drops the alpha byte of
            // 16-bit grey.
            for (std::size_t x = 0; x < w; ++x)
                dst[x] = raw[x * pixelBytes];
        } else {
            for (std::size_t x = 0; x < w; ++x)
                ColourOf(raw.data() + x * pixelBytes, depth, dst + 3 * x);
        }
    }
    if ((descriptor & 0x10) != 0)
        dib::MirrorRows(stored); // rows stored right to left
    return block;
}

} // namespace

// Each call starts a fresh CDib, so a failed load leaves it empty.
bool CTga::Load(const std::string& path) {
    m_pDib = std::make_unique<CDib>();
    const auto file = fileio::ReadRegularFile(path, dib::kMaxFileBytes);
    if (!file)
        return false;
    std::optional<dib::Block> block = DecodeTga(*file);
    return block && m_pDib->Attach(std::move(*block));
}
