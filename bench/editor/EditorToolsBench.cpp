// What a user of the editor's tools waits for, on one core: a paint of the zoom view at the largest
// step its picture allows (the scaled copy made, only the visible part painted), the zoom click that
// makes that copy, and one drag step of each adjustment dialog (the preview made from its source and
// painted in the picture area). Pictures of 1200 x 1600 8-bit and 1920 x 1080 24-bit; the editor at
// 1920 x 1048. Aims: 16 ms a zoomed paint and 16 ms a drag step (60 frames a second).
#include "editor/AdjustPreview.h"
#include "editor/ui/CAdjustBrightDlg.h"
#include "editor/ui/CAdjustColorDlg.h"
#include "editor/ui/CEditPicDlg.h"
#include "editor/ui/CPicSView.h"
#include "imagestore/StoreOutput.h"
#include "records/PatientContext.h"
#include "tests/support/ScratchDir.h"

#include "bench/editor/EditorBenchStudy.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const QSize kEditorSize(1920, 1048);

// A radiograph-like picture: shading across and down with a fine grain.
CDib Radiograph(std::int32_t width, std::int32_t height, int bits) {
    CDib picture;
    picture.Create(width, height, bits);
    const std::size_t bytes = std::size_t(width) * std::size_t(bits / 8);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (std::size_t x = 0; x < bytes; ++x)
            row[x] = std::uint8_t(40 + x / 9 + std::size_t(y) / 11 + (x * 7 + std::size_t(y) * 3) % 13);
    }
    return picture;
}

// The editor opened on one such picture, as the user has it: in a folder of its own (the temporary
// file names are fixed), at the bench size, painted once.
class OpenedEditor {
public:
    OpenedEditor(std::int32_t width, std::int32_t height, int bits) {
        if (!m_folder.Ok())
            std::abort();
        SetStoreSink([](StoreStream, std::string_view) {});
        editorbench::WriteStudy(1, [&](int) { return Radiograph(width, height, bits); });
        if (!editor.OnInitDialog())
            std::abort();
        editorbench::ShowAtSize(editor, kEditorSize);
        editor.ClientArea()->repaint();
    }
    ~OpenedEditor() {
        editor.hide();
        g_curPatient.Clear();
        SetStoreSink({});
    }

    testsupport::ScratchDir m_folder{testsupport::ScratchDir::kEnter, "orvex-bench"};
    CEditPicDlg editor;
};

// The zoom view over the picture area at the largest step the picture allows.
void ZoomedPaint(benchmark::State& state, std::int32_t width, std::int32_t height, int bits) {
    OpenedEditor opened(width, height, bits);
    CEditPicDlg& editor = opened.editor;
    editor.OnZoom();
    CPicSView* view = editor.ZoomView();
    view->SetStep(view->Steps().highest);
    view->UpdateZoom(true);
    view->viewport()->repaint(); // makes the scaled copy
    // Somewhere in the middle of the picture.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    for (auto _ : state)
        view->viewport()->repaint();
    state.counters["step"] = view->m_step;
    state.counters["copy_mpix"] = double(view->m_zoomRect.Width()) * view->m_zoomRect.Height() / 1e6;
}

void BM_ZoomedPaint_1200x1600_8bit(benchmark::State& state) {
    ZoomedPaint(state, 1200, 1600, 8);
}
BENCHMARK(BM_ZoomedPaint_1200x1600_8bit)->Unit(benchmark::kMillisecond);

void BM_ZoomedPaint_1920x1080_24bit(benchmark::State& state) {
    ZoomedPaint(state, 1920, 1080, 24);
}
BENCHMARK(BM_ZoomedPaint_1920x1080_24bit)->Unit(benchmark::kMillisecond);

// The click onto the largest step: the new scaled copy made and painted.
void ZoomClickToLargestStep(benchmark::State& state, std::int32_t width, std::int32_t height, int bits) {
    OpenedEditor opened(width, height, bits);
    CEditPicDlg& editor = opened.editor;
    editor.OnZoom();
    CPicSView* view = editor.ZoomView();
    const int highest = view->Steps().highest;
    for (auto _ : state) {
        state.PauseTiming();
        view->SetStep(highest - 1);
        view->UpdateZoom(true);
        view->viewport()->repaint();
        state.ResumeTiming();
        view->OnLButtonUp();
        view->viewport()->repaint();
    }
}

void BM_ZoomClickToLargest_1200x1600_8bit(benchmark::State& state) {
    ZoomClickToLargestStep(state, 1200, 1600, 8);
}
BENCHMARK(BM_ZoomClickToLargest_1200x1600_8bit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZoomClickToLargest_1920x1080_24bit(benchmark::State& state) {
    ZoomClickToLargestStep(state, 1920, 1080, 24);
}
BENCHMARK(BM_ZoomClickToLargest_1920x1080_24bit)->Unit(benchmark::kMillisecond)->Iterations(5);

// One drag step of a bar: the box moved to the next value, the preview made and painted.
template <typename Dialog>
void DragStep(benchmark::State& state, std::int32_t width, std::int32_t height, int bits,
              QScrollBar* Dialog::*barOf) {
    OpenedEditor opened(width, height, bits);
    CEditPicDlg& editor = opened.editor;
    // As the editor hands its picture over: the display copy through the preview file.
    if (!WritePreviewSource(editor.Session().Display(editor.PicRect()), kPreviewSourceFile))
        std::abort();
    Dialog dialog(&editor);
    dialog.m_editor = &editor;
    editor.SetPreview(&dialog.m_previewPic);
    dialog.OnInitDialog();
    QScrollBar* bar = dialog.*barOf;
    bar->setSliderDown(true);
    int value = 0;
    for (auto _ : state) {
        value = value % 60 + 1;
        bar->setSliderPosition(value);
    }
    bar->setSliderDown(false);
    editor.SetPreview(nullptr);
    state.counters["preview_w"] = dialog.m_previewPic.GetWidth();
    state.counters["preview_h"] = dialog.m_previewPic.GetHeight();
}

void BM_BrightDragStep_1200x1600_8bit(benchmark::State& state) {
    DragStep<CAdjustBrightDlg>(state, 1200, 1600, 8, &CAdjustBrightDlg::m_contrastBar);
}
BENCHMARK(BM_BrightDragStep_1200x1600_8bit)->Unit(benchmark::kMillisecond);

void BM_BrightDragStep_1920x1080_24bit(benchmark::State& state) {
    DragStep<CAdjustBrightDlg>(state, 1920, 1080, 24, &CAdjustBrightDlg::m_contrastBar);
}
BENCHMARK(BM_BrightDragStep_1920x1080_24bit)->Unit(benchmark::kMillisecond);

void BM_ColorDragStep_1200x1600_8bit(benchmark::State& state) {
    DragStep<CAdjustColorDlg>(state, 1200, 1600, 8, &CAdjustColorDlg::m_redBar);
}
BENCHMARK(BM_ColorDragStep_1200x1600_8bit)->Unit(benchmark::kMillisecond);

void BM_ColorDragStep_1920x1080_24bit(benchmark::State& state) {
    DragStep<CAdjustColorDlg>(state, 1920, 1080, 24, &CAdjustColorDlg::m_redBar);
}
BENCHMARK(BM_ColorDragStep_1920x1080_24bit)->Unit(benchmark::kMillisecond);

} // namespace
