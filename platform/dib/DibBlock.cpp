#include "platform/dib/DibBlock.h"

#include "platform/dib/ByteIo.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/DibThreads.h"
#include "platform/simd/VectorKernels.h"

#include <algorithm>
#include <cstring>

namespace dib {

namespace {

constexpr std::size_t kSpareMin = std::size_t{256} << 10; // below this, the allocator's own reuse serves
constexpr std::size_t kSpareMax = kMaxPixelBytes / 2;     // above this, memory is given back at once
constexpr std::size_t kSpareSlack = std::size_t{4} << 20; // a spare this much above twice the size is kept

// The two blocks given back last on this thread, the newer first. A picture can outlive them (a
// static one after main returns, or one held by a thread_local made earlier): once they are gone,
// blocks are freed and made as plain vectors. The flag is trivially destructible, so it can still
// be read then.
thread_local bool t_sparesGone = false;
struct Spares {
    Block blocks[2];
    ~Spares() { t_sparesGone = true; }
};
thread_local Spares t_spares;

std::optional<Block> MakeHeaderedBlock(std::int32_t width, std::int32_t height, int bitCount,
                                       bool clearPixels) {
    if (!PictureFits(width, height, bitCount))
        return std::nullopt;
    const std::size_t stride = StrideFor(width, bitCount);
    const std::size_t table = bitCount == 8 ? kGreyTableSize : 0;
    const std::size_t imageSize = stride * static_cast<std::size_t>(height);
    Block block = TakeBlock(kInfoHeaderSize + table + imageSize);
    BmpInfoFields fields;
    fields.width = width;
    fields.height = height;
    fields.bitCount = bitCount;
    fields.imageSize = static_cast<std::uint32_t>(imageSize);
    fields.coloursUsed = bitCount == 8 ? 256 : 0;
    PutBmpInfoHeader(block.data(), fields);
    if (bitCount == 8)
        WriteGreyTable(block.data() + kInfoHeaderSize);
    std::uint8_t* pixels = block.data() + kInfoHeaderSize + table;
    if (clearPixels) {
        std::memset(pixels, 0, imageSize);
    } else {
        const std::size_t used = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount / 8);
        if (used < stride)
            for (std::int32_t y = 0; y < height; ++y)
                std::memset(pixels + static_cast<std::size_t>(y) * stride + used, 0, stride - used);
    }
    return block;
}

} // namespace

std::optional<Block> MakeBlock(std::int32_t width, std::int32_t height, int bitCount) {
    return MakeHeaderedBlock(width, height, bitCount, true);
}

std::optional<Block> MakeBlockToFill(std::int32_t width, std::int32_t height, int bitCount) {
    return MakeHeaderedBlock(width, height, bitCount, false);
}

void GiveBackBlock(Block&& block) {
    Block given = std::move(block);
    block.clear();
    if (t_sparesGone || given.capacity() < kSpareMin || given.capacity() > kSpareMax)
        return;
    t_spares.blocks[1] = std::move(t_spares.blocks[0]); // the older spare is freed
    t_spares.blocks[0] = std::move(given);
}

Block TakeBlock(std::size_t size) {
    if (t_sparesGone)
        return Block(size);
    // The spare that fits most closely: a larger one stays for the request that needs it (an operation
    // and the one after it often ask for a small and a large block in turn).
    Block* best = nullptr;
    for (Block& spare : t_spares.blocks) {
        const std::size_t capacity = spare.capacity();
        if (size >= kSpareMin && capacity >= size && capacity <= 2 * size + kSpareSlack &&
            (best == nullptr || capacity < best->capacity()))
            best = &spare;
    }
    if (best == nullptr)
        return Block(size);
    Block block = std::move(*best);
    *best = Block();
    block.resize(size); // clears only what lies beyond the spare's old size
    return block;
}

void CopyBlockBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    const auto pieces = static_cast<std::int32_t>((n + kPiece - 1) / kPiece);
    [[maybe_unused]] const bool stream = n >= kStreamCopyBytes && simd::UseAvx2Kernels();
    ForEachBand(pieces, kPiece, [&](std::int32_t first, std::int32_t last) {
        const std::size_t begin = static_cast<std::size_t>(first) * kPiece;
        const std::size_t count = std::min(n, static_cast<std::size_t>(last) * kPiece) - begin;
#ifdef ORVEX_AVX2_KERNELS
        if (stream) {
            StreamBytesAvx2(to + begin, from + begin, count);
            simd::FenceStreamedStores(); // the streamed lines are seen by whoever waits on the band
            return;
        }
#endif
        std::memcpy(to + begin, from + begin, count);
    });
}

std::optional<BlockInfo> InspectCanonical(const std::uint8_t* p, std::size_t size) {
    if (p == nullptr || size < kInfoHeaderSize || GetLe32(p) != kInfoHeaderSize)
        return std::nullopt;
    BlockInfo info;
    info.width = static_cast<std::int32_t>(GetLe32(p + 4));
    info.height = static_cast<std::int32_t>(GetLe32(p + 8));
    info.bitCount = GetLe16(p + 14);
    const std::uint32_t compression = GetLe32(p + 16);
    const std::uint32_t colours = GetLe32(p + 32);
    if (GetLe16(p + 12) != 1 || compression != 0 || (info.bitCount != 8 && info.bitCount != 24))
        return std::nullopt;
    if (!PictureFits(info.width, info.height, info.bitCount))
        return std::nullopt;
    if (info.bitCount == 8) {
        if (colours != 0 && colours != 256)
            return std::nullopt;
        if (size < kInfoHeaderSize + kGreyTableSize)
            return std::nullopt;
        const std::uint8_t* t = p + kInfoHeaderSize;
        for (int i = 0; i < 256; ++i)
            if (t[4 * i] != i || t[4 * i + 1] != i || t[4 * i + 2] != i)
                return std::nullopt;
        info.pixelOffset = kInfoHeaderSize + kGreyTableSize;
    } else {
        if (colours != 0)
            return std::nullopt;
        info.pixelOffset = kInfoHeaderSize;
    }
    info.stride = StrideFor(info.width, info.bitCount);
    if (size - info.pixelOffset < info.stride * static_cast<std::size_t>(info.height))
        return std::nullopt;
    return info;
}

namespace {

// Only called on blocks that CDib has checked, so the layout is read without re-validation.
template <typename View, typename Ptr> View MakeView(Ptr data, std::size_t size) {
    if (size < kInfoHeaderSize)
        return View{};
    const auto width = static_cast<std::int32_t>(GetLe32(data + 4));
    const auto height = static_cast<std::int32_t>(GetLe32(data + 8));
    const int bitCount = GetLe16(data + 14);
    const std::size_t offset = kInfoHeaderSize + (bitCount == 8 ? kGreyTableSize : 0);
    return View{width, height, static_cast<std::ptrdiff_t>(StrideFor(width, bitCount)), data + offset,
                bitCount / 8};
}

} // namespace

DibView ViewOf(Block& block) {
    return MakeView<DibView>(block.data(), block.size());
}
ConstDibView ViewOf(const Block& block) {
    return MakeView<ConstDibView>(block.data(), block.size());
}

} // namespace dib
