// What a user waits for in the Play and Tile dialogs: a slide change and a repaint of six 24-bit
// 1920 x 1080 pictures in a 1920 x 1048 window, once the fitted copies are built; and the building
// of one fitted copy, which a slide or a tile pays once per window size.
#include "browser/ui/CPlayDlg.h"
#include "browser/ui/CTileDlg.h"
#include "browser/ui/FittedPicture.h"

#include "bench/support/QtBenchApp.h"
#include "bench/support/RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kPictureWidth = 1920;
constexpr int kPictureHeight = 1080;
const QSize kWindow(1920, 1048);

CDib MakePicture(int seed) {
    CDib picture;
    picture.Create(kPictureWidth, kPictureHeight, 24);
    for (int y = 0; y < kPictureHeight; ++y) {
        std::uint8_t* row = picture.GetBits() + static_cast<std::size_t>(y) * picture.GetStride();
        for (std::size_t x = 0; x < static_cast<std::size_t>(kPictureWidth) * 3; ++x)
            row[x] = static_cast<std::uint8_t>(x * 7 + static_cast<std::size_t>(y) * 3 + seed * 41);
    }
    return picture;
}

// Made in main and gone before it returns: a picture is not left to the destructors after main,
// which run once the thread's spare picture block is gone.
std::array<ImageCell, kCellCount>* g_cells = nullptr;

std::array<ImageCell, kCellCount>& SixPictures() {
    return *g_cells;
}

void ShowAtBenchSize(QDialog& dialog) {
    dialog.show();
    dialog.setWindowState(Qt::WindowNoState);
    dialog.resize(kWindow);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void BM_PlaySlideChange(benchmark::State& state) {
    CPlayDlg dialog;
    dialog.SetCells(SixPictures(), 6);
    ShowAtBenchSize(dialog);
    for (int i = 0; i < 6; ++i) { // one round builds every fitted copy
        dialog.OnTimer();
        dialog.repaint();
    }
    for (auto _ : state) {
        dialog.OnTimer();
        dialog.repaint();
    }
    dialog.hide();
}
BENCHMARK(BM_PlaySlideChange)->Unit(benchmark::kMillisecond);

void BM_TileRepaintSix(benchmark::State& state) {
    CTileDlg dialog;
    std::vector<const ImageCell*> chosen;
    for (int i = 0; i < 6; ++i)
        chosen.push_back(&SixPictures()[static_cast<std::size_t>(i)]);
    dialog.SetPictures(chosen);
    ShowAtBenchSize(dialog);
    dialog.repaint(); // builds the fitted copies
    for (auto _ : state)
        dialog.repaint();
    dialog.hide();
}
BENCHMARK(BM_TileRepaintSix)->Unit(benchmark::kMillisecond);

// The one-off cost of a slide's fitted copy (the 1920 x 1016 picture area: 1806 x 1016), made and
// converted for painting.
void BM_FittedCopyOfOnePicture(benchmark::State& state) {
    const CDib& picture = SixPictures()[0].picture;
    for (auto _ : state) {
        FittedPicture fitted;
        fitted.Fit(picture, Rect{0, 0, 1920, 1016});
        benchmark::DoNotOptimize(fitted.Image().constBits());
    }
}
BENCHMARK(BM_FittedCopyOfOnePicture)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QtBenchApp app;
    auto cells = std::make_unique<std::array<ImageCell, kCellCount>>();
    for (int i = 0; i < 6; ++i)
        (*cells)[static_cast<std::size_t>(i)].picture = MakePicture(i);
    g_cells = cells.get();
    return RunBenchmarks(argc, argv);
}
