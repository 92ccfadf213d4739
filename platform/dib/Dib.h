#pragma once
// CDib: a picture held as a packed device-independent bitmap in memory.
//
// The packed block is laid out as in a BMP file without its 14-byte file header:
// a 40-byte BITMAPINFOHEADER, the colour table (256 entries for 8-bit, none for 24-bit),
// then the rows, bottom row first, each padded to a multiple of 4 bytes.
// After any load a picture is either 8-bit with the grey ramp palette or 24-bit BGR.
// Every operation on an empty picture does nothing and reports failure.
// The pixel work lives in free functions over row views (DibView.h): DibGeometry.h, DibTone.h and
// DibFilters.h give the exact definitions; every operation is deterministic, so an edit history replays.

#include "platform/dib/ArgbPixels.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDib {
public:
    // The packed bitmap block: header, colour table, pixels.
    using Block = std::vector<std::uint8_t>;

    CDib() = default;
    ~CDib(); // a large block goes back for reuse (DibBlock.h)
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;
    CDib(CDib&&) noexcept = default;
    CDib& operator=(CDib&&) noexcept = default;

    // BMP files. Load takes 1/4/8/16/24/32-bit, BI_RGB and BI_BITFIELDS, bottom-up and top-down, from a
    // regular file only (a named pipe or a device is refused at once); a failed Load leaves the picture
    // empty, and the second form says why. Save writes BI_RGB with a positive height through a
    // temporary file renamed over the target, so a failed Save leaves the old file as it was.
    bool Load(const std::string& path);
    bool Load(const std::string& path, std::string* error);
    bool Save(const std::string& path) const;

    bool IsEmpty() const { return m_block.empty(); }
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;
    int GetBitCount() const;

    // Null when empty. The block stays owned by the picture.
    const Block* GetHandle() const { return IsEmpty() ? nullptr : &m_block; }
    // Takes ownership of a packed bitmap; fails (and leaves the picture empty) on a malformed block.
    // A block in another layout that Load would read (other depths, colour tables) is converted.
    bool Attach(Block&& block);
    // Empties the picture, then copies the packed bitmap at `packed` (of `size` bytes).
    bool Create(const std::uint8_t* packed, std::size_t size);
    // A new empty picture of the given size: 8-bit grey ramp or 24-bit, pixels zero.
    bool Create(std::int32_t width, std::int32_t height, int bitCount);
    // Hands the block to the caller; the picture is empty afterwards.
    Block Detach();
    void Destroy();
    std::unique_ptr<CDib> Clone() const; // never null: an empty picture clones to an empty picture

    // Geometry and format.
    bool ConvertFormat(int bitCount); // 8 or 24
    // w or h <= 0 empties the picture and returns false; a size beyond the limits leaves it unchanged.
    bool ChangeImageSize(std::int32_t w, std::int32_t h);
    bool Rotate90(); // clockwise as seen on screen; Rotate270 turns back
    bool Rotate180();
    bool Rotate270();
    bool FlipHorz();
    bool FlipVert();

    // Colour and tone, -100..100 (0 changes nothing) and -255..255 for the colour channels.
    bool AdjustBrightness(int value);
    bool AdjustContrast(int value);
    // Adds each amount to its channel; unequal amounts turn an 8-bit picture into a 24-bit one.
    bool AdjustColor(int reserved, int red, int green, int blue);
    // Always gives 8-bit grey; an 8-bit picture is already grey and stays as it is.
    bool ChangeToGrayscale(int reserved, double redWeight, double greenWeight, double blueWeight);
    bool CorrectGamma(double gamma);
    bool Negative();

    // Filters. size 3, 5 or 7; LowPass repeats `strength` (1..10) times, HighPass uses it as gain (1..10).
    bool LowPass(int size, int strength);
    bool HighPass(int size, int strength);
    bool DifferenceEdegeDetect();
    bool MedianFilter();
    bool Embossment(int level); // 0..1000, 100 = unit gain

    // Raw access for the image store and the display.
    const std::uint8_t* GetBits() const; // first stored (bottom) row, null when empty
    std::uint8_t* GetBits();
    std::size_t GetStride() const; // bytes per stored row, padded to 4
    // The picture as top-down 0xFFRRGGBB pixels, width*height entries, for drawing.
    ArgbPixels ToArgb32TopDown() const;
    // The same into `out`, which keeps its block when that is large enough: a fresh block of a large
    // picture costs more to fault in than the conversion itself.
    void ToArgb32TopDown(std::vector<std::uint32_t>& out) const;
    // The part of `width` × `height` pixels at (left, top), rows counted from the top, into `out`
    // (width * height entries, row after row); nothing when the part does not lie within the picture.
    void PartToArgb32TopDown(int left, int top, int width, int height, std::uint32_t* out) const;

private:
    Block m_block;
};
