/*
 * CDib holds one canonical block. Each operation either works in place on a row view of that
 * block, or builds a new block with MakeBlockToFill, fills it from the old one and swaps it in
 * through ReplaceBlock, which hands the old block to GiveBackBlock. Loading reads a capped regular
 * file and decodes it. Attach keeps a block that is already canonical and decodes any other.
 * Width, height and depth are read directly from the info header bytes at offsets 4, 8 and 14.
 */
#include "platform/dib/Dib.h"

#include "platform/dib/BmpCodec.h"
#include "platform/dib/ByteIo.h"
#include "platform/dib/DibBlock.h"
#include "platform/dib/DibFilters.h"
#include "platform/dib/DibGeometry.h"
#include "platform/dib/DibLimits.h"
#include "platform/dib/DibTone.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/InputFile.h"

#include <algorithm>
#include <cmath>

namespace {

// Weights of ConvertFormat(8), the same as the editor's grey conversion.
constexpr double kRedWeight = 0.30, kGreenWeight = 0.59, kBlueWeight = 0.11;

bool ValidFilterSize(int size, int strength) {
    return (size == 3 || size == 5 || size == 7) && strength >= 1 && strength <= 10;
}

// An operation's result takes the place of the picture's block, which goes back for reuse.
void ReplaceBlock(CDib::Block& current, CDib::Block&& next) {
    // The old block is handed back before the new one is moved in. Current is left moved-from and
    // is then overwritten.
    dib::GiveBackBlock(std::move(current));
    current = std::move(next);
}

// A quarter turn either way: the turned pixels, as seen on screen, into a new block of the swapped size.
bool TurnQuarter(CDib::Block& block, void (*turn)(const ConstDibView& src, const DibView& dst)) {
    if (block.empty())
        return false;
    const DibView view = dib::ViewOf(block);
    // The sides are swapped, and the depth is derived from the channel count, so 3 channels give
    // 24 bits.
    std::optional<CDib::Block> turned = dib::MakeBlockToFill(view.height, view.width, view.channels * 8);
    if (!turned)
        return false;
    // Reversed views list rows top first. This makes the turn's direction the one seen on screen
    // rather than the one in bottom-up storage order.
    turn(view.Reversed(), dib::ViewOf(*turned).Reversed());
    ReplaceBlock(block, std::move(*turned));
    return true;
}

} // namespace

CDib::~CDib() {
    dib::GiveBackBlock(std::move(m_block));
}

void CDib::Destroy() {
    dib::GiveBackBlock(std::move(m_block));
    // A moved-from vector has an unspecified state, so it is reset so that IsEmpty holds.
    m_block = Block();
}

bool CDib::Load(const std::string& path) {
    return Load(path, nullptr);
}

bool CDib::Load(const std::string& path, std::string* error) {
    // Emptying first means that every failure below leaves the picture empty.
    Destroy();
    const auto bytes = fileio::ReadRegularFile(path, dib::kMaxFileBytes, error);
    if (!bytes)
        return false;
    std::optional<Block> block = dib::DecodeBmpFile(bytes->data(), bytes->size());
    if (!block) {
        if (error != nullptr)
            *error = "not a bitmap that can be read, or too large a picture";
        return false;
    }
    m_block = std::move(*block);
    return true;
}

bool CDib::Save(const std::string& path) const {
    if (IsEmpty() || path.empty())
        return false;
    // The header is built from the block's own depth and size, and is written together with the
    // block as one file.
    const auto header = dib::BmpFileHeader(m_block);
    return fileio::WriteFileAtomically(path, {header, m_block});
}

std::int32_t CDib::GetWidth() const {
    return IsEmpty() ? 0 : static_cast<std::int32_t>(dib::GetLe32(m_block.data() + 4));
}
std::int32_t CDib::GetHeight() const {
    return IsEmpty() ? 0 : static_cast<std::int32_t>(dib::GetLe32(m_block.data() + 8));
}
int CDib::GetBitCount() const {
    return IsEmpty() ? 0 : dib::GetLe16(m_block.data() + 14);
}

bool CDib::Attach(Block&& block) {
    // A block that is already canonical keeps its bytes. It is resized to exactly the pixel offset
    // plus stride times height, and its image size field at offset 20 is rewritten. For example, a
    // stride of 32 and a height of 2 give 64.
    if (const auto info = dib::InspectCanonical(block.data(), block.size())) {
        const std::size_t imageSize = info->stride * static_cast<std::size_t>(info->height);
        block.resize(info->pixelOffset + imageSize);
        dib::PutLe32(block.data() + 20, static_cast<std::uint32_t>(imageSize));
        m_block = std::move(block);
        return true;
    }
    // Any other packed bitmap is brought to the canonical form, as a loaded file would be.
    std::optional<Block> decoded = dib::DecodeDib(block.data(), block.size(), std::nullopt);
    // When decoding fails, the old block is released and the picture is left empty.
    if (!decoded) {
        Destroy();
        return false;
    }
    m_block = std::move(*decoded);
    return true;
}

