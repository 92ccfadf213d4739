// What a user of the Edit Pictures dialog waits for: an edit command until the edited picture is
// painted (a 1200 x 1600 8-bit and a 1920 x 1080 24-bit picture, the dialog at 1920 x 1048), the
// opening of the dialog on a study of 20 such pictures, and Undo with 50 recorded actions.
#include "editor/EditCommands.h"
#include "editor/ui/CEditPicDlg.h"
#include "imagestore/StoreOutput.h"
#include "tests/support/ScratchDir.h"

#include "bench/editor/EditorBenchStudy.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const QSize kWindow(1920, 1048);

// The store's temporary files have fixed names: run in a folder of our own, removed at exit.
struct ScratchFolder {
    ScratchFolder() {
        if (!dir.Ok())
            std::abort();
        SetStoreSink([](StoreStream, std::string_view) {}); // diagnostics are not timed
    }
    testsupport::ScratchDir dir{testsupport::ScratchDir::kEnter, "orvex-bench"};
};

// A picture with the texture of a radiograph: smooth shading with fine grain.
CDib MakePicture(std::int32_t width, std::int32_t height, int bits, int seed) {
    CDib picture;
    picture.Create(width, height, bits);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (std::size_t x = 0; x < std::size_t(width) * std::size_t(bits / 8); ++x)
            row[x] =
                std::uint8_t((x / 5 + std::size_t(y) / 7 + std::size_t(seed) * 13 + (x * 31 + y * 17) % 11));
    }
    return picture;
}

// A study of `count` pictures of one kind, written once, listed in g_curPatient.
void WriteStudy(int count, std::int32_t width, std::int32_t height, int bits) {
    static ScratchFolder folder;
    editorbench::WriteStudy(count, [&](int i) { return MakePicture(width, height, bits, i); });
}

void ShowAtBenchSize(CEditPicDlg& dialog) {
    editorbench::ShowAtSize(dialog, kWindow);
}

// One edit command, then the repaint that rebuilds the display copy and paints it.
void EditCommandToRepaint(benchmark::State& state, std::int32_t width, std::int32_t height, int bits,
                          int command) {
    WriteStudy(1, width, height, bits);
    CEditPicDlg dialog;
    if (!dialog.OnInitDialog())
        std::abort();
    ShowAtBenchSize(dialog);
    int recorded = 0;
    for (auto _ : state) {
        if (recorded == 40) { // stays below the 50 actions of a save
            state.PauseTiming();
            dialog.Session().LoadCurrentPicture();
            recorded = 0;
            state.ResumeTiming();
        }
        dialog.OnCommand(command);
        dialog.ClientArea()->repaint();
        ++recorded;
    }
    dialog.hide();
}

void BM_Smooth_1200x1600_8bit(benchmark::State& state) {
    EditCommandToRepaint(state, 1200, 1600, 8, editcmd::kSmooth);
}
BENCHMARK(BM_Smooth_1200x1600_8bit)->Unit(benchmark::kMillisecond);

void BM_Rotate90_1200x1600_8bit(benchmark::State& state) {
    EditCommandToRepaint(state, 1200, 1600, 8, editcmd::kRotate90);
}
BENCHMARK(BM_Rotate90_1200x1600_8bit)->Unit(benchmark::kMillisecond);

void BM_Smooth_1920x1080_24bit(benchmark::State& state) {
    EditCommandToRepaint(state, 1920, 1080, 24, editcmd::kSmooth);
}
BENCHMARK(BM_Smooth_1920x1080_24bit)->Unit(benchmark::kMillisecond);

void BM_Rotate90_1920x1080_24bit(benchmark::State& state) {
    EditCommandToRepaint(state, 1920, 1080, 24, editcmd::kRotate90);
}
BENCHMARK(BM_Rotate90_1920x1080_24bit)->Unit(benchmark::kMillisecond);

// Opening on a study of 20 pictures: reading every thumbnail and the picture to edit.
void OpenWithTwentyThumbnails(benchmark::State& state, std::int32_t width, std::int32_t height, int bits) {
    WriteStudy(20, width, height, bits);
    for (auto _ : state) {
        CEditPicDlg dialog;
        dialog.m_initIndex = 7;
        if (!dialog.OnInitDialog())
            std::abort();
        dialog.ClientArea()->repaint();
    }
}

void BM_Open20_1200x1600_8bit(benchmark::State& state) {
    OpenWithTwentyThumbnails(state, 1200, 1600, 8);
}
BENCHMARK(BM_Open20_1200x1600_8bit)->Unit(benchmark::kMillisecond);

void BM_Open20_1920x1080_24bit(benchmark::State& state) {
    OpenWithTwentyThumbnails(state, 1920, 1080, 24);
}
BENCHMARK(BM_Open20_1920x1080_24bit)->Unit(benchmark::kMillisecond);

// Undo with 50 recorded actions: the stored picture again, 49 actions replayed, the repaint. The
// actions are a user's mix: turns and mirrors, tone corrections and filters.
void UndoWithFiftyActions(benchmark::State& state, std::int32_t width, std::int32_t height, int bits) {
    WriteStudy(1, width, height, bits);
    CEditPicDlg dialog;
    if (!dialog.OnInitDialog())
        std::abort();
    ShowAtBenchSize(dialog);
    const int mix[] = {editcmd::kRotate90,  editcmd::kMirrorHorz, editcmd::kNegative, editcmd::kCorrectGamma,
                       editcmd::kSmooth,    editcmd::kRotate270,  editcmd::kSharpen,  editcmd::kMirrorVert,
                       editcmd::kRotate180, editcmd::kNegative};
    for (auto _ : state) {
        state.PauseTiming();
        dialog.Session().LoadCurrentPicture();
        for (int k = 0; k < 50; ++k)
            dialog.OnCommand(mix[k % 10]);
        state.ResumeTiming();
        dialog.OnCommand(editcmd::kUndo);
        dialog.ClientArea()->repaint();
    }
    dialog.hide();
}

void BM_UndoWith50_1200x1600_8bit(benchmark::State& state) {
    UndoWithFiftyActions(state, 1200, 1600, 8);
}
BENCHMARK(BM_UndoWith50_1200x1600_8bit)->Unit(benchmark::kMillisecond);

} // namespace
