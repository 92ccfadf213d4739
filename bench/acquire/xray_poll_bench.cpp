// One tick of the X-ray acquisition from a ready frame to the picture stored and the picture view
// reloaded, as the view's timer runs it: the frame loaded from the simulated sensor (910 x 1450, as
// the sensor delivers it), swapped, windowed into ./vcap_t.bmp, stored as an image row and a DICOM
// file, the patient reloaded from the database and the study's pictures read into the view again.
// A 2 x 2 study with 3 pictures and a 4 * 5 study with 19. Aims on one core: within 60 ms for 4
// slots and 200 ms for 20.
#include "acquire/XrayAcquisition.h"
#include "browser/ui/CDiComView.h"
#include "platform/xray/SimXraySensor.h"
#include "records/PatientContext.h"

#include "bench/support/BenchPatientFolder.h"
#include "tests/browser/FakeFrame.h"

#include <benchmark/benchmark.h>

namespace {

class XrayActions final : public PictureActions {
public:
    explicit XrayActions(XrayAcquisition& xray) : m_xray(xray) {}
    void EditPicture(int) override {}
    int CaptureVideo() override { return kNoDeviceResult; }
    int ScanImages() override { return kNoDeviceResult; }
    void ImportImageWithDialog() override {}
    XrayAcquisitionService& Xray() override { return m_xray; }

private:
    XrayAcquisition& m_xray;
};

// A program folder with a database holding one patient whose study has `layout` and all but one
// of its slots filled by earlier exposures.
struct Practice {
    explicit Practice(std::int32_t layout, int pictures) : folder("orvex-bench-xray", layout) {
        view.resize(1355, 880);
        view.OnSourceXray(); // the source of the view's ticks
        view.LoadSeries(&g_curPatient);
        sensor.SetPollsUntilReady(1);
        while (static_cast<int>(g_curPatient.GetImageCount()) < pictures) {
            xray.StartAcquisition();
            view.OnTimer();
        }
        xray.StopAcquisition();
    }
    // Takes the last picture out again, so that the next tick has its slot to fill.
    void Undo() {
        BenchPatientFolder::RemoveLastPicture();
        view.ReloadPatient();
        view.LoadSeries(&g_curPatient);
    }

    BenchPatientFolder folder;
    SimXraySensor sensor;
    XrayAcquisition xray{sensor, {}};
    XrayActions actions{xray};
    FakeFrame frame;
    CDiComView view{frame, actions};
};

void BM_PollStepStoresAndReloads(benchmark::State& state) {
    const auto layout = static_cast<std::int32_t>(state.range(0));
    const int slotCount = static_cast<int>(state.range(1));
    Practice practice(layout, slotCount - 1);
    for (auto _ : state) {
        state.PauseTiming();
        practice.xray.StartAcquisition();
        state.ResumeTiming();
        practice.view.OnTimer();
        state.PauseTiming();
        if (practice.view.LoadedCount() != slotCount) {
            state.SkipWithError("the picture was not stored and shown");
            break;
        }
        practice.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PollStepStoresAndReloads)
    ->ArgNames({"layout", "slots"})
    ->Args({2, 4})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond);

} // namespace
