#pragma once
// Helpers of the picture tests: pictures built from a pixel function, pixels read back top-down, and a
// fresh temporary working directory per test that touches files.

#include "platform/dib/Dib.h"

#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace dibtest {

// Pixel values as 0xRRGGBB; an 8-bit picture's grey level g reads as 0xgggggg.
using PixelFn = std::function<std::uint32_t(int x, int y)>;

inline std::uint32_t Grey(std::uint32_t g) {
    return g * 0x010101u;
}

// A picture whose top-down pixel (x, y) is f(x, y); for 8-bit pictures the blue byte is the grey level.
inline CDib MakePicture(int bitCount, int width, int height, const PixelFn& f) {
    CDib dib;
    EXPECT_TRUE(dib.Create(width, height, bitCount));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib.GetBits() + static_cast<std::size_t>(height - 1 - y) * dib.GetStride();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = f(x, y);
            if (bitCount == 8) {
                row[x] = static_cast<std::uint8_t>(v);
            } else {
                row[3 * x + 0] = static_cast<std::uint8_t>(v);
                row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
            }
        }
    }
    return dib;
}

// Top-down pixel (x, y) as 0xRRGGBB.
inline std::uint32_t PixelAt(const CDib& dib, int x, int y) {
    const std::uint8_t* row =
        dib.GetBits() + static_cast<std::size_t>(dib.GetHeight() - 1 - y) * dib.GetStride();
    if (dib.GetBitCount() == 8)
        return Grey(row[x]);
    return (std::uint32_t{row[3 * x + 2]} << 16) | (std::uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
}

// Compares every pixel with f; returns a description of the first difference, empty when equal.
inline std::string Differences(const CDib& dib, int width, int height, const PixelFn& f) {
    if (dib.GetWidth() != width || dib.GetHeight() != height)
        return "size " + std::to_string(dib.GetWidth()) + "x" + std::to_string(dib.GetHeight()) +
               ", expected " + std::to_string(width) + "x" + std::to_string(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (PixelAt(dib, x, y) != f(x, y)) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "pixel (%d,%d) is %06X, expected %06X", x, y,
                              PixelAt(dib, x, y), f(x, y));
                return buf;
            }
    return {};
}

inline bool SameBlock(const CDib& a, const CDib& b) {
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty();
    return *a.GetHandle() == *b.GetHandle();
}

using ScratchDir = testsupport::ScratchDirTest;

// Little-endian writers for hand-made fixtures.
inline void Le16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Le32(std::string& s, std::uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

} // namespace dibtest
