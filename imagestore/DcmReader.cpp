// Reading pictures from their DICOM files: the toolkit renders the stored pixels into "./dcm_t.bmp",
// which is loaded into the picture.
#include "imagestore/DcmConverter.h"

#include "imagestore/DecoderWarnings.h"
#include "imagestore/PrivateDictionary.h"
#include "imagestore/StoreFiles.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/BmpHeaders.h"
#include "platform/dib/Dib.h"
#include "platform/dib/DibLimits.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/InputFile.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimage/diregist.h> // colour rendering
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr const char* kRenderFile = "./dcm_t.bmp";

void Line(const std::string& text) {
    StorePrint(StoreStream::Out, text + "\r\n");
}

// The JPEG decoders are registered for the length of one read.
class JpegDecoders {
public:
    JpegDecoders() { DJDecoderRegistration::registerCodecs(); }
    ~JpegDecoders() { DJDecoderRegistration::cleanup(); }
    JpegDecoders(const JpegDecoders&) = delete;
    JpegDecoders& operator=(const JpegDecoders&) = delete;
};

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

// Writes a BMP file (positive height) whose file rows are `rows` in the order given: the first
// stored DICOM row first, which a bottom-up bitmap shows at the bottom.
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

// Why the first frame of the file must not be rendered, or nothing when it may. Rows and Columns
// come from the file: the toolkit would allocate (and the rendering write) their product whatever
// the pixel data holds, so a damaged file could ask for gigabytes. Only the header is read here;
// the pixel data stays in the file. A file this cannot read is judged by the toolkit's own load.
std::optional<std::string> RefusalOf(const fileio::InputFile& input) {
    DcmFileFormat fileformat;
    if (fileformat.loadFile(input.OpenedPath().c_str(), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect)
            .bad())
        return std::nullopt;
    DcmDataset* dataset = fileformat.getDataset();
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 1;
    Uint16 bitsAllocated = 0;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    if (rows == 0 || columns == 0)
        return std::nullopt; // the toolkit reports the missing attribute
    if (!dib::PictureFits(columns, rows, samples == 1 ? 8 : 24))
        return "Picture too large";
    // Uncompressed pixel data must hold the whole first frame; a shorter element would be rendered
    // from filler at the full size the header claims.
    const DcmXfer xfer(dataset->getOriginalXfer());
    DcmElement* pixels = nullptr;
    if (xfer.isEncapsulated() || bitsAllocated == 0 ||
        dataset->findAndGetElement(DCM_PixelData, pixels).bad() || pixels == nullptr)
        return std::nullopt;
    const std::uint64_t frameBytes =
        (std::uint64_t{rows} * columns * std::max<Uint16>(samples, 1) * bitsAllocated + 7) / 8;
    const bool plainStream = xfer.getStreamCompression() == ESC_none;
    if (pixels->getLengthField() == DCM_UndefinedLength || pixels->getLengthField() < frameBytes ||
        (plainStream && input.Size() < frameBytes))
        return "Pixel data shorter than the picture";
    return std::nullopt;
}

void LoadError(const std::string& why) {
    StorePrint(StoreStream::Err, "Error: cannot load DICOM image (" + why + ")\n");
}

// Renders the first frame into kRenderFile: 8-bit with a grey table for monochrome pictures,
// 24-bit for colour. The toolkit's own BMP writer puts the last stored row first; the rows are
// taken here in stored order instead, so a picture comes back the way it was written.
bool RenderFirstFrame(const std::string& path) {
    const fileio::InputFile input(path);
    if (!input.Ok() && !input.Missing()) {
        LoadError(input.Error()); // a named pipe or a device is never opened by the toolkit
        return false;
    }
    if (input.Ok()) {
        if (const std::optional<std::string> refusal = RefusalOf(input)) {
            LoadError(*refusal);
            return false;
        }
    }
    const DecoderWarnings warnings;
    // Only the first frame is rendered, so only the first frame is converted: a frame count from
    // the file never multiplies the memory taken.
    DicomImage image(input.Ok() ? input.OpenedPath().c_str() : path.c_str(), 0, 0, 1);
    if (image.getStatus() != EIS_Normal) {
        LoadError(DicomImage::getString(image.getStatus()));
        return false;
    }
    const int bits = image.isMonochrome() ? 8 : 24;
    void* data = nullptr;
    const unsigned long size = image.createWindowsDIB(data, 0, 0, bits, 0 /*first stored row first*/, 1);
    const std::unique_ptr<Uint8[]> owned(static_cast<Uint8*>(data));
    if (const std::string warning = warnings.First(); !warning.empty()) {
        LoadError("damaged compressed pixel data: " + warning);
        return false;
    }
    const std::size_t stride =
        ((std::size_t(image.getWidth()) * std::size_t(bits / 8)) + 3) & ~std::size_t(3);
    if (size == 0 || data == nullptr || size < stride * image.getHeight()) {
        StorePrint(StoreStream::Err, "Error: cannot render DICOM image: " + path + "\n");
        return false;
    }
    if (!WriteBitmap(kRenderFile, owned.get(), stride * image.getHeight(), image.getWidth(),
                     image.getHeight(), bits)) {
        StorePrint(StoreStream::Err, std::string("Error: cannot write ") + kRenderFile + "\n");
        storefiles::RemoveFile(kRenderFile);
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
    const JpegDecoders decoders;
    if (!PrepareDataDictionary())
        return 1;
    {
        const ReadOnlyWhileReading readOnly(strInDcmFile);
        // The rendering of the picture read last stays; a stale one is never loaded.
        bool rendered = false;
        if (!storefiles::RemoveFile(kRenderFile))
            LoadError(std::string("cannot remove ") + kRenderFile + ": " + std::strerror(errno));
        else
            rendered = RenderFirstFrame(strInDcmFile);
        std::string why;
        if (rendered && !picDib->Load(kRenderFile, &why))
            LoadError(std::string("cannot read ") + kRenderFile + ": " + why);
        if (pstPicSave != nullptr)
            readDealInfo(strInDcmFile, pstPicSave);
    }
    return 0;
}
