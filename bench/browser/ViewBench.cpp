// What a user waits for in the picture view: a study of 20 sensor pictures (1200 x 1600, 8-bit,
// every fourth with saved edits) read and laid out, a layout pass alone (a resize), and a paint of
// the 20 fitted pictures. Aims on one core: read and laid out within 150 ms, a paint within 5 ms.
#include "browser/ViewCells.h"
#include "browser/ui/CDiComView.h"
#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "imagestore/StoreOutput.h"
#include "records/PatientContext.h"
#include "services/PictureActions.h"

#include "tests/browser/FakeFrame.h"
#include "tests/support/ScratchDir.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// Matches the number of image records built in Study and the count BM_OpenStudyOf20SensorPictures
// expects ViewCells to have read after each load.
constexpr int kPictures = 20;
constexpr std::int32_t kWidth = 1200;
constexpr std::int32_t kHeight = 1600;
// The view's part of a 1600 x 1000 screen beside the 245-pixel patient pane.
constexpr Rect kClient{0, 0, 1355, 880};
// BM_LayoutPass switches between this rect and kClient, so each pass lays out for a different size
// than the pass before.
constexpr Rect kResized{0, 0, 1100, 760};

// A sensor-like picture: a smooth gradient with some texture.
CDib SensorPicture(int seed) {
    CDib picture;
    picture.Create(kWidth, kHeight, 8);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        // Rows start at multiples of the stride, which may be wider than the 1200 one-byte pixels
        // of an 8-bit row.
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (std::int32_t x = 0; x < kWidth; ++x)
            row[x] = std::uint8_t((x / 5 + y / 7 + seed * 13 + ((x ^ y) & 15)) & 0xFF);
    }
    return picture;
}

// The study on disk, once: a 4 * 5 layout with 20 pictures, every fourth with two saved edits.
struct Study {
    Study() {
        if (!dir.Ok())
            std::abort();
        // Store diagnostics go nowhere, so writing the study prints nothing.
        SetStoreSink([](StoreStream, std::string_view) {});
        PatientRecord patient{};
        patient.PatientID = 1;
        StudyRecord study{};
        study.StudyID = 1;
        study.PatientID = 1;
        study.SAlignment = 1;
        std::vector<ImageRecord> images(kPictures);
        CDcmConverter converter;
        for (int i = 0; i < kPictures; ++i) {
            images[std::size_t(i)] = ImageRecord{};
            images[std::size_t(i)].ImageID = i + 1;
            images[std::size_t(i)].StudyID = 1;
            images[std::size_t(i)].PatientID = 1;
            const CDib picture = SensorPicture(i);
            const std::string path = GetImageFilePath(1, 1, std::uint32_t(i + 1));
            // A failed write leaves the study short of a picture, so the program stops rather than
            // time a partial study.
            if (converter.convertCdib2Dcm(&picture, path, 1, std::uint32_t(i + 1), 1, 0, "aa", "bb", "cc") !=
                0)
                std::abort();
            // Indices 0, 4, 8, 12 and 16 get edits: five of the twenty pictures.
            if (i % 4 == 0) {
                CDib shown;
                PicActions history{};
                // The picture is read back with its action history; each doPicAction applies an
                // edit to the shown copy and appends it to the history, which SaveDcmFile then
                // stores in the same file.
                converter.ReadDcmFile(&shown, path, &history);
                const PicAction edits[] = {{PA_ROTATE90, 0}, {PA_BRIGHTNESS, 256 + 20}};
                for (const PicAction& edit : edits)
                    converter.doPicAction(&shown, &history, &edit);
                if (converter.SaveDcmFile(path, &history) != 0)
                    std::abort();
            }
        }
        // The context lists the patient, the one study and all twenty image records, which the
        // view and ViewCells load from.
        context.Build(patient, 1, &study, kPictures, images.data());
    }
    testsupport::ScratchDir dir{testsupport::ScratchDir::kEnter, "orvex-bench-view"};
    CPatientContext context;
};

Study& TheStudy() {
    // Built on first use only, so the files are written once, before the first timed loop, and
    // shared by all three benchmarks.
    static Study study;
    return study;
}

// CDiComView needs picture actions; these do nothing and report no capture or scan device.
class NoActions final : public PictureActions {
public:
    void EditPicture(int) override {}
    int CaptureVideo() override { return kNoDeviceResult; }
    int ScanImages() override { return kNoDeviceResult; }
    void ImportImageWithDialog() override {}
    XrayAcquisitionService& Xray() override { return xray; }

    // A sensor service that is never open or acquiring, and whose Tick reports nothing, so the
    // view has no acquisition work.
    class Idle final : public XrayAcquisitionService {
    public:
        void OpenXraySensor() override {}
        bool IsSensorOpen() const override { return false; }
        void CloseXraySensor() override {}
        void StartAcquisition() override {}
        bool StopAcquisition() override { return false; }
        bool IsAcquiring() const override { return false; }
        XrayTick Tick(std::int32_t, std::uint32_t) override { return {false, {}}; }
        std::string OnSourceXray() override { return {}; }
    } xray;
};

void BM_OpenStudyOf20SensorPictures(benchmark::State& state) {
    Study& study = TheStudy();
    ViewCells cells;
    for (auto _ : state) {
        // Each iteration reads and lays out the whole study again.
        cells.Load(&study.context, kClient);
        if (cells.LoadedCount() != kPictures)
            state.SkipWithError("a picture was not read");
    }
}
BENCHMARK(BM_OpenStudyOf20SensorPictures)->Unit(benchmark::kMillisecond);

void BM_LayoutPass(benchmark::State& state) {
    Study& study = TheStudy();
    ViewCells cells;
    cells.Load(&study.context, kClient);
    bool resized = false;
    for (auto _ : state) {
        resized = !resized;
        cells.Layout(resized ? kResized : kClient);
    }
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMillisecond);

void BM_PaintOf20Pictures(benchmark::State& state) {
    Study& study = TheStudy();
    FakeFrame frame;
    NoActions actions;
    CDiComView view(frame, actions);
    view.resize(kClient.Width(), kClient.Height());
    view.LoadSeries(&study.context);
    QImage window(kClient.Width(), kClient.Height(), QImage::Format_RGB32);
    view.render(&window); // the first paint converts the fitted copies for the window
    // If the first cell has no width, or its centre pixel still holds the colour tested below,
    // nothing was painted there and the run is marked as failed.
    const Rect shown = view.Controller().Cells().DisplayRect(1);
    if (shown.Width() <= 0 ||
        window.pixel((shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2) == 0xFFC0C0C0u)
        state.SkipWithError("the pictures were not painted");
    // Only repaints are timed, into the same window image, with the fitted copies already
    // converted.
    for (auto _ : state) {
        view.render(&window);
        benchmark::DoNotOptimize(window.constBits());
    }
}
BENCHMARK(BM_PaintOf20Pictures)->Unit(benchmark::kMillisecond);

} // namespace
