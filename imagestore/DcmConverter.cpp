/*
 * Turns an in-memory 8- or 24-bit picture into a secondary capture DICOM file. convertCdib2Dcm
 * checks the input, makes the image folders, keeps the picture's text in m_dcmPicInfo and writes a
 * scratch bitmap, then hands it to convertFile2Dcm. That reads the pixels with getBmpPixelData
 * into pstPicInfo, fills the data set through Impl::SetPixelData and Impl::CreateHeader, and saves
 * it beside its target before renaming. m_dcmPicInfo must be set before convertFile2Dcm runs;
 * convertCdib2Dcm sets it and resets it afterwards. Each entry point returns 0 on success and 1 on
 * failure, with a message on the store's output.
 */
#include "imagestore/DcmConverter.h"

#include "imagestore/ImagePath.h"
#include "imagestore/PrivateDictionary.h"
#include "imagestore/ScratchFiles.h"
#include "imagestore/StoreFiles.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/BmpCodec.h"
#include "platform/dib/Dib.h"
#include "platform/dib/DibBlock.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/InputFile.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrda.h>
#include <dcmtk/dcmdata/dcvrtm.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace {

// Each message goes to the store's standard output with CR LF appended.
void Line(const std::string& text) {
    StorePrint(StoreStream::Out, text + "\r\n");
}

// Saves the picture as CDib::Save does, without waiting for the disk: the bitmap is read back at once
// and deleted, and the DICOM file made from it is the one flushed.
bool SaveScratchBitmap(const CDib& picture, const char* path) {
    const CDib::Block* block = picture.GetHandle();
    if (block == nullptr)
        return false;
    fileio::WritePolicy scratch;
    // durable is off, so the write does not wait for the disk; the other WritePolicy fields keep
    // their defaults.
    scratch.durable = false;
    // The file is a BMP file header built from the block, followed by the block's bytes as they
    // are.
    return fileio::WriteFileAtomically(path, {dib::BmpFileHeader(*block), *block}, scratch);
}

} // namespace

// The toolkit's side of the converter: output settings and the steps that fill a data set.
struct CDcmConverter::Impl {
    // Read by convertFile2Dcm's saveFile: explicit VR little endian, explicit lengths, no group
    // length elements and no padding.
    E_TransferSyntax outputXfer = EXS_LittleEndianExplicit;
    E_EncodingType lengthEncoding = EET_ExplicitLength;
    E_GrpLenEncoding groupLength = EGL_withoutGL;
    E_PaddingEncoding padding = EPD_withoutPadding;

    // Puts the image pixel elements; false when nothing was put or a put failed.
    static bool SetPixelData(DcmItem* dataset, const std::vector<std::uint8_t>& pixels, std::int32_t width,
                             std::int32_t height, int bitCount, int defaultBitCount);
    // Puts every other element; the status of the last step.
    static OFCondition CreateHeader(DcmItem* dataset, const DcmPicInfo& info, int burnedIn, const char* title,
                                    const char* codeValue, const char* codeScheme, const char* codeMeaning,
                                    long instanceNumber);
};

