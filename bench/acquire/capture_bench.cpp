// The video capture as the user waits for it: a press of Capture to the picture stored, and the
// live picture's work on the user-interface thread for each frame.
//
// Capture: the request, the next frame of the simulated camera at 1280 x 720 written to
// ./vcap_t.bmp on the streaming thread, then, as the frame-written notice runs it, the frame read
// back, stored as an image row and a DICOM file, and the preview picture made. Aim: within 60 ms.
//
// Live picture: for one new 1280 x 720 frame, the video area's repaint takes it from the preview
// buffer, stretches it onto the area and draws it; at the template's size and maximised on a
// 1600 x 1000 screen. Aim: within 4 ms a frame, so 30 frames a second leave the interface free.
#include "acquire/CamButtonWatcher.h"
#include "acquire/VideoCaptureController.h"
#include "acquire/ui/VideoCaptureViews.h"
#include "platform/cambutton/NullCamChipRegister.h"
#include "platform/video/FrameLayout.h"
#include "platform/video/SimPattern.h"
#include "platform/video/SimVideoSource.h"
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/PatientContext.h"

#include "bench/support/BenchPatientFolder.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// One simulated camera that delivers frames only when asked, at 1280 x 720.
class OneCamera final : public VideoBackend {
public:
    std::vector<VideoDeviceInfo> EnumerateDevices() override {
        return {{"Camera", "sim:bench", VideoBackendKind::Simulated}};
    }
    std::unique_ptr<VideoSource> Open(const VideoDeviceInfo& device) override {
        auto camera = std::make_unique<SimVideoSource>(device, std::chrono::milliseconds(0));
        for (const VideoFormat& format : camera->GetFormats())
            if (format.width == 1280)
                camera->SetFormat(format);
        source = camera.get();
        return camera;
    }
    SimVideoSource* source = nullptr;
};

// A program folder whose database holds one patient with an empty 4 * 5 study.
struct Practice {
    // Takes the last picture out again, so that the study never fills up.
    static void Undo() {
        BenchPatientFolder::RemoveLastPicture();
        DbRequest reload{};
        reload.type = DBREQ_LOAD_PATIENT;
        reload.patient = g_curPatient.GetPatient();
        reload.context = &g_curPatient;
        DoDbRequest(reload);
    }

    BenchPatientFolder folder{"orvex-bench-capture", 1};
};

void BM_CaptureToStoredPicture(benchmark::State& state) {
    Practice practice;
    OneCamera camera;
    CCamButtonWatcher watcher(nullptr);
    NullCamChipRegister chip;
    bool written = false;
    VideoCaptureHooks hooks;
    hooks.frameWritten = [&] { written = true; };
    VideoCaptureController capture(camera, watcher, chip, g_curPatient, hooks);
    capture.SetPreviewSize(176, 146);
    if (!capture.OnInitDialog() || camera.source == nullptr) {
        state.SkipWithError("the camera did not open");
        return;
    }
    for (auto _ : state) {
        written = false;
        capture.OnCapture();
        camera.source->DeliverFrame();
        capture.StoreCapturedFrame();
        state.PauseTiming();
        if (!written || g_curPatient.GetImageCount() != 1 || capture.FramePicture().GetWidth() != 1280) {
            state.SkipWithError("the frame was not stored");
            break;
        }
        Practice::Undo();
        state.ResumeTiming();
    }
    capture.OnClose(false);
}
BENCHMARK(BM_CaptureToStoredPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LivePictureFrame(benchmark::State& state) {
    auto preview = std::make_shared<PreviewBuffer>();
    VideoArea area(nullptr, preview, [] { return true; });
    area.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    area.show();
    QApplication::processEvents();

    constexpr std::int32_t kWidth = 1280;
    constexpr std::int32_t kHeight = 720;
    const std::size_t stride = framelayout::DibStride(kWidth);
    std::vector<std::uint8_t> pixels(stride * kHeight);
    DrawSimPattern(pixels.data(), kWidth, kHeight, stride, 7, {});
    VideoFrame frame;
    frame.data = pixels.data();
    frame.size = pixels.size();
    frame.width = kWidth;
    frame.height = kHeight;
    frame.stride = stride;
    for (auto _ : state) {
        state.PauseTiming();
        preview->Publish(frame); // the streaming thread's part
        state.ResumeTiming();
        area.repaint();
    }
    if (area.FramesShown() < static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("not every frame was shown");
}
BENCHMARK(BM_LivePictureFrame)
    ->ArgNames({"width", "height"})
    ->Args({643, 484})  // the template's video area
    ->Args({1300, 975}) // maximised on 1600 x 1000
    ->Unit(benchmark::kMillisecond);

} // namespace
