// Reading pictures from their DICOM files: the stored pixels are rendered into the picture and
// "./dcm_t.bmp" is written from it, by the toolkit or, where its rendering would copy them unchanged,
// straight from the file.
#include "imagestore/DcmConverter.h"

#include "imagestore/DatasetSteps.h"
#include "imagestore/DecoderWarnings.h"
#include "imagestore/JpegMarkers.h"
#include "imagestore/PlainPixels.h"
#include "imagestore/PrivateDictionary.h"
#include "imagestore/StoreFiles.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/BmpHeaders.h"
#include "platform/dib/Dib.h"
#include "platform/dib/DibBlock.h"
#include "platform/dib/DibLimits.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/InputFile.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmimage/diregist.h> // colour rendering
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr const char* kRenderFile = "./dcm_t.bmp";

void Line(const std::string& text) {
    StorePrint(StoreStream::Out, text + "\r\n");
}

// The JPEG decoders, registered once for the life of the process (registering them costs more than
// reading a small picture; they are never in the way of anything else).
void RegisterJpegDecoders() {
    static std::once_flag once;
    std::call_once(once, [] { DJDecoderRegistration::registerCodecs(); });
}

// The file is marked read-only while it is read; afterwards the read-only mark is gone.
class ReadOnlyWhileReading {
public:
    explicit ReadOnlyWhileReading(const std::string& path) : m_path(path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        m_exists = true;
        m_mode = st.st_mode & 07777;
        if ((m_mode & 0222) != 0)
            ::chmod(path.c_str(), m_mode & ~mode_t(0222));
    }
    ~ReadOnlyWhileReading() {
        if (m_exists)
            ::chmod(m_path.c_str(), m_mode | S_IWUSR);
    }
    ReadOnlyWhileReading(const ReadOnlyWhileReading&) = delete;
    ReadOnlyWhileReading& operator=(const ReadOnlyWhileReading&) = delete;

private:
    std::string m_path;
    bool m_exists = false;
    mode_t m_mode = 0;
};

// Writes the rendering `rows` (file row order, padded to 4 bytes) as a BMP file with a positive
// height: the first stored DICOM row first, which a bottom-up bitmap shows at the bottom.
bool WriteBitmap(const char* path, const std::uint8_t* rows, std::size_t rowsSize, std::uint32_t width,
                 std::uint32_t height, int bits) {
    dib::BmpInfoFields fields;
    fields.width = static_cast<std::int32_t>(width);
    fields.height = static_cast<std::int32_t>(height);
    fields.bitCount = bits;
    fields.imageSize = static_cast<std::uint32_t>(rowsSize);
    fields.xPixelsPerMeter = fields.yPixelsPerMeter = 2835; // 72 dpi
    fields.coloursUsed = fields.coloursImportant = bits == 8 ? 256 : 0;
    const std::vector<std::uint8_t> prefix = dib::BmpFilePrefix(fields, rowsSize);
    // The rendering is loaded at once and deleted: it need not reach the disk.
    fileio::WritePolicy scratch;
    scratch.durable = false;
    return fileio::WriteFileAtomically(path, {prefix, fileio::Piece(rows, rowsSize)}, scratch);
}

// The bytes of a fragment of a pixel sequence; nothing when it is not one or cannot be read.
std::optional<jpegmarkers::Fragment> BytesOf(DcmObject* object) {
    if (object == nullptr || object->ident() != EVR_pixelItem)
        return std::nullopt;
    auto* fragment = static_cast<DcmPixelItem*>(object);
    Uint8* bytes = nullptr;
    if (fragment->getUint8Array(bytes).bad())
        return std::nullopt;
    if (bytes == nullptr)
        return jpegmarkers::Fragment{};
    return jpegmarkers::Fragment(bytes, fragment->getLength());
}

