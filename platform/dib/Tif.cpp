// CTif: the first page of a TIFF file, on libtiff.
//
// Strip-organised single-sample pages are read by scan lines: grey at 1, 2, 4, 8 or 16 bits (min-is-black
// or min-is-white) becomes 8-bit grey; palette pages at 1, 2, 4 or 8 bits follow the indexed rule of
// IndexedPalette.h. 16-bit grey, unsigned or signed (negative samples count as 0), is mapped to 8 bits
// as SampleRange.h says: by the declared SMinSampleValue/SMaxSampleValue, else from 0 to the bits that
// a robust top of the samples needs. Every other page (RGB, YCbCr, CMYK, tiled, with extra samples)
// goes through libtiff's RGBA reader, one strip or row of tiles at a time: grey pages give 8-bit grey,
// the rest 24-bit. Orientations 1 to 4 are honoured. Other signed and floating-point samples are refused.
//
// A damaged page fails cheaply: before any picture is made, every strip or tile must lie within the
// file and together they must be able to hold the page (byte for byte when uncompressed, within the
// largest expansion of the compression otherwise), and a codec must decode its compression. A strip or
// tile that cannot be decoded fails the page, whichever reader takes it.

#include "platform/dib/ImageLoaders.h"

#include "platform/dib/DibBlock.h"
#include "platform/dib/DibGeometry.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/IndexedPalette.h"
#include "platform/dib/SampleRange.h"
#include "platform/fileio/InputFile.h"

#include <tiffio.h>

#include <algorithm>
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
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
};

// The most bytes that one stored byte can give back under each compression; 0 where no bound is known
// (CCITT, JPEG and the rest), which leaves only the check that the strips lie within the file.
std::uint64_t LargestExpansion(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes repeat one byte up to 128 times
    case COMPRESSION_LZW:
        return 4096 * 8 / 9; // codes of at least 9 bits, each at most 4096 bytes long
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032; // the most that deflate's longest match gives per bit used
    default:
        return 0;
    }
}

// True when the strips (or tiles) of the current page lie within a file of `fileSize` bytes and can
// hold the page's samples.
bool FileCanHoldPage(TIFF* tif, const Page& page, std::uint64_t fileSize) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::uint64_t* offsets = nullptr;
    std::uint64_t* sizes = nullptr;
    if (count == 0 || TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) != 1 ||
        TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes) != 1 ||
        offsets == nullptr || sizes == nullptr)
        return false;
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (offsets[i] > fileSize || sizes[i] > fileSize - offsets[i])
            return false;
        stored += sizes[i];
    }
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const std::uint64_t expansion = LargestExpansion(compression);
    if (expansion == 0)
        return true;
    // Subsampled colour stores less than a sample a pixel for its colour: only brightness is counted.
    const std::uint64_t samples = page.photometric == PHOTOMETRIC_YCBCR ? 1 : page.samples;
    const std::uint64_t rowBytes = (std::uint64_t{page.width} * page.bits * samples + 7) / 8;
    return stored >= rowBytes * page.height / expansion;
}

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

