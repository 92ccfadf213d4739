// The image store's DICOM round trip side by side with DCMTK called directly, on the same pixels:
// ours is convertCdib2Dcm then ReadDcmFile (with its temporary bitmaps, the read-only mark and the
// history read); DCMTK's is the same data set built and saved with DcmFileFormat::saveFile, then
// loaded with DicomImage and rendered with createWindowsDIB. Each iteration times ours and then
// DCMTK's, so both see the same machine state; the counters give the medians and their ratio (ours /
// DCMTK, below 1 when ours is faster).
//
// Our write flushes the new file to the disk before it counts as stored; "flushed" runs DCMTK's side
// with the same flush (fsync of the file and of its folder), "plain" without it.
//
// OpenWithLargestHistory opens a picture whose file holds the largest history it can: 10 saves of 50
// median filters each, replayed on the stored pixels.
//
// ReadAfterManyEmptyFragments opens a 16 x 8 lossless JPEG picture whose frame is followed by 100,000
// empty fragments (an 800 KB file), beside DCMTK's own decoding and rendering of it. Aim: well under a
// second, as DCMTK takes.
//
// RefuseProgressiveClaim opens a file of a few kilobytes whose progressive JPEG frame, and Rows and
// Columns, claim side x side pixels (grey or colour): the reader must refuse it before decoding. Aim:
// well under a second, and a peak growth (peak_growth_mb) well under 64 MB; DCMTK's decoding takes
// seconds and gigabytes before it fails.
//
// RefuseHostileProgressive opens files of at most a hundred kilobytes whose progressive frame codes
// only its smallest component, or has more than a thousand scans (bench/support/HostileProgressive.h).
// Same aim: refused well under a second with a peak growth well under 64 MB.

#include "bench/imagestore/StoreBenchFolder.h"
#include "bench/support/HostileProgressive.h"
#include "bench/support/PeakMemory.h"
#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "platform/dib/Dib.h"

#include <benchmark/benchmark.h>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrda.h>
#include <dcmtk/dcmdata/dcvrtm.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A smooth gradient with fine noise, like a real exposure.
CDib MakeScene(std::int32_t width, std::int32_t height, int bits) {
    CDib picture;
    picture.Create(width, height, bits);
    std::uint32_t seed = 12345;
    const int channels = bits / 8;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (int x = 0; x < width * channels; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int base = (x / channels * 160) / width + (y * 80) / height;
            row[x] = static_cast<std::uint8_t>(base + static_cast<int>(seed >> 28));
        }
    }
    return picture;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs `ours` and then `theirs` in each iteration, so that both see the same machine state, and
// gives their median times and the ratio of ours to theirs as counters.
template <typename Ours, typename Theirs>
void TimeSideBySide(benchmark::State& state, const Ours& ours, const Theirs& theirs) {
    std::vector<double> oursMs, theirsMs;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        theirs();
        const auto t2 = Clock::now();
        oursMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        theirsMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double a = Median(oursMs), b = Median(theirsMs);
    state.counters["ours_ms"] = a;
    state.counters["dcmtk_ms"] = b;
    state.counters["ratio"] = b > 0 ? a / b : 0;
}