// Why the JPEG decoders must not be given the first frame of an encapsulated data set for the
// picture `expected`; nothing when its header's markers can be stepped through to a frame header that
// fits the picture and the frame's scans are not too many (or it is not JPEG, or there is no frame:
// the toolkit reports that). The first frame starts with the first fragment after the offset table,
// and the decoders look for the frame's bit depth in that fragment alone; a frame header cut by its
// end, and the frame, go on in the next fragments.
std::optional<std::string> JpegFrameRefusal(DcmDataset& dataset, E_TransferSyntax xfer,
                                            const jpegmarkers::ExpectedFrame& expected) {
    if (xfer < EXS_JPEGProcess1 || xfer > EXS_JPEGProcess14SV1)
        return std::nullopt;
    DcmElement* element = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, element).bad() || element == nullptr ||
        element->ident() != EVR_PixelData)
        return std::nullopt;
    DcmPixelSequence* sequence = nullptr;
    if (static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() ||
        sequence == nullptr)
        return std::nullopt;
    // Stepped through from item to item: a look-up by number walks the list from its start, and a
    // file can hold a great many empty fragments.
    DcmObject* item = sequence->nextInContainer(sequence->nextInContainer(nullptr)); // past the offset table
    const std::optional<jpegmarkers::Fragment> first = BytesOf(item);
    if (!first || first->data() == nullptr)
        return std::nullopt;
    const auto next = [&]() -> std::optional<jpegmarkers::Fragment> {
        item = item == nullptr ? nullptr : sequence->nextInContainer(item);
        return BytesOf(item);
    };
    if (const std::optional<std::string> fault = jpegmarkers::FrameFault(*first, next, expected))
        return "damaged compressed pixel data: " + *fault;
    return std::nullopt;
}

// Why the first frame of the loaded file must not be rendered, or nothing when it may. Rows and
// Columns come from the file: the toolkit would allocate (and the rendering write) their product
// whatever the pixel data holds, so a damaged file could ask for gigabytes. The pixel data stays in
// the file for this.
std::optional<std::string> RefusalOf(DcmDataset& dataset, const fileio::InputFile& input) {
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 1;
    Uint16 bitsAllocated = 0;
    dataset.findAndGetUint16(DCM_Rows, rows);
    dataset.findAndGetUint16(DCM_Columns, columns);
    dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset.findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    if (rows == 0 || columns == 0)
        return std::nullopt; // the toolkit reports the missing attribute
    if (!dib::PictureFits(columns, rows, samples == 1 ? 8 : 24))
        return "Picture too large";
    const DcmXfer xfer(dataset.getOriginalXfer());
    if (xfer.isEncapsulated()) {
        // The decoders write the whole frame, at Bits Allocated for every sample, before it is
        // rendered; nothing in the file bounds that.
        if (!dib::WorkBufferFits(std::uint64_t{rows} * columns * std::max<Uint16>(samples, 1) *
                                 ((bitsAllocated + 7) / 8)))
            return "Picture too large";
        return JpegFrameRefusal(dataset, xfer.getXfer(),
                                {rows, columns, samples, bitsAllocated, input.Size()});
    }
    // Uncompressed pixel data must hold the whole first frame; a shorter element would be rendered
    // from filler at the full size the header claims.
    DcmElement* pixels = nullptr;
    if (bitsAllocated == 0 || dataset.findAndGetElement(DCM_PixelData, pixels).bad() || pixels == nullptr)
        return std::nullopt;
    // Subsampled colour stores two luminance samples and one of each chrominance for two pixels.
    OFString photometric;
    dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    const bool subsampled =
        samples == 3 && (photometric == "YBR_FULL_422" || photometric == "YBR_PARTIAL_422");
    const std::uint64_t storedSamples = subsampled ? 2 : std::max<Uint16>(samples, 1);
    const std::uint64_t frameBytes = (std::uint64_t{rows} * columns * storedSamples * bitsAllocated + 7) / 8;
    const bool plainStream = xfer.getStreamCompression() == ESC_none;
    if (pixels->getLengthField() == DCM_UndefinedLength || pixels->getLengthField() < frameBytes ||
        (plainStream && input.Size() < frameBytes))
        return "Pixel data shorter than the picture";
    return std::nullopt;
}

void LoadError(const std::string& why) {
    StorePrint(StoreStream::Err, "Error: cannot load DICOM image (" + why + ")\n");
}

// The first frame's pixels in the rows of a picture, the first stored row in the first picture row:
// 8-bit for monochrome pictures, 24-bit BGR for colour.
struct Rendering {
    dib::Block block;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bits = 0;
};

