// Reading pictures from their DICOM files: the toolkit renders the stored pixels into "./dcm_t.bmp",
// which is loaded into the picture.
#include "imagestore/DcmConverter.h"

#include "imagestore/PrivateDictionary.h"
#include "imagestore/StoreFiles.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/Dib.h"
#include "platform/dib/DibLimits.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimage/diregist.h> // colour rendering
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>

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

void PutU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

// Writes a BMP file (positive height) whose file rows are `rows` in the order given: the first
// stored DICOM row first, which a bottom-up bitmap shows at the bottom.
bool WriteBitmap(const char* path, const std::uint8_t* rows, std::size_t rowsSize, std::uint32_t width,
                 std::uint32_t height, int bits) {
    const std::uint32_t paletteSize = bits == 8 ? 256 * 4 : 0;
    const std::uint32_t offset = 14 + 40 + paletteSize;
    std::uint8_t header[14 + 40] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutU32(header + 2, offset + static_cast<std::uint32_t>(rowsSize));
    PutU32(header + 10, offset);
    PutU32(header + 14, 40);
    PutU32(header + 18, width);
    PutU32(header + 22, height);
    PutU16(header + 26, 1);
    PutU16(header + 28, static_cast<std::uint32_t>(bits));
    PutU32(header + 34, static_cast<std::uint32_t>(rowsSize));
    PutU32(header + 38, 2835); // 72 dpi
    PutU32(header + 42, 2835);
    if (bits == 8) {
        PutU32(header + 46, 256);
        PutU32(header + 50, 256);
    }
    std::uint8_t palette[256 * 4];
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = std::uint8_t(i); // grey ramp
        palette[4 * i + 3] = 0;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    if (ok && paletteSize != 0)
        ok = std::fwrite(palette, 1, paletteSize, file) == paletteSize;
    if (ok)
        ok = std::fwrite(rows, 1, rowsSize, file) == rowsSize;
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

// Rows and Columns come from the file: the toolkit would allocate (and the rendering write) their
// product whatever the pixel data holds, so a damaged file could ask for gigabytes. Only the
// header is read here; the pixel data stays in the file. A file this cannot read is judged by the
// toolkit's own load below.
bool WithinPictureLimits(const std::string& path) {
    DcmFileFormat fileformat;
    if (fileformat.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect).bad())
        return true;
    DcmDataset* dataset = fileformat.getDataset();
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 1;
    dataset->findAndGetUint16(DCM_Rows, rows);
    dataset->findAndGetUint16(DCM_Columns, columns);
    dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
    if (rows == 0 || columns == 0)
        return true; // the toolkit reports the missing attribute
    return dib::PictureFits(columns, rows, samples == 1 ? 8 : 24);
}

// Renders the first frame into kRenderFile: 8-bit with a grey table for monochrome pictures,
// 24-bit for colour. The toolkit's own BMP writer puts the last stored row first; the rows are
// taken here in stored order instead, so a picture comes back the way it was written.
bool RenderFirstFrame(const std::string& path) {
    if (!WithinPictureLimits(path)) {
        StorePrint(StoreStream::Err, "Error: cannot load DICOM image (Picture too large)\n");
        return false;
    }
    // Only the first frame is rendered, so only the first frame is converted: a frame count from
    // the file never multiplies the memory taken.
    DicomImage image(path.c_str(), 0, 0, 1);
    if (image.getStatus() != EIS_Normal) {
        StorePrint(StoreStream::Err, std::string("Error: cannot load DICOM image (") +
                                         DicomImage::getString(image.getStatus()) + ")\n");
        return false;
    }
    const int bits = image.isMonochrome() ? 8 : 24;
    void* data = nullptr;
    const unsigned long size = image.createWindowsDIB(data, 0, 0, bits, 0 /*first stored row first*/, 1);
    const std::unique_ptr<Uint8[]> owned(static_cast<Uint8*>(data));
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
        const bool rendered = storefiles::RemoveFile(kRenderFile) && RenderFirstFrame(strInDcmFile);
        if (rendered && !picDib->Load(kRenderFile))
            picDib->Destroy();
        if (pstPicSave != nullptr)
            readDealInfo(strInDcmFile, pstPicSave);
    }
    return 0;
}
