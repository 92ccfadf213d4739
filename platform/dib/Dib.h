#pragma once
// CDib: a picture held as a packed device-independent bitmap in memory.
//
// The packed block is laid out as in a BMP file without its 14-byte file header:
// a 40-byte BITMAPINFOHEADER, the colour table (256 entries for 8-bit, none for 24-bit),
// then the rows, bottom row first, each padded to a multiple of 4 bytes.
// After any load a picture is either 8-bit with the grey ramp palette or 24-bit BGR.
// Every operation on an empty picture does nothing and reports failure.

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
    ~CDib() = default;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;
    CDib(CDib&&) noexcept = default;
    CDib& operator=(CDib&&) noexcept = default;

    // BMP files. Load takes 1/4/8/16/24/32-bit, BI_RGB and BI_BITFIELDS, bottom-up and top-down;
    // Save writes BI_RGB with a positive height.
    bool Load(const std::string& path);
    bool Save(const std::string& path) const;

    bool IsEmpty() const { return m_block.empty(); }
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;
    int GetBitCount() const;

    // Null when empty. The block stays owned by the picture.
    const Block* GetHandle() const { return IsEmpty() ? nullptr : &m_block; }
    // Takes ownership of a packed bitmap; fails (and leaves the picture empty) on a malformed block.
    bool Attach(Block&& block);
    // Empties the picture, then copies the packed bitmap at `packed` (of `size` bytes).
    bool Create(const std::uint8_t* packed, std::size_t size);
    // A new empty picture of the given size: 8-bit grey ramp or 24-bit, pixels zero.
    bool Create(std::int32_t width, std::int32_t height, int bitCount);
    // Hands the block to the caller; the picture is empty afterwards.
    Block Detach();
    void Destroy() { m_block.clear(); m_block.shrink_to_fit(); }
    std::unique_ptr<CDib> Clone() const;

    // Geometry and format.
    bool ConvertFormat(int bitCount);              // 8 or 24
    bool ChangeImageSize(std::int32_t w, std::int32_t h); // w or h <= 0 gives an empty picture
    bool Rotate90();
    bool Rotate180();
    bool Rotate270();
    bool FlipHorz();
    bool FlipVert();

    // Colour and tone, -100..100 (0 changes nothing) and -255..255 for the colour channels.
    bool AdjustBrightness(int value);
    bool AdjustContrast(int value);
    bool AdjustColor(int reserved, int red, int green, int blue);
    bool ChangeToGrayscale(int reserved, double redWeight, double greenWeight, double blueWeight);
    bool CorrectGamma(double gamma);
    bool Negative();

    // Filters.
    bool LowPass(int size, int strength);
    bool HighPass(int size, int strength);
    bool DifferenceEdegeDetect();
    bool MedianFilter();
    bool Embossment(int level);

    // Raw access for the image store and the display.
    const std::uint8_t* GetBits() const;  // first stored (bottom) row, null when empty
    std::uint8_t* GetBits();
    std::size_t GetStride() const;        // bytes per stored row, padded to 4
    // The picture as top-down 0xFFRRGGBB pixels, width*height entries, for drawing.
    std::vector<std::uint32_t> ToArgb32TopDown() const;

private:
    Block m_block;
};
