#pragma once
// CDiComView: the right pane of the main window. It shows the pictures of the current study in the
// slots of the study's series layout, numbered from 1; a click selects (Ctrl adds and removes), a
// double click edits a picture or acquires into an empty slot from the current image source, the
// right button opens the image source menu. Its logic is PictureViewController; the widget wires
// Qt's events to it and paints from its cells, only in paintEvent.

#include "browser/PictureViewController.h"
#include "browser/PictureViewSurface.h"
#include "platform/ui/DibDisplay.h"
#include "services/PictureViewService.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class FrameServices;
class PictureActions;
class QAction;
class QMenu;

class CDiComView : public QWidget, public PictureViewService, private PictureViewSurface {
    Q_OBJECT
public:
    // Resource menu 153, popup 0: the four source commands, in source order.
    static constexpr int kContextMenuResource = 153;

    CDiComView(FrameServices& frame, PictureActions& actions, QWidget* parent = nullptr);
    ~CDiComView() override;

    // PictureViewService.
    void OnInitialUpdate() override;
    void LoadSeries(CPatientContext* context) override;
    void ReloadPatient() override;
    std::int32_t LoadedCount() const override;
    std::int32_t SlotCount() const override;
    std::uint32_t Selection() const override;
    void SetSelection(std::uint32_t mask) override;
    int CountSelectedCells() const override;
    std::span<const ImageCell> Cells() const override;
    bool IsAcquiring() const override;
    bool StopAcquisition() override;
    void CloseXraySensor() override;

    // Commands 32846 and 32778, 32779, 32844, 32845 (the main menu's and the context menu's).
    void OnDeleteImages();
    void OnSourceXray();
    void OnSourceCamera();
    void OnSourceImport();
    void OnSourceScanner();
    void CheckSourceMenu();

    // Timer 6, every 600 ms while an X-ray acquisition runs (tests call it in place of the timer).
    void OnTimer();
    bool AcquisitionTimerActive() const { return m_acquisitionTimer.isActive(); }

    // The context menu (m_contextMenu) and the view's logic, for the frame and tests.
    QMenu* ContextMenu() const { return m_contextMenu; }
    const PictureViewController& Controller() const { return *m_controller; }
    // The slot rectangles for the current size (laid out at most once for each size).
    void EnsureLayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // PictureViewSurface.
    Rect ClientRect() const override;
    void RepaintAll() override;
    void RepaintCellFrame(Rect slot) override;
    void RepaintSlot(Rect slot) override;
    bool AskYesNo(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void StartAcquisitionTimer() override;
    void StopAcquisitionTimer() override;

    void LoadMenuTexts();
    void OnRButtonUp(const QPoint& globalPosition);
    void UpdateDisplays();

    QMenu* m_contextMenu = nullptr;
    std::array<QAction*, 4> m_sourceActions{};
    QTimer m_acquisitionTimer;
    // The display copies as the window paints them, converted once after each layout.
    std::array<DibDisplay, kCellCount> m_displays;
    std::uint64_t m_displaysOfLayout = ~std::uint64_t{0};
    std::unique_ptr<PictureViewController> m_controller;
};