// The first frame copied from the file when the toolkit's rendering of it would be the stored samples
// unchanged; nothing when it would not be, or when the pixel data cannot be read that way.
std::optional<Rendering> CopiedAsStored(DcmDataset& dataset) {
    const plainpixels::Layout layout = plainpixels::PlainLayout(dataset);
    Uint16 rows = 0;
    Uint16 columns = 0;
    if (layout == plainpixels::Layout::None || dataset.findAndGetUint16(DCM_Rows, rows).bad() ||
        dataset.findAndGetUint16(DCM_Columns, columns).bad() || rows == 0 || columns == 0)
        return std::nullopt;
    const int bits = layout == plainpixels::Layout::Grey ? 8 : 24;
    std::optional<dib::Block> block = dib::MakeBlockToFill(columns, rows, bits);
    if (!block || !plainpixels::CopyPlain(dataset, layout, dib::ViewOf(*block))) {
        if (block)
            dib::GiveBackBlock(std::move(*block));
        return std::nullopt;
    }
    return Rendering{std::move(*block), columns, rows, bits};
}

// The first frame of the loaded file rendered by the toolkit, straight into the picture's rows, the
// first stored row first (its own BMP writer would put the last stored row first). Nothing, with the
// reason in the error stream, when it cannot be rendered.
std::optional<Rendering> RenderedByToolkit(DcmFileFormat& file, const std::string& path) {
    DcmDataset& dataset = *file.getDataset();
    const DecoderWarnings warnings;
    // Only the first frame is rendered, so only the first frame is converted: a frame count from
    // the file never multiplies the memory taken.
    DicomImage image(&file, dataset.getOriginalXfer(), CIF_UsePartialAccessToPixelData, 0UL, 1UL);
    if (image.getStatus() != EIS_Normal) {
        LoadError(DicomImage::getString(image.getStatus()));
        return std::nullopt;
    }
    const int bits = image.isMonochrome() ? 8 : 24;
    std::optional<dib::Block> block = dib::MakeBlockToFill(
        static_cast<std::int32_t>(image.getWidth()), static_cast<std::int32_t>(image.getHeight()), bits);
    if (!block) {
        StorePrint(StoreStream::Err, "Error: cannot render DICOM image: " + path + "\n");
        return std::nullopt;
    }
    const DibView rows = dib::ViewOf(*block);
    const std::size_t stride = static_cast<std::size_t>(rows.stride);
    const std::size_t rowsSize = stride * static_cast<std::size_t>(rows.height);
    std::uint8_t* const first = rows.Row(0);
    const std::size_t used = rows.RowBytes();
    bool renderedWhole = false;
    if (bits == 8) {
        // A grey picture's 8-bit rendering is the toolkit's output data row for row (which its DIB
        // writer copies a byte at a time): rendered straight into the rows when they need no padding.
        if (used == stride) {
            renderedWhole = image.getOutputData(first, rowsSize, 8, 0, 0) != 0;
        } else {
            const auto* out = static_cast<const std::uint8_t*>(image.getOutputData(8, 0, 0));
            if (out != nullptr &&
                image.getOutputDataSize(8) >= used * static_cast<std::size_t>(rows.height)) {
                for (std::int32_t y = 0; y < rows.height; ++y)
                    std::memcpy(rows.Row(y), out + used * static_cast<std::size_t>(y), used);
                renderedWhole = true;
            }
            image.deleteOutputData();
        }
    } else {
        void* data = first;
        const unsigned long size =
            image.createWindowsDIB(data, rowsSize, 0, bits, 0 /*first stored row first*/, 1);
        renderedWhole = size >= rowsSize && data == first;
    }
    if (const std::string warning = warnings.First(); !warning.empty()) {
        LoadError("damaged compressed pixel data: " + warning);
        return std::nullopt;
    }
    if (!renderedWhole) {
        StorePrint(StoreStream::Err, "Error: cannot render DICOM image: " + path + "\n");
        return std::nullopt;
    }
    return Rendering{std::move(*block), static_cast<std::uint32_t>(image.getWidth()),
                     static_cast<std::uint32_t>(image.getHeight()), bits};
}

