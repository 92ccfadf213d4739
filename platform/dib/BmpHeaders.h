#pragma once
// The one writer of BMP headers and of the grey colour table: the picture class's blocks and files,
// the DICOM reader's rendering and the X-ray bitmap all take their header bytes from here, each with
// the field values that its format fixes.
//
// A BMP file is a 14-byte file header, a 40-byte information header, for 8 bits a 256-entry colour
// table (blue, green, red, 0 each), then the rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dib {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kGreyTableSize = 256 * 4;

// The fields of the information header that writers choose (planes is 1 and compression BI_RGB).
struct BmpInfoFields {
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: the first row stored is the bottom row
    int bitCount = 8;        // 8 (followed by the grey table) or 24
    std::uint32_t imageSize = 0;
    std::int32_t xPixelsPerMeter = 0;
    std::int32_t yPixelsPerMeter = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t coloursImportant = 0;
};

// Bytes from the file's start to its rows: the headers, and the grey table for 8 bits.
inline std::size_t BmpPixelOffset(int bitCount) {
    return kFileHeaderSize + kInfoHeaderSize + (bitCount == 8 ? kGreyTableSize : 0);
}

// The 40-byte information header at `at`.
void PutBmpInfoHeader(std::uint8_t* at, const BmpInfoFields& fields);
// The 14-byte file header of a file of `fileSize` bytes whose rows start at `pixelOffset`.
std::array<std::uint8_t, kFileHeaderSize> BmpFileHeaderFor(std::uint32_t fileSize, std::uint32_t pixelOffset);
// The grey ramp colour table at `table` (256 entries of i, i, i, 0).
void WriteGreyTable(std::uint8_t* table);

// Everything before the rows of a file holding `pixelBytes` bytes of rows: both headers, and for
// 8 bits the grey table.
std::vector<std::uint8_t> BmpFilePrefix(const BmpInfoFields& fields, std::size_t pixelBytes);

} // namespace dib
