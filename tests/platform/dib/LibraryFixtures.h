/*
 * Each writer builds its file row by row from a caller's callback, a SampleFn for JPEG and TIFF
 * and an index function for GIF, and reports success as one bool. TiffPage holds the tags of one
 * page. SetPageTags applies them, then WriteTiff packs the pixels through PackRow into strips or
 * 16 x 16 tiles, while WriteTiffWithStoredStrips skips PackRow and stores the given bytes
 * unchanged. GIF frames share one global colour table built by MakeMap and may add a local one. No
 * writer keeps state between calls.
 */
#pragma once
// Writers of JPEG, TIFF and GIF fixtures through the libraries themselves, so the loaders are
// checked against files that an independent writer made.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

namespace dibtest {

// sample(x, y, s): sample s of pixel (x, y), top-down.
using SampleFn = std::function<std::uint32_t(int x, int y, int s)>;

// Each value from sample is cut to its low 8 bits, one byte per component, interleaved across x.
// Quality goes through jpeg_set_quality with baseline forcing, and arithmetic selects arithmetic
// coding in place of Huffman.
inline bool WriteJpeg(const std::string& path, int width, int height, J_COLOR_SPACE space, int components,
                      const SampleFn& sample, int quality = 100, bool progressive = false,
                      bool arithmetic = false) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // jpeg_std_error's default handler exits the process on a library error instead of returning,
    // so only fopen and fclose failures come back as false.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // jpeg_set_defaults picks its component settings from in_color_space, so it must follow that
    // assignment; the quality, sampling and progression changes below then override those
    // defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (components == 3) { // full-resolution colour, so flat blocks stay flat up to their edges
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    if (progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // One scanline buffer is reused for every row, width * components bytes, e.g. 24 x 3 = 72 for
    // a 24-pixel RGB row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width * components));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < components; ++s)
                row[static_cast<std::size_t>(x * components + s)] =
                    static_cast<std::uint8_t>(sample(x, y, s));
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffered output is flushed here, so a write error such as a full disk shows up in fclose's
    // result.
    return std::fclose(f) == 0;
}

// The defaults describe a 5 x 3 uncompressed 8-bit grey page, top-left oriented, in contiguous
// strips.
struct TiffPage {
    std::uint32_t width = 5, height = 3;
    std::uint16_t bits = 8, samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    bool tiled = false;
    // SetPageTags splits this into three equal thirds, n = size / 3 entries per channel.
    std::vector<std::uint16_t> colourMap; // red, then green, then blue entries
    // PackRow calls this only for x below width and fills columns beyond it with 0.
    SampleFn sample;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT; // SAMPLEFORMAT_INT: sample() gives two's complement
    std::optional<double> minSample, maxSample;     // SMinSampleValue, SMaxSampleValue
};

// Packs samples [first, first + count) of row y of `page` (bits each, MSB first).
inline void PackRow(const TiffPage& p, int y, int firstSample, int sampleCount, int x0, int n,
                    std::vector<std::uint8_t>& out) {
    // The row length in bits is rounded up to whole bytes and zero filled, so sub-byte samples can
    // be ORed in; e.g. 5 pixels of one 4-bit sample give 20 bits, or 3 bytes.
    const std::size_t bitsPerRow = static_cast<std::size_t>(n) * sampleCount * p.bits;
    out.assign((bitsPerRow + 7) / 8, 0);
    std::size_t bit = 0;
    for (int x = x0; x < x0 + n; ++x)
        for (int s = firstSample; s < firstSample + sampleCount; ++s) {
            // Tile rows reach past the page width, and those columns become 0 without a call to
            // sample.
            const std::uint32_t v = x < static_cast<int>(p.width) ? p.sample(x, y, s) : 0;
            if (p.bits == 16) {
                const auto h = static_cast<std::uint16_t>(v);
                std::memcpy(out.data() + bit / 8, &h, 2); // host order: libtiff swaps as needed
            } else if (p.bits == 8) {
                out[bit / 8] = static_cast<std::uint8_t>(v);
            } else {
                // For 1, 2 or 4 bits the value is shifted into its slot counted from the high bit;
                // e.g. 4 bits starting at bit 4 shift by 8 - 4 - 4 = 0, filling the low nibble.
                out[bit / 8] |= static_cast<std::uint8_t>(v << (8 - p.bits - bit % 8));
            }
            bit += p.bits;
        }
}

// The tags of page `p` (all but its strip or tile layout) on the directory being written.
inline void SetPageTags(TIFF* tif, const TiffPage& p) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, p.sampleFormat);
    // The sample range tags are written only when given, as doubles.
    if (p.minSample)
        TIFFSetField(tif, TIFFTAG_SMINSAMPLEVALUE, *p.minSample);
    if (p.maxSample)
        TIFFSetField(tif, TIFFTAG_SMAXSAMPLEVALUE, *p.maxSample);
    if (!p.colourMap.empty()) {
        const std::size_t n = p.colourMap.size() / 3;
        // TIFFTAG_COLORMAP takes three separate channel arrays, here the consecutive thirds of
        // colourMap.
        TIFFSetField(tif, TIFFTAG_COLORMAP, p.colourMap.data(), p.colourMap.data() + n,
                     p.colourMap.data() + 2 * n);
    }
}