bool CDib::Create(const std::uint8_t* packed, std::size_t size) {
    Destroy();
    if (packed == nullptr || size == 0)
        return false;
    return Attach(Block(packed, packed + size));
}

bool CDib::Create(std::int32_t width, std::int32_t height, int bitCount) {
    std::optional<Block> block = dib::MakeBlock(width, height, bitCount);
    if (!block) {
        Destroy();
        return false;
    }
    m_block = std::move(*block);
    return true;
}

CDib::Block CDib::Detach() {
    Block block = std::move(m_block);
    // Clearing makes sure the picture reads as empty whatever state the move left behind.
    m_block.clear();
    return block;
}

std::unique_ptr<CDib> CDib::Clone() const {
    auto copy = std::make_unique<CDib>();
    if (!IsEmpty()) {
        // The copy takes its storage from TakeBlock and receives every byte of the block, headers
        // included.
        copy->m_block = dib::TakeBlock(m_block.size());
        dib::CopyBlockBytes(copy->m_block.data(), m_block.data(), m_block.size());
    }
    return copy;
}

bool CDib::ConvertFormat(int bitCount) {
    if (IsEmpty() || (bitCount != 8 && bitCount != 24))
        return false;
    // Asking for the current depth succeeds and changes nothing.
    if (bitCount == GetBitCount())
        return true;
    std::optional<Block> block = dib::MakeBlockToFill(GetWidth(), GetHeight(), bitCount);
    if (!block)
        return false;
    // The weights add up to 1.0, so white stays 255.
    if (bitCount == 8)
        dib::BgrToGrey(dib::ViewOf(m_block), dib::ViewOf(*block), kRedWeight, kGreenWeight, kBlueWeight);
    else
        dib::GreyToBgr(dib::ViewOf(m_block), dib::ViewOf(*block));
    ReplaceBlock(m_block, std::move(*block));
    return true;
}

bool CDib::ChangeImageSize(std::int32_t w, std::int32_t h) {
    if (IsEmpty())
        return false;
    // A non-positive side empties the picture, as the header of Dib.h states.
    if (w <= 0 || h <= 0) {
        Destroy(); // nothing is left to show
        return false;
    }
    if (w == GetWidth() && h == GetHeight())
        return true;
    std::optional<Block> block = dib::MakeBlockToFill(w, h, GetBitCount());
    if (!block)
        return false;
    // If resampling fails, the unused new block is handed back and the picture keeps its old
    // block.
    if (!dib::Resample(dib::ViewOf(m_block), dib::ViewOf(*block))) {
        dib::GiveBackBlock(std::move(*block));
        return false;
    }
    ReplaceBlock(m_block, std::move(*block));
    return true;
}

bool CDib::Rotate90() {
    return TurnQuarter(m_block, dib::RotateClockwise);
}

bool CDib::Rotate270() {
    return TurnQuarter(m_block, dib::RotateCounterClockwise);
}

bool CDib::Rotate180() {
    if (IsEmpty())
        return false;
    dib::RotateHalfTurn(dib::ViewOf(m_block));
    return true;
}

bool CDib::FlipHorz() {
    if (IsEmpty())
        return false;
    dib::MirrorRows(dib::ViewOf(m_block));
    return true;
}

bool CDib::FlipVert() {
    if (IsEmpty())
        return false;
    dib::ReverseRows(dib::ViewOf(m_block));
    return true;
}

bool CDib::AdjustBrightness(int value) {
    if (IsEmpty())
        return false;
    dib::AdjustBrightnessLevels(dib::ViewOf(m_block), value);
    return true;
}

bool CDib::AdjustContrast(int value) {
    if (IsEmpty())
        return false;
    dib::AdjustContrastLevels(dib::ViewOf(m_block), value);
    return true;
}

bool CDib::AdjustColor(int /*reserved*/, int red, int green, int blue) {
    if (IsEmpty())
        return false;
    // Equal shifts on a grey picture keep it 8-bit.
    if (GetBitCount() == 8 && red == green && green == blue) {
        dib::ShiftLevels(dib::ViewOf(m_block), red);
        return true;
    }
    // Unequal shifts tint a grey picture, which then needs colour.
    if (!ConvertFormat(24))
        return false;
    // The amounts are passed in the block's blue, green, red order.
    dib::ShiftBgrLevels(dib::ViewOf(m_block), blue, green, red);
    return true;
}

