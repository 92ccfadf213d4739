#include "acquire/XrayBitmap.h"

#include "acquire/XrayFrameSize.h"
#include "acquire/XrayWindowLevels.h"
#include "platform/dib/BmpHeaders.h"
#include "platform/fileio/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include <unistd.h>

namespace {

// Rows are mapped into a piece of this size and written from there while it is still in the cache.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

bool WritePixels(fileio::AtomicFile& file, std::span<const std::uint16_t> samples, int width, int height,
                 int rowWidth, WindowLevels levels) {
    const auto row = static_cast<std::size_t>(rowWidth);
    const std::size_t rowsPerPiece = std::max<std::size_t>(1, kPieceBytes / std::max<std::size_t>(row, 1));
    std::vector<std::uint8_t> piece(rowsPerPiece * row);
    for (int r = 0; r < height;) {
        const int rows =
            static_cast<int>(std::min<std::size_t>(rowsPerPiece, static_cast<std::size_t>(height - r)));
        for (int k = 0; k < rows; ++k)
            MapToWindow(samples.data() + static_cast<std::size_t>(r + k) * static_cast<std::size_t>(width),
                        row, levels, piece.data() + static_cast<std::size_t>(k) * row);
        if (!file.Write(piece.data(), static_cast<std::size_t>(rows) * row))
            return false;
        r += rows;
    }
    return true;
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

    const WindowLevels levels = FindWindowLevels(samples, size.width, size.height, rowWidth);
    // Nothing half-written, and no stale frame, is ever left to be taken for this one. The file is
    // only handed over to be read back at once and stored as a picture, so it is not flushed to the
    // disk.
    fileio::WritePolicy policy;
    policy.durable = false;
    fileio::AtomicFile file(path, policy);
    if (file.Write(prefix.data(), prefix.size()) &&
        WritePixels(file, samples, size.width, size.height, rowWidth, levels) && file.Commit())
        return true;
    ::unlink(path.c_str());
    return false;
}