// Pages become directories in order. After the first failure ok stays false and && skips every
// later write, but the file is still closed.
inline bool WriteTiff(const std::string& path, const std::vector<TiffPage>& pages) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return false;
    bool ok = true;
    for (const TiffPage& p : pages) {
        SetPageTags(tif, p);
        std::vector<std::uint8_t> buf;
        if (p.tiled) {
            // TIFFTileSize is read after the tile tags are set, so it reflects this page's depth
            // and samples.
            const int t = 16;
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, t);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, t);
            for (std::uint32_t ty = 0; ty < p.height; ty += t)
                for (std::uint32_t tx = 0; tx < p.width; tx += t) {
                    // A fresh zeroed tile for each position leaves rows past the page height as
                    // zeros in the bottom edge tiles.
                    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)), 0);
                    // rowBytes is the tile's bytes divided by its 16 rows; the min below keeps
                    // each copy within one tile row.
                    const std::size_t rowBytes = tile.size() / t;
                    for (int r = 0; r < t && ty + r < p.height; ++r) {
                        PackRow(p, static_cast<int>(ty) + r, 0, p.samples, static_cast<int>(tx), t, buf);
                        std::memcpy(tile.data() + r * rowBytes, buf.data(), std::min(rowBytes, buf.size()));
                    }
                    // tx and ty are the pixel origin of the tile, not tile numbers.
                    ok = ok && TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) >= 0;
                }
        } else {
            // Two rows per strip, so a page 3 rows high gets two strips, the second holding one
            // row.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
            const bool separate = p.planar == PLANARCONFIG_SEPARATE;
            // Separate planes write every row once per sample, passing the plane number to
            // TIFFWriteScanline; contiguous pages run this loop once with all samples packed
            // together.
            for (int s = 0; s < (separate ? p.samples : 1); ++s)
                for (std::uint32_t y = 0; y < p.height; ++y) {
                    PackRow(p, static_cast<int>(y), separate ? s : 0, separate ? 1 : p.samples, 0,
                            static_cast<int>(p.width), buf);
                    ok = ok && TIFFWriteScanline(tif, buf.data(), y, static_cast<std::uint16_t>(s)) >= 0;
                }
        }
        // Writing the directory ends the page, so the next pass starts a new one.
        ok = ok && TIFFWriteDirectory(tif) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// `count` bytes that the same `seed` always gives.