bool CDcmConverter::Impl::SetPixelData(DcmItem* dataset, const std::vector<std::uint8_t>& pixels,
                                       std::int32_t width, std::int32_t height, int bitCount,
                                       int defaultBitCount) {
    if (pixels.empty())
        return false;
    // A bit count outside 1 to 32 falls back to defaultBitCount; any b other than 8 takes the RGB
    // branch.
    const int b = (bitCount < 1 || bitCount > 32) ? defaultBitCount : bitCount;
    OFCondition st = EC_Normal;
    std::uint64_t length = 0;
    if (b == 8) {
        st = dataset->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        if (st.good())
            st = dataset->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        // Example: 640 by 480 at 8 bits needs 307200 bytes, and at 24 bits 921600.
        length = std::uint64_t(width) * std::uint64_t(height);
    } else {
        st = dataset->putAndInsertString(DCM_PhotometricInterpretation, "RGB");
        if (st.good())
            st = dataset->putAndInsertUint16(DCM_PlanarConfiguration, 0);
        if (st.good())
            st = dataset->putAndInsertUint16(DCM_SamplesPerPixel, 3);
        length = std::uint64_t(width) * std::uint64_t(b / 8) * std::uint64_t(height);
    }
    // Fewer pixel bytes than the size computes fails here; the elements already put stay in the
    // data set, and convertFile2Dcm then writes nothing.
    if (length == 0 || length > pixels.size())
        return false;
    // Each put runs only while every earlier one succeeded, so st ends as the first failure.
    if (st.good())
        st = dataset->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(width));
    if (st.good())
        st = dataset->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(height));
    if (st.good())
        st = dataset->putAndInsertString(DCM_NumberOfFrames, "1");
    // Every sample takes one byte with high bit 7, unsigned; for RGB b is 24, but each of the
    // three samples is still 8 bits.
    if (st.good())
        st = dataset->putAndInsertUint16(DCM_BitsAllocated, 8);
    if (st.good())
        st = dataset->putAndInsertUint16(DCM_BitsStored, 8);
    if (st.good())
        st = dataset->putAndInsertUint16(DCM_HighBit, 7);
    if (st.good())
        st = dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
    if (st.good())
        st = dataset->putAndInsertString(DCM_RescaleIntercept, "0");
    if (st.good())
        st = dataset->putAndInsertString(DCM_RescaleSlope, "1");

    // Window: 2 to the power of the bit count (all 32 bits set from 32 on), centred at its half.
    const unsigned long width2 = b >= 32 ? 0xFFFFFFFFUL : (1UL << b);
    char text[32];
    // Example: b 8 gives centre 128 and width 256; b 24 gives centre 8388608 and width 16777216.
    std::snprintf(text, sizeof text, "%lu", width2 / 2);
    if (st.good())
        st = dataset->putAndInsertString(DCM_WindowCenter, text);
    std::snprintf(text, sizeof text, "%lu", width2);
    if (st.good())
        st = dataset->putAndInsertString(DCM_WindowWidth, text);
    // remove detaches the element and returns it, or null when absent, and delete frees it; both
    // removals run even after a failed put.
    delete dataset->remove(DCM_VOILUTSequence);
    delete dataset->remove(DCM_WindowCenterWidthExplanation);

    // Only length bytes are put, so bytes past the picture's size in pixels are left out.
    if (st.good())
        st =
            dataset->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(length));
    return st.good();
}

