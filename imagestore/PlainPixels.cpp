#include "imagestore/PlainPixels.h"

#include "platform/simd/VectorKernels.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfcache.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstring>
#include <limits>
#include <vector>

namespace plainpixels {
namespace {

bool HasUint16(DcmDataset& dataset, const DcmTagKey& tag, Uint16 wanted) {
    Uint16 value = 0;
    return dataset.findAndGetUint16(tag, value).good() && value == wanted;
}

// The uncompressed pixel data element, in a byte order that needs no swapping for 8-bit samples.
DcmElement* PlainPixelData(DcmDataset& dataset) {
    const E_TransferSyntax xfer = dataset.getOriginalXfer();
    if (xfer != EXS_LittleEndianExplicit && xfer != EXS_LittleEndianImplicit)
        return nullptr;
    DcmElement* pixels = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, pixels).bad() || pixels == nullptr)
        return nullptr;
    const DcmEVR vr = pixels->getTag().getEVR();
    if ((vr != EVR_OB && vr != EVR_OW) || pixels->getLengthField() == DCM_UndefinedLength)
        return nullptr;
    return pixels;
}

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

Bytes16 Load16(const std::uint8_t* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store16(std::uint8_t* p, Bytes16 v) {
    std::memcpy(p, &v, sizeof v);
}

// Swaps the first and the third byte of each of the `count` pixels at p: RGB to BGR. Sixteen pixels
// are three vectors; a byte only moves within its pixel, so each vector of the result is a shuffle of
// its own and a neighbouring vector (the middle one takes one byte from each neighbour).
ORVEX_VECTORISED void SwapRedAndBlue(std::uint8_t* p, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        std::uint8_t* const at = p + 3 * i;
        const Bytes16 a = Load16(at);
        const Bytes16 b = Load16(at + 16);
        const Bytes16 c = Load16(at + 32);
        const Bytes16 first =
            __builtin_shufflevector(a, b, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 17);
        const Bytes16 middleOfAB =
            __builtin_shufflevector(a, b, 16, 15, 20, 19, 18, 23, 22, 21, 26, 25, 24, 29, 28, 27, 0, 31);
        const Bytes16 middle =
            __builtin_shufflevector(middleOfAB, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 15);
        const Bytes16 last =
            __builtin_shufflevector(b, c, 14, 19, 18, 17, 22, 21, 20, 25, 24, 23, 28, 27, 26, 31, 30, 29);
        Store16(at, first);
        Store16(at + 16, middle);
        Store16(at + 32, last);
    }
    for (; i < count; ++i) {
        const std::uint8_t red = p[3 * i];
        p[3 * i] = p[3 * i + 2];
        p[3 * i + 2] = red;
    }
}

// Interleaves `count` pixels from the three planes as BGR.
ORVEX_VECTORISED void JoinPlanesAsBgr(const std::uint8_t* red, const std::uint8_t* green,
                                      const std::uint8_t* blue, std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out[3 * i] = blue[i];
        out[3 * i + 1] = green[i];
        out[3 * i + 2] = red[i];
    }
}

// A grey rendering without a window is the identity on 8-bit samples unless something else in the
// data set transforms them: a modality rescale or table, a presentation shape that inverts, overlay
// planes drawn into the picture. The window elements that the store writes are not applied by the
// toolkit unless asked for; the other grey elements the toolkit might look at make the toolkit render.
bool PlainGreyElements(DcmDataset& dataset) {
    for (const DcmTagKey& tag : {DCM_ModalityLUTSequence, DCM_VOILUTSequence, DCM_VOILUTFunction,
                                 DCM_PresentationLUTSequence, DCM_PixelPaddingValue})
        if (dataset.tagExists(tag))
            return false;
    const bool slope = dataset.tagExists(DCM_RescaleSlope);
    if (slope != dataset.tagExists(DCM_RescaleIntercept))
        return false;
    if (slope) {
        Float64 slopeValue = 0;
        Float64 intercept = 1;
        if (dataset.findAndGetFloat64(DCM_RescaleSlope, slopeValue).bad() ||
            dataset.findAndGetFloat64(DCM_RescaleIntercept, intercept).bad() || slopeValue != 1.0 ||
            intercept != 0.0)
            return false;
    }
    if (dataset.tagExists(DCM_PresentationLUTShape)) {
        OFString shape;
        if (dataset.findAndGetOFString(DCM_PresentationLUTShape, shape).bad() || shape != "IDENTITY")
            return false;
    }
    // Overlays live in the even groups 6000 to 601E; anything in that range is left to the toolkit.
    for (unsigned long i = 0; i < dataset.card(); ++i) {
        const DcmElement* element = dataset.getElement(i);
        if (element != nullptr && element->getGTag() >= 0x6000 && element->getGTag() <= 0x60FF)
            return false;
    }
    return true;
}

} // namespace

