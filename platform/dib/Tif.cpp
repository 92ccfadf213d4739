// CTif: the first page of a TIFF file, on libtiff.
//
// Strip-organised single-sample pages are read by scan lines: grey at 1, 2, 4, 8 or 16 bits (min-is-black
// or min-is-white) becomes 8-bit grey; palette pages at 1, 2, 4 or 8 bits follow the indexed rule of
// IndexedPalette.h. 16-bit grey is scaled by its significant bits (the bit width of the largest sample), so
// 12-bit sensor data in 16-bit samples keeps its full contrast. Every other page (RGB, YCbCr, CMYK, tiled,
// with extra samples) goes through libtiff's RGBA reader: grey pages give 8-bit grey, the rest 24-bit.
// Orientations 1 to 4 are honoured.

#include "platform/dib/ImageLoaders.h"

#include "platform/dib/DibBlock.h"
#include "platform/dib/DibGeometry.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/IndexedPalette.h"
#include "platform/fileio/InputFile.h"

#include <tiffio.h>

#include <bit>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <vector>

namespace {

int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
} // handled: nothing on stderr

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// libtiff reads through the descriptor of the checked file; the handle owns it once open.
TiffHandle OpenQuietly(fileio::InputFile& file, const std::string& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(dib::kMaxPixelBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TiffHandle tif(TIFFFdOpenExt(file.Descriptor(), path.c_str(), "r", options));
    TIFFOpenOptionsFree(options);
    if (tif)
        file.Release();
    return tif;
}

struct Page {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
};

std::uint8_t Sample(const std::uint8_t* line, std::uint32_t x, int bits) {
    if (bits == 8)
        return line[x];
    const std::uint32_t bit = x * static_cast<std::uint32_t>(bits);
    return static_cast<std::uint8_t>((line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
}

// Reads every scan line into `line`, calling row(y) after each.
template <typename Row>
bool ForEachLine(TIFF* tif, const Page& page, std::vector<std::uint8_t>& line, Row row) {
    const tmsize_t size = TIFFScanlineSize(tif);
    const auto needed = (static_cast<std::uint64_t>(page.width) * page.bits * page.samples + 7) / 8;
    if (size <= 0 || static_cast<std::uint64_t>(size) < needed)
        return false;
    line.assign(static_cast<std::size_t>(size), 0);
    for (std::uint32_t y = 0; y < page.height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return false;
        row(y);
    }
    return true;
}

std::optional<dib::Block> ReadGrey(TIFF* tif, const Page& page) {
    std::optional<dib::Block> block =
        dib::MakeBlock(static_cast<std::int32_t>(page.width), static_cast<std::int32_t>(page.height), 8);
    if (!block)
        return std::nullopt;
    const DibView out = dib::ViewOf(*block).Reversed();
    const bool invert = page.photometric == PHOTOMETRIC_MINISWHITE;
    std::vector<std::uint8_t> line;
    if (page.bits == 16) {
        if (!dib::WorkBufferFits(std::uint64_t{page.width} * page.height * 2))
            return std::nullopt;
        std::vector<std::uint16_t> samples(static_cast<std::size_t>(page.width) * page.height);
        std::uint16_t largest = 0;
        const bool ok = ForEachLine(tif, page, line, [&](std::uint32_t y) {
            std::uint16_t* d = samples.data() + static_cast<std::size_t>(y) * page.width;
            std::memcpy(d, line.data(), static_cast<std::size_t>(page.width) * 2); // libtiff gives host order
            for (std::uint32_t x = 0; x < page.width; ++x)
                largest = std::max(largest, d[x]);
        });
        if (!ok)
            return std::nullopt;
        const std::uint32_t top = (1u << std::bit_width(largest)) - 1;
        for (std::uint32_t y = 0; y < page.height; ++y) {
            const std::uint16_t* s = samples.data() + static_cast<std::size_t>(y) * page.width;
            std::uint8_t* d = out.Row(static_cast<std::int32_t>(y));
            for (std::uint32_t x = 0; x < page.width; ++x) {
                const auto g = static_cast<std::uint8_t>(top == 0 ? 0 : (s[x] * 255u + top / 2) / top);
                d[x] = invert ? static_cast<std::uint8_t>(255 - g) : g;
            }
        }
        return block;
    }
    const std::uint32_t top = (1u << page.bits) - 1;
    std::uint8_t levels[256];
    for (std::uint32_t v = 0; v <= top; ++v) {
        const auto g = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
        levels[v] = invert ? static_cast<std::uint8_t>(255 - g) : g;
    }
    const bool ok = ForEachLine(tif, page, line, [&](std::uint32_t y) {
        std::uint8_t* d = out.Row(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < page.width; ++x)
            d[x] = levels[Sample(line.data(), x, page.bits)];
    });
    return ok ? std::move(block) : std::nullopt;
}

std::optional<dib::Block> ReadPalette(TIFF* tif, const Page& page) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || !red || !green || !blue)
        return std::nullopt;
    const int count = 1 << page.bits;
    // Some writers store 8-bit values in the 16-bit table.
    bool eightBit = true;
    for (int i = 0; i < count; ++i)
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    const int shift = eightBit ? 0 : 8;
    dib::IndexedPalette palette(count);
    for (int i = 0; i < count; ++i)
        palette.Set(i, static_cast<std::uint8_t>(red[i] >> shift),
                    static_cast<std::uint8_t>(green[i] >> shift),
                    static_cast<std::uint8_t>(blue[i] >> shift));
    const int outBits = palette.OutputBitCount(page.bits);
    std::optional<dib::Block> block = dib::MakeBlock(static_cast<std::int32_t>(page.width),
                                                     static_cast<std::int32_t>(page.height), outBits);
    if (!block)
        return std::nullopt;
    const DibView out = dib::ViewOf(*block).Reversed();
    std::vector<std::uint8_t> line, indices(page.width);
    const bool ok = ForEachLine(tif, page, line, [&](std::uint32_t y) {
        for (std::uint32_t x = 0; x < page.width; ++x)
            indices[x] = Sample(line.data(), x, page.bits);
        palette.MapRow(indices.data(), indices.size(), out.Row(static_cast<std::int32_t>(y)), outBits);
    });
    return ok ? std::move(block) : std::nullopt;
}

std::optional<dib::Block> ReadRgba(TIFF* tif, const Page& page) {
    char message[1024] = {};
    if (TIFFRGBAImageOK(tif, message) != 1)
        return std::nullopt;
    const bool grey =
        page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE;
    std::optional<dib::Block> block = dib::MakeBlock(static_cast<std::int32_t>(page.width),
                                                     static_cast<std::int32_t>(page.height), grey ? 8 : 24);
    if (!block)
        return std::nullopt;
    if (!dib::WorkBufferFits(std::uint64_t{page.width} * page.height * 4))
        return std::nullopt;
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(page.width) * page.height);
    if (TIFFReadRGBAImageOriented(tif, page.width, page.height, raster.data(), ORIENTATION_TOPLEFT, 1) != 1)
        return std::nullopt;
    const DibView out = dib::ViewOf(*block).Reversed();
    for (std::uint32_t y = 0; y < page.height; ++y) {
        const std::uint32_t* s = raster.data() + static_cast<std::size_t>(y) * page.width;
        std::uint8_t* d = out.Row(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < page.width; ++x) {
            if (grey) {
                d[x] = static_cast<std::uint8_t>(TIFFGetR(s[x]));
            } else {
                d[3 * x + 0] = static_cast<std::uint8_t>(TIFFGetB(s[x]));
                d[3 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(s[x]));
                d[3 * x + 2] = static_cast<std::uint8_t>(TIFFGetR(s[x]));
            }
        }
    }
    return block;
}