// Renders the first frame of the loaded file (null when it could not be loaded) into kRenderFile and
// `picture`: 8-bit with a grey table for monochrome pictures, 24-bit for colour, so a picture comes
// back the way it was written; the file is written from the picture's rows. The picture is what
// loading kRenderFile would give.
bool RenderFirstFrame(const fileio::InputFile& input, DcmFileFormat* file, const std::string& path,
                      CDib& picture) {
    if (!input.Ok() && !input.Missing()) {
        LoadError(input.Error()); // a named pipe or a device is never opened by the toolkit
        return false;
    }
    if (file == nullptr) {
        LoadError(DicomImage::getString(EIS_InvalidDocument));
        return false;
    }
    DcmDataset& dataset = *file->getDataset();
    if (const std::optional<std::string> refusal = RefusalOf(dataset, input)) {
        LoadError(*refusal);
        return false;
    }
    std::optional<Rendering> rendering = CopiedAsStored(dataset);
    if (!rendering)
        rendering = RenderedByToolkit(*file, path);
    if (!rendering)
        return false;
    const DibView rows = dib::ViewOf(rendering->block);
    const std::size_t stride = static_cast<std::size_t>(rows.stride);
    const std::size_t rowsSize = stride * static_cast<std::size_t>(rows.height);
    const std::size_t used = rows.RowBytes();
    // Neither the toolkit nor the copy leaves the padding at the end of each row zero.
    if (used < stride)
        for (std::int32_t y = 0; y < rows.height; ++y)
            std::memset(rows.Row(y) + used, 0, stride - used);
    if (!WriteBitmap(kRenderFile, rows.Row(0), rowsSize, rendering->width, rendering->height,
                     rendering->bits)) {
        StorePrint(StoreStream::Err, std::string("Error: cannot write ") + kRenderFile + "\n");
        storefiles::RemoveFile(kRenderFile);
        return false;
    }
    if (!picture.Attach(std::move(rendering->block))) {
        LoadError(std::string("cannot read ") + kRenderFile + ": not a bitmap that can be read");
        return false;
    }
    return true;
}

} // namespace

int CDcmConverter::ReadDcmFile(CDib* picDib, const std::string& strInDcmFile, PicActions* pstPicSave) {
    if (picDib == nullptr || strInDcmFile.empty()) {
        Line("ERROR/ReadDcmFile: the inputed strInDcmFile or CpicDib is NULL");
        return 1;
    }
    if (pstPicSave == nullptr) {
        PicActions history{};
        if (ConvertDcm2Cdib(picDib, strInDcmFile, &history) == 0) {
            if (!picDib->IsEmpty())
                ImplementAction(picDib, &history);
            return 0;
        }
    } else {
        *pstPicSave = PicActions{};
        if (ConvertDcm2Cdib(picDib, strInDcmFile, pstPicSave) == 0)
            return 0;
    }
    Line("ERROR/ReadDcmFile: the ConvertDcm2Cdib failed");
    return 1;
}

int CDcmConverter::ConvertDcm2Cdib(CDib* picDib, const std::string& strInDcmFile, PicActions* pstPicSave) {
    if (picDib == nullptr || strInDcmFile.empty()) {
        Line("ERROR/ConvertDcm2Cdib: the inputed strInDcmFile is NULL");
        return 1;
    }
    // A failed read leaves an empty picture, never the one read before.
    picDib->Destroy();
    RegisterJpegDecoders();
    if (!PrepareDataDictionary())
        return 1;
    {
        const ReadOnlyWhileReading readOnly(strInDcmFile);
        // The file is loaded once, for its pixels and its history.
        const fileio::InputFile input(strInDcmFile);
        DcmFileFormat file;
        const bool loaded = LoadStoredFile(file, input);
        // The rendering of the picture read last stays; a stale one is never loaded.
        if (!storefiles::RemoveFile(kRenderFile))
            LoadError(std::string("cannot remove ") + kRenderFile + ": " + std::strerror(errno));
        else
            RenderFirstFrame(input, loaded ? &file : nullptr, strInDcmFile, *picDib);
        if (pstPicSave != nullptr) {
            if (loaded)
                ReadHistoryElements(*file.getDataset(), *pstPicSave);
            else
                Line("readDealInfo:load dcm file:s%");
        }
    }
    return 0;
}
