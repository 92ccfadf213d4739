#include "acquire/XrayBitmap.h"

#include "acquire/XrayFrameSize.h"
#include "acquire/XrayWindowLevels.h"
#include "platform/dib/BmpHeaders.h"
#include "platform/fileio/AtomicFile.h"

#include <array>
#include <cstddef>
#include <vector>

#include <unistd.h>

namespace {

// The window mapping of every 16-bit value, computed once per frame.
std::array<std::uint8_t, 65536> WindowTable(WindowLevels levels) {
    std::array<std::uint8_t, 65536> table{};
    for (std::size_t s = 0; s < table.size(); ++s)
        table[s] = MapToWindow(static_cast<std::uint16_t>(s), levels);
    return table;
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

    // The headers as this bitmap's format fixes them: compression, image size, resolutions and
    // colour counts all 0, then the grey ramp. Rows need no padding (rowWidth is a multiple of 4).
    dib::BmpInfoFields fields;
    fields.width = rowWidth;
    fields.height = size.height;
    fields.bitCount = 8;
    const std::size_t pixelBytes = static_cast<std::size_t>(rowWidth) * static_cast<std::size_t>(size.height);
    const std::vector<std::uint8_t> prefix = dib::BmpFilePrefix(fields, pixelBytes);

    std::vector<std::uint8_t> pixels(pixelBytes);
    const auto table = WindowTable(FindWindowLevels(samples, size.width, size.height, rowWidth));
    std::uint8_t* out = pixels.data();
    for (int r = 0; r < size.height; ++r) {
        const std::uint16_t* row = samples.data() + static_cast<std::size_t>(r) * size.width;
        for (int c = 0; c < rowWidth; ++c)
            *out++ = table[row[c]];
    }
    // Nothing half-written, and no stale frame, is ever left to be taken for this one. The file is
    // only handed over to be read back at once and stored as a picture, so it is not flushed to the
    // disk.
    fileio::WritePolicy policy;
    policy.durable = false;
    if (fileio::WriteFileAtomically(path, {prefix, pixels}, policy))
        return true;
    ::unlink(path.c_str());
    return false;
}