inline std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed) {
    // Each byte is the low 8 bits of one mt19937 draw; mt19937's sequence is fixed by the
    // standard, so a seed always gives the same bytes.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A one-page TIFF whose strips hold `strips` as they stand, under the page's compression (what a
// damaged file gives the decoder); with separate planes the strips of each plane follow one another.
inline bool WriteTiffWithStoredStrips(const std::string& path, const TiffPage& p,
                                      const std::vector<std::vector<std::uint8_t>>& strips) {
    const std::size_t planes = p.planar == PLANARCONFIG_SEPARATE ? p.samples : 1;
    // An empty list, or a count that does not divide evenly among the planes, is refused before
    // any file is created.
    if (strips.empty() || strips.size() % planes != 0)
        return false;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return false;
    SetPageTags(tif, p);
    const auto perPlane = static_cast<std::uint32_t>(strips.size() / planes);
    // Rows per strip are height / strips per plane rounded up; e.g. height 7 with 3 strips per
    // plane gives strips of 3, 3 and 1 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, (p.height + perPlane - 1) / perPlane);
    bool ok = true;
    // Strips are stored by index in list order, so with separate planes all strips of plane 0 come
    // first, then plane 1, and so on.
    for (std::size_t i = 0; i < strips.size(); ++i)
        ok = ok && TIFFWriteRawStrip(tif, static_cast<std::uint32_t>(i),
                                     const_cast<std::uint8_t*>(strips[i].data()),
                                     static_cast<tmsize_t>(strips[i].size())) >= 0;
    ok = ok && TIFFWriteDirectory(tif) == 1;
    TIFFClose(tif);
    return ok;
}

// WriteGif places every frame at the screen origin; an empty localMap leaves the frame on the
// global table.
struct GifFrame {
    int width = 5, height = 3;
    bool interlace = false;
    std::vector<std::uint32_t> localMap; // 0xRRGGBB, a power of two entries
    std::function<int(int x, int y)> index;
};

// Unpacks 0xRRGGBB values into giflib colours; an empty list gives nullptr, which WriteGif passes
// on as no table.
inline ColorMapObject* MakeMap(const std::vector<std::uint32_t>& colours) {
    if (colours.empty())
        return nullptr;
    std::vector<GifColorType> c;
    for (std::uint32_t v : colours)
        c.push_back({static_cast<GifByteType>(v >> 16), static_cast<GifByteType>(v >> 8),
                     static_cast<GifByteType>(v)});
    return GifMakeMapObject(static_cast<int>(c.size()), c.data());
}

inline bool WriteGif(const std::string& path, const std::vector<std::uint32_t>& globalMap,
                     const std::vector<GifFrame>& frames, bool graphicsControl = true) {
    int error = 0;
    // false lets an existing file be overwritten.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr)
        return false;
    // true selects the GIF89 header, the version that defines graphics control extensions.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(globalMap);
    // The screen size comes from frames[0], so frames must not be empty; colour resolution 8 and
    // background index 0.
    bool ok = EGifPutScreenDesc(gif, frames[0].width, frames[0].height, 8, 0, global) == GIF_OK;
    for (const GifFrame& f : frames) {
        if (graphicsControl) {
            const GifByteType gce[4] = {0x04, 10, 0, 0}; // disposal, delay, no transparency
            ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
        }
        ColorMapObject* local = MakeMap(f.localMap);
        ok = ok && EGifPutImageDesc(gif, 0, 0, f.width, f.height, f.interlace, local) == GIF_OK;
        GifFreeMapObject(local);
        std::vector<int> order;
        if (f.interlace) {
            // Interlaced rows go out in GIF's four-pass order, while index still gets true row
            // numbers; e.g. height 9 gives 0, 8, 4, 2, 6, 1, 3, 5, 7.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.height; y += step[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y)
                order.push_back(y);
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
        for (int y : order) {
            for (int x = 0; x < f.width; ++x)
                line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(f.index(x, y));
            ok = ok && EGifPutLine(gif, line.data(), f.width) == GIF_OK;
        }
    }
    // EGifCloseFile runs even when ok is already false, so the file is always closed.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(global);
    return ok;
}

} // namespace dibtest