OFCondition CDcmConverter::Impl::CreateHeader(DcmItem* dataset, const DcmPicInfo& info, int burnedIn,
                                              const char* title, const char* codeValue,
                                              const char* codeScheme, const char* codeMeaning,
                                              long instanceNumber) {
    OFCondition st = EC_Normal;
    // put does nothing once a step has failed, so the returned status is that of the first failing
    // step, or of the last one when all succeed.
    auto put = [&](const DcmTagKey& tag, const char* value) {
        if (st.good())
            st = dataset->putAndInsertString(tag, value);
    };
    // These elements are put with empty values.
    put(DCM_StudyDate, "");
    put(DCM_StudyTime, "");
    put(DCM_AccessionNumber, "");
    put(DCM_Manufacturer, "");
    put(DCM_ReferringPhysicianName, "");
    put(DCM_StudyID, "");
    put(DCM_ContentDate, "");
    put(DCM_ContentTime, "");
    put(DCM_AcquisitionDateTime, "");
    if (st.good()) {
        // A code item needs all three strings non-null and non-empty; otherwise an empty sequence
        // is inserted. convertFile2Dcm passes null for all three.
        const bool code = codeValue && *codeValue && codeScheme && *codeScheme && codeMeaning && *codeMeaning;
        st = code ? DcmCodec::insertCodeSequence(dataset, DCM_ConceptNameCodeSequence, codeScheme, codeValue,
                                                 codeMeaning)
                  : dataset->insertEmptyElement(DCM_ConceptNameCodeSequence);
    }
    put(DCM_SpecificCharacterSet, "ISO_IR 100");
    put(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    put(DCM_Modality, "OT");
    put(DCM_ConversionType, "WSD");
    put(DCM_MIMETypeOfEncapsulatedDocument, "application/pic");
    put(DCM_SeriesNumber, "1");
    put(DCM_DocumentTitle, title);
    put(DCM_PatientName, info.PatientsName.c_str());
    put(DCM_PatientID, info.PatientID.c_str());
    put(DCM_PatientBirthDate, info.PatientsBirthDate.c_str());
    put(DCM_PatientSex, info.PatientsSex.c_str());
    put(DCM_BurnedInAnnotation, burnedIn ? "YES" : "NO");
    char number[32];
    std::snprintf(number, sizeof number, "%ld", instanceNumber);
    put(DCM_InstanceNumber, number);
    char uid[100];
    // A UID generated on each call gives every written file its own SOP instance UID.
    dcmGenerateUniqueIdentifier(uid);
    put(DCM_StudyInstanceUID, info.StudyInstanceUID.c_str());
    put(DCM_SeriesInstanceUID, info.SeriesInstanceUID.c_str());
    put(DCM_SOPInstanceUID, uid);
    OFString date;
    OFString time;
    if (st.good())
        st = DcmDate::getCurrentDate(date);
    put(DCM_InstanceCreationDate, date.c_str());
    if (st.good())
        st = DcmTime::getCurrentTime(time, OFTrue /*seconds*/, OFFalse /*fraction*/);
    put(DCM_InstanceCreationTime, time.c_str());
    return st;
}

// Only text2 (as PatientsName), text1 (as PatientsBirthDate) and text3 are kept; the identifiers
// and reserved are dropped.
DcmPicInfo::DcmPicInfo(std::uint32_t /*studyId*/, std::uint32_t /*imageId*/, std::uint32_t /*patientId*/,
                       int /*reserved*/, const std::string& text1, const std::string& text2,
                       const std::string& text3)
    : PatientsName(text2), PatientsBirthDate(text1), Unused(text3) {}

CDcmConverter::CDcmConverter()
    : m_impl(std::make_unique<Impl>()), pstPicInfo(std::make_unique<PicPixelInfo>()) {}

CDcmConverter::~CDcmConverter() = default;

int CDcmConverter::convertCdib2Dcm(const CDib* picDib, const std::string& strOutDcmFile,
                                   std::uint32_t studyId, std::uint32_t imageId, std::uint32_t patientId,
                                   int reserved, const std::string& text1, const std::string& text2,
                                   const std::string& text3) {
    // An empty picture counts as a missing one: a file is never written without pixels.
    if (picDib == nullptr || picDib->IsEmpty() || strOutDcmFile.empty()) {
        Line("ERROR/convertCdib2Dcm: the inputed picDib or strOutDcmFile is NULL");
        return 1;
    }
    // SetPixelData and getBmpPixelData handle only these two depths.
    if (picDib->GetBitCount() != 8 && picDib->GetBitCount() != 24) {
        Line("ERROR/convertCdib2Dcm: only 8-bit and 24-bit pictures are stored");
        return 1;
    }
    // Every folder the image needs is made first; the first one that cannot be made ends the call
    // with errno's text.
    for (const std::string& folder : GetImageFolders(patientId, studyId)) {
        if (!storefiles::MakeFolder(folder)) {
            StorePrint(StoreStream::Err, "Error: cannot make the folder " + folder + ": " +
                                             std::strerror(errno) + ": writing file: " + strOutDcmFile +
                                             "\n");
            return 1;
        }
    }

    // The picture's text lives only for this call: convertFile2Dcm reads it, and it is reset below
    // whatever the result.
    m_dcmPicInfo.emplace(studyId, imageId, patientId, reserved, text1, text2, text3);
    int result = 1;
    // A stale bitmap from an earlier conversion must never be taken for this picture.
    if (!storefiles::RemoveFile(kCdibTempFile) || !SaveScratchBitmap(*picDib, kCdibTempFile))
        Line(std::string("ERROR/convertCdib2Dcm: can't save ") + kCdibTempFile);
    else
        result = convertFile2Dcm(kCdibTempFile, 2, strOutDcmFile);
    // The scratch bitmap is removed on success and on failure alike.
    storefiles::RemoveFile(kCdibTempFile);
    m_dcmPicInfo.reset();
    return result;
}

int CDcmConverter::convertFile2Dcm(const std::string& strInFile, int inputType,
                                   const std::string& strOutDcmFile) {
    DcmFileFormat fileformat;
    DcmDataset* dataset = fileformat.getDataset();
    // Without the dictionary the toolkit would write elements without their VRs: no file at all.
    if (!PrepareDataDictionary())
        return 1;
    // m_dcmPicInfo is set only inside convertCdib2Dcm, so a direct call to this method without it
    // fails here.
    if (!m_dcmPicInfo) {
        Line("ERROR/convertFile2Dcm:the m_dcmPicInfo is NULL");
        return 1;
    }
    if (strOutDcmFile.empty())
        return 1;
    *pstPicInfo = PicPixelInfo{};
    // Only inputType 2, a BMP file, has a reader; any other type fails with a message.
    if (inputType == 2) {
        if (getBmpPixelData(strInFile, pstPicInfo.get()) != 0)
            return 1;
    } else {
        Line("ERROR/convertFile2Dcm:no pixel data read");
        return 1;
    }
    // Both steps run before either result is checked, so the instance counter advances and the
    // pixel block is given back even when one of them failed.
    const bool pixelsPut = Impl::SetPixelData(dataset, pstPicInfo->data, pstPicInfo->width,
                                              pstPicInfo->height, pstPicInfo->bitCount, m_defaultBitCount);
    const OFCondition header =
        Impl::CreateHeader(dataset, *m_dcmPicInfo, m_burnedIn, m_documentTitle, nullptr, nullptr, nullptr,
                           static_cast<long>(m_instanceCounter));
    ++m_instanceCounter;
    // The pixel bytes go back for reuse: the next picture read takes them for its rows.
    dib::GiveBackBlock(std::move(pstPicInfo->data));
    *pstPicInfo = PicPixelInfo{};
    if (!pixelsPut || header.bad()) {
        Line("ERROR/convertFile2Dcm:the data set could not be built");
        return 1;
    }

    const E_TransferSyntax xfer = m_impl->outputXfer;
    const DcmXfer xferInfo(xfer);
    // chooseRepresentation asks for the output syntax; canWriteXfer then tells whether the data
    // set can be written in it.
    dataset->chooseRepresentation(xfer, nullptr);
    if (!dataset->canWriteXfer(xfer)) {
        StorePrint(StoreStream::Err, std::string("No conversion to transfer syntax ") +
                                         xferInfo.getXferName() + " possible!\n");
        return 1;
    }
    StorePrint(StoreStream::Out,
               std::string("Output transfer syntax ") + xferInfo.getXferName() + " can be written\n");

    // Written beside its target and renamed into place: a failed write leaves no partial file.
    std::string error;
    // saveFile writes to TempPath, and only Commit puts the file at strOutDcmFile; an error from
    // any of these steps is reported once below.
    fileio::AtomicFile out(strOutDcmFile);
    if (!out.Ok()) {
        error = out.Error();
    } else {
        const OFCondition st = fileformat.saveFile(out.TempPath().c_str(), xfer, m_impl->lengthEncoding,
                                                   m_impl->groupLength, m_impl->padding);
        if (st.bad())
            error = st.text();
        else if (!out.Commit())
            error = out.Error();
    }
    if (!error.empty()) {
        StorePrint(StoreStream::Err, "Error: " + error + ": writing file: " + strOutDcmFile + "\n");
        return 1;
    }
    fileformat.clear();
    return 0;
}

int CDcmConverter::getBmpPixelData(const std::string& strBmpFile, PicPixelInfo* info) {
    if (info == nullptr) {
        Line("getPixelData:pstPicInfo is null");
        return 1;
    }
    fileio::InputFile input(strBmpFile);
    // The stream is handed over; file closes it on every return below.
    std::FILE* raw = input.ReleaseAsStream();
    if (raw == nullptr) {
        StorePrint(StoreStream::Out, "ERROR/getBmpPixelData :Can't open bmp file(" + strBmpFile + ")\n");
        return 1;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, std::fclose);
    // The 14-byte file header and the 40-byte information header together.
    std::uint8_t header[54];
    if (std::fread(header, 1, sizeof header, raw) != sizeof header) {
        Line("ERROR: ReadJpegFileNoDecompress read file failed");
        return 1;
    }
    // The fields are little-endian; u32 joins two u16 reads.
    auto u16 = [&](int at) { return std::uint16_t(header[at] | header[at + 1] << 8); };
    auto u32 = [&](int at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
    // Offsets 10, 18, 22 and 28 hold the pixel array offset, width, height and bit count; 14 holds
    // the information header's size and 30 the compression.
    const std::uint32_t offset = u32(10);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto height = static_cast<std::int32_t>(u32(22));
    const std::uint16_t bitCount = u16(28);
    // Only what the file can store: bottom-up BI_RGB 8- or 24-bit rows within the 16-bit
    // Rows and Columns, and a pixel array the file really holds.
    const int bytesPerPixel = bitCount == 24 ? 3 : 1;
    // A negative width or height counts as 0 here, so the check below rejects it instead of the
    // sizes wrapping around.
    const std::uint64_t rowBytes = std::uint64_t(width > 0 ? width : 0) * bytesPerPixel;
    // Rows are padded to four bytes: width 3 at 24 bits gives rowBytes 9 and stride 12.
    const std::uint64_t stride = (rowBytes + 3) & ~std::uint64_t(3);
    const std::uint64_t total = rowBytes * std::uint64_t(height > 0 ? height : 0);
    struct stat st {};
    // Requires the BM signature, an information header of at least 40 bytes, compression 0
    // (BI_RGB), a positive height (rows stored bottom-up), sides within 65535 and a packed size
    // below 4 GiB.
    const bool valid = header[0] == 'B' && header[1] == 'M' && u32(14) >= 40 && u32(30) == 0 &&
                       (bitCount == 8 || bitCount == 24) && width > 0 && width <= 65535 && height > 0 &&
                       height <= 65535 && offset >= 54 && total < 0xFFFFFFFFULL;
    if (!valid) {
        Line("ERROR: ReadJpegFileNoDecompress read file failed");
        return 1;
    }
    if (std::fseek(raw, static_cast<long>(offset), SEEK_SET) != 0) {
        Line("ERROR: ReadJpegFileNoDecompress read file failed(errno=" + std::to_string(errno) + ")");
        return 1;
    }
    // The last row needs no padding: width 3, height 2 at 24 bits needs offset + 12 + 9 bytes.
    const std::uint64_t needed = offset + stride * std::uint64_t(height - 1) + rowBytes;
    // Comparing against the file's size makes a truncated file fail before any block is taken.
    if (::fstat(::fileno(raw), &st) != 0 || std::uint64_t(st.st_size) < needed) {
        Line("ERROR: ReadJpegFileNoDecompress read file failed,(errno=" + std::to_string(errno) + ")");
        return 1;
    }
    // One read of the whole pixel array, then the rows are packed in place (rowBytes <= stride).
    dib::Block data = dib::TakeBlock(static_cast<std::size_t>(needed - offset));
    if (std::fread(data.data(), 1, data.size(), raw) != data.size()) {
        Line("ERROR: ReadJpegFileNoDecompress read file failed,(errno=" + std::to_string(errno) + ")");
        return 1;
    }
    // Row y moves from y * stride to y * rowBytes. Row 0 is already in place, and each target lies
    // at or before its source and below the next row's source, so moving in order clobbers nothing
    // still unread; memmove covers the overlap.
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* dst = data.data() + std::size_t(y) * rowBytes;
        if (y > 0)
            std::memmove(dst, data.data() + std::size_t(y) * stride, rowBytes);
        if (bytesPerPixel == 3) {
            for (std::size_t x = 0; x < rowBytes; x += 3)
                std::swap(dst[x], dst[x + 2]); // BGR to RGB
        }
    }
    // Continuing the example, the block shrinks from 21 to 18 bytes.
    data.resize(static_cast<std::size_t>(total));
    info->width = width;
    info->height = height;
    info->size = static_cast<std::uint32_t>(total);
    info->bitCount = bitCount;
    // info takes over the block; convertFile2Dcm gives it back with dib::GiveBackBlock.
    info->data = std::move(data);
    return 0;
}