bool CDib::ChangeToGrayscale(int /*reserved*/, double redWeight, double greenWeight, double blueWeight) {
    if (IsEmpty() || !std::isfinite(redWeight) || !std::isfinite(greenWeight) || !std::isfinite(blueWeight))
        return false;
    if (GetBitCount() == 8)
        return true; // already grey
    std::optional<Block> block = dib::MakeBlockToFill(GetWidth(), GetHeight(), 8);
    if (!block)
        return false;
    // Finite weights are still bounded to -16..16 before conversion.
    auto bounded = [](double w) { return std::clamp(w, -16.0, 16.0); };
    dib::BgrToGrey(dib::ViewOf(m_block), dib::ViewOf(*block), bounded(redWeight), bounded(greenWeight),
                   bounded(blueWeight));
    ReplaceBlock(m_block, std::move(*block));
    return true;
}

bool CDib::CorrectGamma(double gamma) {
    if (IsEmpty() || !std::isfinite(gamma) || gamma <= 0.0)
        return false;
    // After non-positive values are rejected, gamma is clamped to 0.01..100.
    dib::ApplyTable(dib::ViewOf(m_block), dib::GammaTable(std::clamp(gamma, 0.01, 100.0)));
    return true;
}

bool CDib::Negative() {
    if (IsEmpty())
        return false;
    dib::NegateLevels(dib::ViewOf(m_block));
    return true;
}

bool CDib::LowPass(int size, int strength) {
    if (IsEmpty() || !ValidFilterSize(size, strength))
        return false;
    // Strength 3 means three full blurs, one after another.
    for (int pass = 0; pass < strength; ++pass)
        dib::BoxBlur(dib::ViewOf(m_block), size);
    return true;
}

bool CDib::HighPass(int size, int strength) {
    if (IsEmpty() || !ValidFilterSize(size, strength))
        return false;
    dib::Sharpen(dib::ViewOf(m_block), size, strength);
    return true;
}

bool CDib::DifferenceEdegeDetect() {
    if (IsEmpty())
        return false;
    dib::DifferenceEdges(dib::ViewOf(m_block));
    return true;
}

bool CDib::MedianFilter() {
    if (IsEmpty())
        return false;
    dib::Median3x3(dib::ViewOf(m_block));
    return true;
}

bool CDib::Embossment(int level) {
    if (IsEmpty() || level < 0 || level > 1000)
        return false;
    // Emboss sees rows top first, so its direction matches the screen.
    dib::Emboss(dib::ViewOf(m_block).Reversed(), level);
    return true;
}

const std::uint8_t* CDib::GetBits() const {
    return IsEmpty() ? nullptr : dib::ViewOf(m_block).bits;
}
std::uint8_t* CDib::GetBits() {
    return IsEmpty() ? nullptr : dib::ViewOf(m_block).bits;
}
std::size_t CDib::GetStride() const {
    return IsEmpty() ? 0 : static_cast<std::size_t>(dib::ViewOf(m_block).stride);
}

ArgbPixels CDib::ToArgb32TopDown() const {
    ArgbPixels out;
    if (!IsEmpty()) {
        // The product is taken in size_t so that the entry count does not overflow int.
        out.resize(static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight()));
        PartToArgb32TopDown(0, 0, GetWidth(), GetHeight(), out.data());
    }
    return out;
}

void CDib::ToArgb32TopDown(std::vector<std::uint32_t>& out) const {
    if (IsEmpty()) {
        out.clear();
        return;
    }
    // Resizing keeps the vector's existing storage when it is large enough.
    out.resize(static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight()));
    PartToArgb32TopDown(0, 0, GetWidth(), GetHeight(), out.data());
}

void CDib::PartToArgb32TopDown(int left, int top, int width, int height, std::uint32_t* out) const {
    // The bounds are compared as width > GetWidth() - left, so left + width cannot overflow. For
    // example, left 90 and width 20 on a 100-pixel row fail because 20 > 10.
    if (IsEmpty() || left < 0 || top < 0 || width <= 0 || height <= 0 || width > GetWidth() - left ||
        height > GetHeight() - top)
        return;
    // The reversed view counts rows from the top. The part begins left*channels bytes into row top
    // and keeps the whole picture's stride.
    const ConstDibView whole = dib::ViewOf(m_block).Reversed();
    const ConstDibView part(width, height, whole.stride,
                            whole.Row(top) +
                                static_cast<std::size_t>(left) * static_cast<std::size_t>(whole.channels),
                            whole.channels);
    dib::ToArgb32(part, out);
}
