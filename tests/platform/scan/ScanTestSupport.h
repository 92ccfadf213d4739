/*
 * Shared helpers for the scanner tests. ScanScratchDir adds a sorted listing of the current
 * working folder, so a test can check which files a writer left behind. ReadTiff opens a file with
 * libtiff, copies its header tags into a TiffImage and reads every scanline into rows, which tests
 * compare with the bytes they wrote.
 */
#pragma once
// Helpers of the scanner tests: a fresh working folder per test, and a TIFF read back with
// libtiff (header fields and raw scanlines).

#include "tests/support/ScratchDirTest.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ScanScratchDir : public testsupport::ScratchDirTest {
protected:
    // The names in the working folder, hidden temporary files included.
    static std::vector<std::string> Files() {
        std::vector<std::string> names;
        // directory_iterator gives no fixed order and skips "." and "..", so the names are sorted
        // to compare equal with a literal vector.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// TIFFGetField writes nothing when a tag is absent, so any missing field stays 0.
struct TiffImage {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, photometric = 0;
    float xdpi = 0;
    std::vector<std::vector<std::uint8_t>> rows;
};

inline std::optional<TiffImage> ReadTiff(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return std::nullopt;
    TiffImage image;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image.height);
    // When the tag is absent, the Defaulted form gives the TIFF default instead, which is 1 for
    // both bits and samples.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &image.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &image.samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &image.photometric);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &image.xdpi);
    // The buffer is one scanline without padding. For example, 10 pixels at 1 bit give 2 bytes, so
    // a writer's padding byte never shows up in rows.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // On a negative result the file is closed and nothing is returned, so a caller never sees
        // a half-read image.
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
            TIFFClose(tiff);
            return std::nullopt;
        }
        image.rows.push_back(row);
    }
    TIFFClose(tiff);
    return image;
}