void Flush(const std::string& path, const std::string& folder) {
    for (const std::string& name : {path, folder}) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

// DCMTK called directly: the elements our writer puts, the pixels in stored row order and RGB, saved
// straight to the file; then loaded and rendered as a bitmap of the first frame.
bool DirectRoundTrip(const CDib& picture, const std::string& path, bool flush) {
    const std::int32_t width = picture.GetWidth();
    const std::int32_t height = picture.GetHeight();
    const int channels = picture.GetBitCount() / 8;
    std::vector<Uint8> pixels(std::size_t(width) * height * channels);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        Uint8* out = pixels.data() + std::size_t(y) * width * channels;
        if (channels == 1) {
            std::copy(row, row + width, out);
        } else {
            for (std::int32_t x = 0; x < width; ++x) {
                out[3 * x] = row[3 * x + 2];
                out[3 * x + 1] = row[3 * x + 1];
                out[3 * x + 2] = row[3 * x];
            }
        }
    }
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    const bool grey = channels == 1;
    d->putAndInsertString(DCM_PhotometricInterpretation, grey ? "MONOCHROME2" : "RGB");
    if (!grey)
        d->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    d->putAndInsertUint16(DCM_SamplesPerPixel, Uint16(channels));
    d->putAndInsertUint16(DCM_Columns, Uint16(width));
    d->putAndInsertUint16(DCM_Rows, Uint16(height));
    d->putAndInsertString(DCM_NumberOfFrames, "1");
    d->putAndInsertUint16(DCM_BitsAllocated, 8);
    d->putAndInsertUint16(DCM_BitsStored, 8);
    d->putAndInsertUint16(DCM_HighBit, 7);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    d->putAndInsertString(DCM_RescaleIntercept, "0");
    d->putAndInsertString(DCM_RescaleSlope, "1");
    d->putAndInsertString(DCM_WindowCenter, grey ? "128" : "8388608");
    d->putAndInsertString(DCM_WindowWidth, grey ? "256" : "16777216");
    d->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    for (const DcmTagKey& tag :
         {DCM_StudyDate, DCM_StudyTime, DCM_AccessionNumber, DCM_Manufacturer, DCM_ReferringPhysicianName,
          DCM_StudyID, DCM_ContentDate, DCM_ContentTime, DCM_AcquisitionDateTime, DCM_PatientID,
          DCM_PatientSex, DCM_StudyInstanceUID, DCM_SeriesInstanceUID})
        d->putAndInsertString(tag, "");
    d->insertEmptyElement(DCM_ConceptNameCodeSequence);
    d->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
    d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    d->putAndInsertString(DCM_Modality, "OT");
    d->putAndInsertString(DCM_ConversionType, "WSD");
    d->putAndInsertString(DCM_MIMETypeOfEncapsulatedDocument, "application/pic");
    d->putAndInsertString(DCM_SeriesNumber, "1");
    d->putAndInsertString(DCM_DocumentTitle, "Orvex Dcm Pic");
    d->putAndInsertString(DCM_PatientName, "bb");
    d->putAndInsertString(DCM_PatientBirthDate, "aa");
    d->putAndInsertString(DCM_BurnedInAnnotation, "YES");
    d->putAndInsertString(DCM_InstanceNumber, "0");
    char uid[100];
    d->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid));
    OFString date, time;
    DcmDate::getCurrentDate(date);
    DcmTime::getCurrentTime(time, OFTrue, OFFalse);
    d->putAndInsertString(DCM_InstanceCreationDate, date.c_str());
    d->putAndInsertString(DCM_InstanceCreationTime, time.c_str());
    if (file.saveFile(path.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_withoutGL,
                      EPD_withoutPadding)
            .bad())
        return false;
    if (flush)
        Flush(path, path.substr(0, path.rfind('/')));

    DicomImage image(path.c_str(), 0, 0, 1);
    if (image.getStatus() != EIS_Normal)
        return false;
    void* data = nullptr;
    const unsigned long size = image.createWindowsDIB(data, 0, 0, image.isMonochrome() ? 8 : 24, 0, 1);
    benchmark::DoNotOptimize(data);
    delete[] static_cast<Uint8*>(data);
    return size != 0;
}

void RoundTripSideBySide(benchmark::State& state) {
    EnterScratchFolder();
    const bool flush = state.range(3) != 0;
    const CDib picture =
        MakeScene(std::int32_t(state.range(0)), std::int32_t(state.range(1)), int(state.range(2)));
    CDcmConverter converter;
    const std::string ours = GetImageFilePath(1, 1, 1);
    const std::string theirs = GetImageFilePath(1, 1, 2);
    converter.convertCdib2Dcm(&picture, ours, 1, 1, 1, 0, "aa", "bb", "cc"); // the folders exist
    TimeSideBySide(
        state,
        [&] {
            CDib back;
            if (converter.convertCdib2Dcm(&picture, ours, 1, 1, 1, 0, "aa", "bb", "cc") != 0 ||
                converter.ReadDcmFile(&back, ours, nullptr) != 0 || back.IsEmpty())
                state.SkipWithError("our round trip failed");
            benchmark::DoNotOptimize(back.GetBits());
        },
        [&] {
            if (!DirectRoundTrip(picture, theirs, flush))
                state.SkipWithError("DCMTK's round trip failed");
        });
}