// The range that the file declares for its samples, when it declares a usable one.
std::optional<dib::SampleRange> DeclaredRange(TIFF* tif) {
    double low = 0;
    double high = 0;
    const bool hasLow = TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &low) == 1;
    const bool hasHigh = TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &high) == 1;
    if (!hasLow && !hasHigh)
        return std::nullopt;
    dib::SampleRange range;
    range.low = hasLow ? static_cast<std::int32_t>(std::clamp(low, -32768.0, 65535.0)) : 0;
    range.high = hasHigh ? static_cast<std::int32_t>(std::clamp(high, -32768.0, 65535.0)) : 65535;
    if (range.high <= range.low)
        return std::nullopt;
    return range;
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
        // Signed samples keep their sign; negative ones count as 0 where no range is declared.
        const bool isSigned = page.sampleFormat == SAMPLEFORMAT_INT;
        auto value = [isSigned](std::uint16_t raw) {
            return isSigned ? std::int32_t{static_cast<std::int16_t>(raw)} : std::int32_t{raw};
        };
        std::vector<std::uint16_t> samples(static_cast<std::size_t>(page.width) * page.height);
        dib::SampleHistogram histogram(65536, 0);
        const bool ok = ForEachLine(tif, page, line, [&](std::uint32_t y) {
            std::uint16_t* d = samples.data() + static_cast<std::size_t>(y) * page.width;
            std::memcpy(d, line.data(), static_cast<std::size_t>(page.width) * 2); // libtiff gives host order
            for (std::uint32_t x = 0; x < page.width; ++x)
                ++histogram[static_cast<std::size_t>(std::max(value(d[x]), 0))];
        });
        if (!ok)
            return std::nullopt;
        const dib::SampleRange range = DeclaredRange(tif).value_or(dib::RobustRange(histogram));
        for (std::uint32_t y = 0; y < page.height; ++y) {
            const std::uint16_t* s = samples.data() + static_cast<std::size_t>(y) * page.width;
            std::uint8_t* d = out.Row(static_cast<std::int32_t>(y));
            for (std::uint32_t x = 0; x < page.width; ++x) {
                const std::uint8_t g = range.Level(value(s[x]));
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

// True when libtiff's RGBA reader turns the page upside down to give it top row first.
bool FlippedVertically(std::uint16_t orientation) {
    return orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT ||
           orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;
}

struct RgbaImage {
    TIFFRGBAImage image{};
    bool begun = false;
    ~RgbaImage() {
        if (begun)
            TIFFRGBAImageEnd(&image);
    }
};

// The page through libtiff's RGBA reader, one band of strips (or row of tiles) at a time, so the
// work buffer holds a band, not the page.
std::optional<dib::Block> ReadRgba(TIFF* tif, const Page& page) {
    char message[1024] = {};
    if (TIFFRGBAImageOK(tif, message) != 1)
        return std::nullopt;
    const bool grey =
        page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE;
    std::uint32_t band = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<std::uint32_t>(band, 1, page.height);
    if (!dib::WorkBufferFits(std::uint64_t{page.width} * band * 4))
        return std::nullopt;
    std::optional<dib::Block> block = dib::MakeBlock(static_cast<std::int32_t>(page.width),
                                                     static_cast<std::int32_t>(page.height), grey ? 8 : 24);
    if (!block)
        return std::nullopt;
    RgbaImage rgba;
    // Stop on the first strip or tile that cannot be decoded: otherwise it is left black and the
    // page is given as read.
    if (TIFFRGBAImageBegin(&rgba.image, tif, 1, message) != 1)
        return std::nullopt;
    rgba.begun = true;
    rgba.image.req_orientation = ORIENTATION_TOPLEFT;
    const bool flipped = FlippedVertically(page.orientation);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(page.width) * band);
    const DibView out = dib::ViewOf(*block).Reversed();
    for (std::uint32_t first = 0; first < page.height; first += band) {
        // Rows first .. first + n of the file, turned upright within the band.
        const std::uint32_t n = std::min(band, page.height - first);
        rgba.image.row_offset = static_cast<int>(first);
        rgba.image.col_offset = 0;
        if (TIFFRGBAImageGet(&rgba.image, raster.data(), page.width, n) != 1)
            return std::nullopt;
        const std::uint32_t top = flipped ? page.height - first - n : first;
        for (std::uint32_t r = 0; r < n; ++r) {
            const std::uint32_t* s = raster.data() + static_cast<std::size_t>(r) * page.width;
            std::uint8_t* d = out.Row(static_cast<std::int32_t>(top + r));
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
    }
    return block;
}

std::optional<dib::Block> DecodeTiff(const std::string& path) {
    fileio::InputFile file(path);
    if (!file.Ok())
        return std::nullopt;
    const std::uint64_t fileSize = file.Size();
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
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &page.sampleFormat);
    if (TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &page.photometric) != 1)
        page.photometric = page.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // A compression that no codec here decodes fails at its first strip: refused before anything is
    // made for the page.
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (!dib::SidesFit(page.width, page.height) || page.bits == 0 || page.samples == 0 ||
        TIFFIsCODECConfigured(compression) != 1 || !FileCanHoldPage(tif.get(), page, fileSize))
        return std::nullopt;
    // Samples are unsigned, apart from 16-bit grey samples, which may carry a sign.
    const bool unsignedSamples =
        page.sampleFormat == SAMPLEFORMAT_UINT || page.sampleFormat == SAMPLEFORMAT_VOID;

    const bool lines = !TIFFIsTiled(tif.get()) && page.samples == 1;
    const bool greyBits = page.bits == 1 || page.bits == 2 || page.bits == 4 || page.bits == 8;
    const bool greyLines =
        lines && (page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE);
    if (!unsignedSamples && !(greyLines && page.bits == 16 && page.sampleFormat == SAMPLEFORMAT_INT))
        return std::nullopt;
    std::optional<dib::Block> block;
    bool oriented = false;
    if (greyLines && (greyBits || page.bits == 16)) {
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