Layout PlainLayout(DcmDataset& dataset) {
    OFString photometric;
    if (dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric).bad())
        return Layout::None;
    const bool grey = photometric == "MONOCHROME2";
    if (!grey && photometric != "RGB")
        return Layout::None;
    // The samples are taken as they are stored: 8 bits each, all of them used, unsigned.
    if (!HasUint16(dataset, DCM_SamplesPerPixel, grey ? 1 : 3) || !HasUint16(dataset, DCM_BitsAllocated, 8) ||
        !HasUint16(dataset, DCM_BitsStored, 8) || !HasUint16(dataset, DCM_HighBit, 7) ||
        !HasUint16(dataset, DCM_PixelRepresentation, 0))
        return Layout::None;
    if (dataset.tagExists(DCM_NumberOfFrames)) {
        Sint32 frames = 0;
        if (dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
            return Layout::None;
    }
    if (PlainPixelData(dataset) == nullptr)
        return Layout::None;
    if (grey)
        return PlainGreyElements(dataset) ? Layout::Grey : Layout::None;
    Uint16 planar = 0;
    if (dataset.findAndGetUint16(DCM_PlanarConfiguration, planar).bad() || planar > 1)
        return Layout::None;
    return planar == 0 ? Layout::Interleaved : Layout::Planar;
}

bool CopyPlain(DcmDataset& dataset, Layout layout, const DibView& rows) {
    DcmElement* const pixels = PlainPixelData(dataset);
    const int channels = layout == Layout::Grey ? 1 : 3;
    if (pixels == nullptr || layout == Layout::None || rows.Empty() || rows.channels != channels ||
        rows.stride <= 0)
        return false;
    const auto width = static_cast<std::size_t>(rows.width);
    const auto height = static_cast<std::size_t>(rows.height);
    const std::size_t rowBytes = rows.RowBytes();
    const std::size_t frameBytes = rowBytes * height;
    if (frameBytes > std::numeric_limits<Uint32>::max() || pixels->getLengthField() < frameBytes)
        return false;
    DcmFileCache cache;
    if (layout != Layout::Planar) {
        // The packed frame is read to the start of the rows, then each row is moved to its place, the
        // last one first, so no row is overwritten before it has moved (a row never moves down).
        std::uint8_t* const packed = rows.Row(0);
        if (pixels->getPartialValue(packed, 0, static_cast<Uint32>(frameBytes), &cache).bad())
            return false;
        for (std::size_t y = height; y-- > 0;) {
            std::uint8_t* const row = rows.Row(static_cast<std::int32_t>(y));
            if (row != packed + y * rowBytes)
                std::memmove(row, packed + y * rowBytes, rowBytes);
            if (layout == Layout::Interleaved)
                SwapRedAndBlue(row, width);
        }
        return true;
    }
    std::vector<std::uint8_t> planes(frameBytes);
    if (pixels->getPartialValue(planes.data(), 0, static_cast<Uint32>(frameBytes), &cache).bad())
        return false;
    const std::size_t plane = width * height;
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t at = y * width;
        JoinPlanesAsBgr(planes.data() + at, planes.data() + plane + at, planes.data() + 2 * plane + at,
                        rows.Row(static_cast<std::int32_t>(y)), width);
    }
    return true;
}

} // namespace plainpixels