std::optional<dib::Block> DecodeTiff(const std::string& path) {
    fileio::InputFile file(path);
    if (!file.Ok())
        return std::nullopt;
    TiffHandle tif = OpenQuietly(file, path);
    if (!tif)
        return std::nullopt;
    Page page;
    if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &page.width) != 1 ||
        TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &page.height) != 1)
        return std::nullopt;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &page.bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &page.samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &page.planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &page.orientation);
    if (TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &page.photometric) != 1)
        page.photometric = page.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (!dib::SidesFit(page.width, page.height))
        return std::nullopt;

    const bool lines = !TIFFIsTiled(tif.get()) && page.samples == 1;
    const bool greyBits = page.bits == 1 || page.bits == 2 || page.bits == 4 || page.bits == 8;
    std::optional<dib::Block> block;
    bool oriented = false;
    if (lines && (page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE) &&
        (greyBits || page.bits == 16)) {
        block = ReadGrey(tif.get(), page);
    } else if (lines && page.photometric == PHOTOMETRIC_PALETTE && greyBits) {
        block = ReadPalette(tif.get(), page);
    } else {
        block = ReadRgba(tif.get(), page);
        oriented = true; // the RGBA reader has turned the page upright
    }
    if (block && !oriented) {
        const DibView stored = dib::ViewOf(*block);
        if (page.orientation == ORIENTATION_TOPRIGHT || page.orientation == ORIENTATION_BOTRIGHT)
            dib::MirrorRows(stored);
        if (page.orientation == ORIENTATION_BOTRIGHT || page.orientation == ORIENTATION_BOTLEFT)
            dib::ReverseRows(stored);
    }
    return block;
}

} // namespace

bool CTif::Load(const std::string& path) {
    m_pDib = std::make_unique<CDib>();
    std::optional<dib::Block> block = DecodeTiff(path);
    return block && m_pDib->Attach(std::move(*block));
}
