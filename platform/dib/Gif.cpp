// CGif: the first frame of a GIF file, on giflib. The frame keeps its own size (not the logical
// screen's); interlaced frames are put back in order; a frame without any colour table uses the grey ramp.
// A file too short for the frame it claims fails before the picture is made: an LZW code takes at
// least 3 bits and gives back at most 4096 pixels.

#include "platform/dib/ImageLoaders.h"

#include "platform/dib/DibBlock.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/IndexedPalette.h"
#include "platform/fileio/InputFile.h"

#include <gif_lib.h>

#include <optional>
#include <vector>

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

dib::IndexedPalette PaletteOf(const ColorMapObject* map) {
    if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0) {
        dib::IndexedPalette grey(256);
        for (int i = 0; i < 256; ++i)
            grey.Set(i, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                     static_cast<std::uint8_t>(i));
        return grey;
    }
    dib::IndexedPalette palette(std::min(map->ColorCount, 256));
    for (int i = 0; i < palette.Count(); ++i)
        palette.Set(i, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    return palette;
}

constexpr std::uint64_t kMostPixelsAByte = 4096 * 8 / 3;

std::optional<dib::Block> ReadFrame(GifFileType* gif, std::uint64_t fileBytes) {
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return std::nullopt;
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0 ||
        std::uint64_t(desc.Width) * std::uint64_t(desc.Height) > fileBytes * kMostPixelsAByte)
        return std::nullopt;
    const dib::IndexedPalette palette = PaletteOf(desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap);
    const int outBits = palette.OutputBitCount(8);
    if (!dib::PictureFits(desc.Width, desc.Height, outBits))
        return std::nullopt;
    std::optional<dib::Block> block = dib::MakeBlock(desc.Width, desc.Height, outBits);
    if (!block)
        return std::nullopt;
    const DibView out = dib::ViewOf(*block).Reversed();
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    auto readRow = [&](int y) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
            return false;
        palette.MapRow(line.data(), line.size(), out.Row(y), outBits);
        return true;
    };
    if (desc.Interlace) {
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < desc.Height; y += kStep[pass])
                if (!readRow(y))
                    return std::nullopt;
    } else {
        for (int y = 0; y < desc.Height; ++y)
            if (!readRow(y))
                return std::nullopt;
    }
    return block;
}

std::optional<dib::Block> DecodeGif(const std::string& path) {
    fileio::InputFile file(path);
    if (!file.Ok())
        return std::nullopt;
    const std::uint64_t fileBytes = file.Size();
    int error = 0;
    GifHandle gif(DGifOpenFileHandle(file.Release(), &error)); // closes the descriptor when it fails
    if (!gif)
        return std::nullopt;
    // Frames are preceded by any number of extension blocks, which are skipped.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return std::nullopt;
        if (record == IMAGE_DESC_RECORD_TYPE)
            return ReadFrame(gif.get(), fileBytes);
        if (record != EXTENSION_RECORD_TYPE)
            return std::nullopt; // the file ends before any frame
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR)
            return std::nullopt;
        while (extension != nullptr)
            if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR)
                return std::nullopt;
    }
}

} // namespace

bool CGif::Load(const std::string& path) {
    m_pDib = std::make_unique<CDib>();
    std::optional<dib::Block> block = DecodeGif(path);
    return block && m_pDib->Attach(std::move(*block));
}
