#include "acquire/XrayBitmap.h"

#include "acquire/XrayFrameSize.h"
#include "acquire/XrayWindowLevels.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kPaletteBytes = 256 * 4;
constexpr std::size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes; // 1078

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

void PutHeaders(std::vector<std::uint8_t>& out, int rowWidth, int height) {
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, kPixelOffset);
    Put32(out, 14, kInfoHeaderBytes);
    Put32(out, 18, static_cast<std::uint32_t>(rowWidth));
    Put32(out, 22, static_cast<std::uint32_t>(height));
    Put16(out, 26, 1);
    Put16(out, 28, 8);
    // Compression, image size, resolutions and colour counts stay 0.
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t at = kFileHeaderBytes + kInfoHeaderBytes + i * 4;
        out[at] = out[at + 1] = out[at + 2] = static_cast<std::uint8_t>(i);
        out[at + 3] = 0;
    }
}

// The window mapping of every 16-bit value, computed once per frame.
std::array<std::uint8_t, 65536> WindowTable(WindowLevels levels) {
    std::array<std::uint8_t, 65536> table{};
    for (std::size_t s = 0; s < table.size(); ++s)
        table[s] = MapToWindow(static_cast<std::uint16_t>(s), levels);
    return table;
}

bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return true;
    ::unlink(path.c_str());
    return false;
}

} // namespace

bool WriteXrayBitmap(std::span<const std::uint16_t> samples, std::uint32_t rawByteCount,
                     const std::string& path) {
    const XrayFrameSize size = GetSensorImageSize(rawByteCount);
    if (samples.size() < size.SampleCount()) {
        ::unlink(path.c_str());
        return false;
    }
    const int rowWidth = size.RowWidth();

    std::vector<std::uint8_t> bytes(kPixelOffset + static_cast<std::size_t>(rowWidth) * size.height);
    PutHeaders(bytes, rowWidth, size.height);

    const auto table = WindowTable(FindWindowLevels(samples, size.width, size.height, rowWidth));
    std::uint8_t* out = bytes.data() + kPixelOffset;
    for (int r = 0; r < size.height; ++r) {
        const std::uint16_t* row = samples.data() + static_cast<std::size_t>(r) * size.width;
        for (int c = 0; c < rowWidth; ++c)
            *out++ = table[row[c]];
    }
    return WriteAll(path, bytes);
}
