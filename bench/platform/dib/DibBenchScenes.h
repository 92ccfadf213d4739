#pragma once
// The two pictures every picture-operation benchmark runs on: a 1200 x 1600 8-bit picture (an
// intraoral X-ray) and a 4000 x 3000 24-bit one (a camera photo).
#include "platform/dib/Dib.h"

#include <cstddef>
#include <cstdint>

namespace dibbench {

struct Format {
    const char* name;
    int width, height, bits;
};
inline constexpr Format kFormats[] = {{"1200x1600x8", 1200, 1600, 8}, {"4000x3000x24", 4000, 3000, 24}};

// A smooth gradient with fine noise, like a real exposure (the filters see realistic data).
inline CDib MakeScene(const Format& f) {
    CDib dib;
    dib.Create(f.width, f.height, f.bits);
    std::uint32_t seed = 12345;
    const int channels = f.bits / 8;
    for (int y = 0; y < f.height; ++y) {
        std::uint8_t* row = dib.GetBits() + static_cast<std::size_t>(y) * dib.GetStride();
        for (int x = 0; x < f.width * channels; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int base = (x / channels * 160) / f.width + (y * 80) / f.height;
            row[x] = static_cast<std::uint8_t>(base + static_cast<int>(seed >> 28));
        }
    }
    return dib;
}

} // namespace dibbench
