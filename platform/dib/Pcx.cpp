// CPcx: ZSoft PCX files. 1-bit with 1 to 4 planes, 2- and 4-bit packed, 8-bit with the 256-colour table
// at the end of the file, and 24-bit as three 8-bit planes (a fourth, alpha, plane is skipped);
// run-length encoded or plain. A one-plane 1-bit picture is black and white. A file too short for the
// picture its header claims (at the largest run-length ratio, 63 bytes for every 2) fails before the
// picture is made.

#include "platform/dib/ImageLoaders.h"

#include "platform/dib/ByteIo.h"
#include "platform/dib/DibBlock.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/IndexedPalette.h"
#include "platform/fileio/InputFile.h"

#include <optional>
#include <vector>

namespace {

// Pixel data starts right after this fixed header; a shorter file is refused before any header
// field is read.
constexpr std::size_t kHeaderSize = 128;
// The 0x0C byte must lie exactly this many bytes before the end of the file, and an 8-bit indexed
// picture's data stops there.
constexpr std::size_t kVgaTableSize = 769; // 0x0C then 256 x R, G, B

// The standard 16-colour table, for files that carry none (version 3).
constexpr std::uint8_t kEgaColours[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                             {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                             {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                             {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// Run-length decoding; runs may cross the end of a scan line.
class PcxReader {
public:
    PcxReader(const std::uint8_t* data, std::size_t size, bool encoded)
        : m_p(data), m_end(data + size), m_encoded(encoded) {}

    // Writes exactly n bytes. A run left unfinished at the end of one call stays in m_run and
    // m_value for the next, so runs may cross scan lines. False once the data ends first.
    bool Fill(std::uint8_t* out, std::size_t n) {
        std::size_t i = 0;
        while (i < n) {
            if (m_run > 0) {
                const std::size_t k = std::min(m_run, n - i);
                std::fill(out + i, out + i + k, m_value);
                i += k;
                m_run -= k;
                continue;
            }
            if (m_p >= m_end)
                return false;
            const std::uint8_t c = *m_p++;
            // Both top bits set make a run header: the low six bits count 0 to 63 copies of the
            // next byte, so 0xC5 0x20 gives five bytes of 0x20. In a plain file such a byte is a
            // literal.
            if (m_encoded && (c & 0xC0) == 0xC0) {
                if (m_p >= m_end)
                    return false;
                m_run = c & 0x3F;
                m_value = *m_p++;
            } else {
                out[i++] = c;
            }
        }
        return true;
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    bool m_encoded;
    std::size_t m_run = 0;
    std::uint8_t m_value = 0;
};

std::optional<dib::Block> DecodePcx(const std::vector<std::uint8_t>& file) {
    if (file.size() < kHeaderSize)
        return std::nullopt;
    const std::uint8_t* h = file.data();
    const int version = h[1], encoding = h[2], bits = h[3], planes = h[65];
    if (h[0] != 0x0A || version > 5 || encoding > 1)
        return std::nullopt;
    const int xMin = dib::GetLe16(h + 4), yMin = dib::GetLe16(h + 6);
    const int xMax = dib::GetLe16(h + 8), yMax = dib::GetLe16(h + 10);
    const std::size_t bytesPerLine = dib::GetLe16(h + 66);
    if (xMax < xMin || yMax < yMin)
        return std::nullopt;
    // The bounds are inclusive: xMin 0 and xMax 639 give a width of 640.
    const std::int32_t width = xMax - xMin + 1, height = yMax - yMin + 1;
    if (!dib::SidesFit(width, height))
        return std::nullopt;

    const bool trueColour = bits == 8 && (planes == 3 || planes == 4);
    const bool indexed = (bits == 8 && planes == 1) || (bits == 1 && planes >= 1 && planes <= 4) ||
                         ((bits == 2 || bits == 4) && planes == 1);
    if (!trueColour && !indexed)
        return std::nullopt;
    // Each plane's line must hold width * bits bits: 640 pixels at 1 bit need 80 bytes, so a
    // bytesPerLine of 79 fails.
    if (bytesPerLine * 8 < static_cast<std::size_t>(width) * static_cast<std::size_t>(bits))
        return std::nullopt;

    std::size_t dataEnd = file.size();
    // Index bits are 8, or 1 to 4 for stacked 1-bit planes or packed 2- and 4-bit pixels, giving a
    // palette of 2 to 256 entries.
    const int indexBits = bits * planes;
    dib::IndexedPalette palette(indexed ? 1 << indexBits : 0);
    if (indexed && indexBits == 8) {
        // The 256-colour table closes the file.
        if (file.size() < kHeaderSize + kVgaTableSize || file[file.size() - kVgaTableSize] != 0x0C)
            return std::nullopt;
        dataEnd = file.size() - kVgaTableSize;
        const std::uint8_t* t = file.data() + dataEnd + 1;
        for (int i = 0; i < 256; ++i)
            palette.Set(i, t[3 * i], t[3 * i + 1], t[3 * i + 2]);
    } else if (indexed && indexBits == 1) {
        palette.Set(0, 0, 0, 0);
        palette.Set(1, 255, 255, 255);
    } else if (indexed) {
        // The header's 16-colour table fills bytes 16 to 63. Version 3, or a table of zeros, takes
        // the standard colours instead. indexBits is 2 to 4 here, so at most 16 entries are read.
        bool empty = true;
        for (int i = 16; i < 64; ++i)
            empty = empty && h[i] == 0;
        for (int i = 0; i < palette.Count(); ++i) {
            if (version == 3 || empty)
                palette.Set(i, kEgaColours[i][0], kEgaColours[i][1], kEgaColours[i][2]);
            else
                palette.Set(i, h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]);
        }
    }

    const int outBits = trueColour ? 24 : palette.OutputBitCount(indexBits);
    const std::uint64_t dataBytes = dataEnd - kHeaderSize;
    const std::uint64_t decodedBytes =
        std::uint64_t{bytesPerLine} * static_cast<std::uint64_t>(planes) * height;
    // Each pair of encoded bytes gives at most 63 bytes, and an odd last byte gives one. So 1001
    // bytes give at most 500 * 63 + 1 = 31501, which is too few for 640 by 480 at 4 planes of 80
    // bytes (153600).
    const std::uint64_t mostDecoded = encoding == 1 ? dataBytes / 2 * 63 + dataBytes % 2 : dataBytes;
    if (!dib::PictureFits(width, height, outBits) || decodedBytes > mostDecoded)
        return std::nullopt;
    std::optional<dib::Block> block = dib::MakeBlock(width, height, outBits);
    if (!block)
        return std::nullopt;
    const DibView out = dib::ViewOf(*block).Reversed(); // PCX rows run top to bottom
    PcxReader reader(file.data() + kHeaderSize, dataEnd - kHeaderSize, encoding == 1);
    std::vector<std::uint8_t> line(bytesPerLine * static_cast<std::size_t>(planes));
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    const auto w = static_cast<std::size_t>(width);
    for (std::int32_t y = 0; y < height; ++y) {
        if (!reader.Fill(line.data(), line.size()))
            return std::nullopt; // truncated
        std::uint8_t* dst = out.Row(y);
        // Planes come red, green, blue, then an alpha plane that is read and ignored; rows are
        // written blue, green, red.
        if (trueColour) {
            const std::uint8_t* r = line.data();
            const std::uint8_t* g = r + bytesPerLine;
            const std::uint8_t* b = g + bytesPerLine;
            for (std::size_t x = 0; x < w; ++x) {
                dst[3 * x + 0] = b[x];
                dst[3 * x + 1] = g[x];
                dst[3 * x + 2] = r[x];
            }
            continue;
        }
        if (bits == 8) {
            palette.MapRow(line.data(), w, dst, outBits);
            continue;
        }
        // Pixel x lies in byte x / perByte of each plane, with the leftmost pixel in the highest
        // bits, and plane p gives the index bits from p * bits up. With 4 planes of 1 bit, x = 10
        // reads byte 1 at shift 5.
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (std::size_t x = 0; x < w; ++x) {
            int index = 0;
            for (int p = 0; p < planes; ++p) {
                const std::uint8_t byte =
                    line[static_cast<std::size_t>(p) * bytesPerLine + x / static_cast<std::size_t>(perByte)];
                const int shift = 8 - bits * (1 + static_cast<int>(x % static_cast<std::size_t>(perByte)));
                index |= ((byte >> shift) & mask) << (p * bits);
            }
            indices[x] = static_cast<std::uint8_t>(index);
        }
        palette.MapRow(indices.data(), w, dst, outBits);
    }
    return block;
}

} // namespace

// Each call starts a fresh CDib, so a failed load leaves it empty; at most dib::kMaxFileBytes are
// read.
bool CPcx::Load(const std::string& path) {
    m_pDib = std::make_unique<CDib>();
    const auto file = fileio::ReadRegularFile(path, dib::kMaxFileBytes);
    if (!file)
        return false;
    std::optional<dib::Block> block = DecodePcx(*file);
    return block && m_pDib->Attach(std::move(*block));
}