void OpenWithLargestHistory(benchmark::State& state) {
    EnterScratchFolder();
    const CDib picture = MakeScene(1500, 1200, int(state.range(0)));
    CDcmConverter converter;
    const std::string path = GetImageFilePath(1, 2, 1);
    if (converter.convertCdib2Dcm(&picture, path, 2, 1, 1, 0, "aa", "bb", "cc") != 0) {
        state.SkipWithError("write failed");
        return;
    }
    PicActions history{};
    history.saveNum = kMaxSaves;
    for (PicSaveRecord& save : history.saves) {
        save.actionNum = kMaxActions;
        for (PicAction& action : save.actions)
            action = {PA_MEDIAN, 0};
    }
    if (converter.insertDealInfo(path, &history) != 0) {
        state.SkipWithError("history write failed");
        return;
    }
    for (auto _ : state) {
        CDib shown;
        if (converter.ReadDcmFile(&shown, path, nullptr) != 0 || shown.IsEmpty())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(shown.GetBits());
    }
}

// The picture stored by the image store in study `study`, loaded into `file` and compressed by DCMTK
// in `xfer`: its pixel sequence, or null.
DcmPixelSequence* StoreCompressed(const CDib& picture, std::uint32_t study, DcmFileFormat& file,
                                  E_TransferSyntax xfer, const DcmRepresentationParameter& parameters) {
    CDcmConverter converter;
    const std::string plain = GetImageFilePath(1, study, 1);
    if (converter.convertCdib2Dcm(&picture, plain, study, 1, 1, 0, "aa", "bb", "cc") != 0 ||
        file.loadFile(plain.c_str()).bad())
        return nullptr;
    DJEncoderRegistration::registerCodecs();
    DcmDataset* dataset = file.getDataset();
    DcmElement* element = nullptr;
    DcmPixelSequence* sequence = nullptr;
    if (dataset->chooseRepresentation(xfer, &parameters).bad() || !dataset->canWriteXfer(xfer) ||
        dataset->findAndGetElement(DCM_PixelData, element).bad() ||
        static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(xfer, &parameters, sequence).bad())
        return nullptr;
    return sequence;
}

// The picture stored by the image store, compressed lossless by DCMTK and followed by `empty` empty
// fragments, at `path`.
bool WriteWithEmptyFragments(const CDib& picture, const std::string& path, int empty) {
    DcmFileFormat file;
    DcmPixelSequence* sequence = StoreCompressed(picture, 3, file, EXS_JPEGProcess14SV1, DJ_RPLossless());
    if (sequence == nullptr)
        return false;
    for (int i = 0; i < empty; ++i)
        sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    return file.saveFile(path.c_str(), EXS_JPEGProcess14SV1).good();
}

void ReadAfterManyEmptyFragments(benchmark::State& state) {
    EnterScratchFolder();
    const std::string path = "fragments.dcm";
    if (!WriteWithEmptyFragments(MakeScene(16, 8, 8), path, int(state.range(0)))) {
        state.SkipWithError("the file could not be made");
        return;
    }
    DJDecoderRegistration::registerCodecs();
    CDcmConverter converter;
    TimeSideBySide(
        state,
        [&] {
            CDib shown;
            if (converter.ReadDcmFile(&shown, path, nullptr) != 0 || shown.IsEmpty())
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(shown.GetBits());
        },
        [&] {
            DicomImage image(path.c_str(), CIF_UsePartialAccessToPixelData, 0, 1);
            if (image.getStatus() != EIS_Normal || image.getOutputData(8) == nullptr)
                state.SkipWithError("DCMTK's read failed");
        });
}

// The picture stored by the image store, compressed by DCMTK in its progressive syntax, its Rows and
// Columns then claiming side x side pixels, and its frame header too (or its frame replaced by
// `stream`), at `path`.
bool WriteProgressiveClaim(const CDib& picture, std::uint16_t side, const std::string& path,
                           const std::string& stream = {}) {
    constexpr E_TransferSyntax kProgressive = EXS_JPEGProcess10_12;
    DcmFileFormat file;
    DcmPixelSequence* sequence = StoreCompressed(picture, 4, file, kProgressive, DJ_RPLossy());
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    if (sequence == nullptr || sequence->getItem(item, 1).bad() || item->getUint8Array(bytes).bad() ||
        bytes == nullptr)
        return false;
    std::string frame(reinterpret_cast<const char*>(bytes), item->getLength());
    if (stream.empty()) {
        const std::size_t header = frame.find("\xFF\xC2");
        if (header == std::string::npos)
            return false;
        const std::string size{static_cast<char>(side >> 8), static_cast<char>(side & 0xFF)};
        frame.replace(header + 5, 4, size + size);
    } else {
        frame = stream;
        if (frame.size() % 2 != 0)
            frame.push_back('\0');
    }
    DcmDataset* dataset = file.getDataset();
    if (item->putUint8Array(reinterpret_cast<const Uint8*>(frame.data()), frame.size()).bad() ||
        dataset->putAndInsertUint16(DCM_Rows, side).bad() ||
        dataset->putAndInsertUint16(DCM_Columns, side).bad())
        return false;
    return file.saveFile(path.c_str(), kProgressive).good();
}

// Reads the file at `path` again and again; each read must refuse it.
void TimeRefusal(benchmark::State& state, const std::string& path) {
    CDcmConverter converter;
    const double before = benchsupport::PeakMegabytes();
    for (auto _ : state) {
        CDib shown;
        if (converter.ReadDcmFile(&shown, path, nullptr) != 0 || !shown.IsEmpty())
            state.SkipWithError("the file was not refused");
    }
    state.counters["peak_growth_mb"] = benchsupport::PeakMegabytes() - before;
    state.counters["file_bytes"] = double(std::filesystem::file_size(path));
}

void RefuseProgressiveClaim(benchmark::State& state) {
    EnterScratchFolder();
    const std::string path = "claim.dcm";
    if (!WriteProgressiveClaim(MakeScene(16, 8, int(state.range(1))), std::uint16_t(state.range(0)), path)) {
        state.SkipWithError("the file could not be made");
        return;
    }
    TimeRefusal(state, path);
}

void RefuseHostileProgressive(benchmark::State& state) {
    EnterScratchFolder();
    const benchsupport::HostileProgressive& frame =
        benchsupport::HostileProgressiveFrames().at(std::size_t(state.range(0)));
    state.SetLabel(frame.name);
    const std::string path = "hostile.dcm";
    const int bits = frame.spec.components.size() == 1 ? 8 : 24;
    if (!WriteProgressiveClaim(MakeScene(16, 8, bits), frame.spec.width, path,
                               testsupport::ProgressiveStream(frame.spec))) {
        state.SkipWithError("the file could not be made");
        return;
    }
    TimeRefusal(state, path);
}

} // namespace

BENCHMARK(RefuseProgressiveClaim)
    ->ArgNames({"side", "bits"})
    ->Args({13000, 8})
    ->Args({13000, 24})
    ->Args({23000, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RefuseHostileProgressive)->ArgName("file")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAfterManyEmptyFragments)->ArgName("fragments")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripSideBySide)
    ->ArgNames({"w", "h", "bits", "flushed"})
    ->Args({1200, 1600, 8, 0})
    ->Args({1920, 1080, 24, 0})
    ->Args({1200, 1600, 8, 1})
    ->Args({1920, 1080, 24, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(OpenWithLargestHistory)->ArgName("bits")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
