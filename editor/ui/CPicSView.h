#pragma once
// The Edit Pictures dialog's zoom view: its working picture larger or smaller in a scrollable child
// window over the picture area. A left click zooms in by one step, a right click out by one.
//
// The view keeps one scaled copy of the picture for the current step and paints only the part of it
// that is visible; the copy is made again only when the step, the view's size or the picture changes.

#include "editor/ZoomGeometry.h"
#include "editor/ZoomedPicture.h"
#include "platform/geometry/Rect.h"

#include <QAbstractScrollArea>

#include <cstdint>

class CDib;
class QPainter;

// The view's background.
inline constexpr int kZoomBackgroundGrey = 192;

class CPicSView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CPicSView(QWidget* parent = nullptr);
    ~CPicSView() override;

    // The scale of the current step.
    double GetScale() const;
    // Recomputes m_zoomRect and the scroll sizes (the step held within the picture's steps); with
    // `repaint` the whole view is repainted.
    void UpdateZoom(bool repaint);
    // Paints the part `visible` of the scrolled space.
    void OnDraw(QPainter& painter, const QRect& visible);
    // One step in and one step out; each recomputes the rectangle and repaints.
    void OnLButtonUp();
    void OnRButtonUp();

    // The dialog's side: the size of the picture area, the step, the picture shown. `version` changes
    // whenever the picture changes in place, so the view makes its copy again.
    void SetViewSize(std::int32_t width, std::int32_t height);
    void SetStep(std::int32_t step) { m_step = step; }
    void SetPicture(const CDib* picture, std::uint64_t version);
    // Outside zoom mode the view shows nothing: it lets go of the picture and frees its scaled copy,
    // which at the highest steps is far larger than the picture.
    void ReleasePicture();

    ZoomSize ScrollSize() const { return m_scrollSize; }
    ZoomSteps Steps() const;
    // For the tests: how many scaled copies were made.
    std::uint64_t CopiesMade() const { return m_zoomed.Builds(); }
    bool HoldsCopy() const { return m_zoomed.Holds(); }

    std::int32_t m_viewWidth = 0;
    std::int32_t m_viewHeight = 0;
    std::int32_t m_step = 0;
    const CDib* m_picture = nullptr;
    Rect m_zoomRect{};

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();

    std::uint64_t m_pictureVersion = 0;
    ZoomSize m_scrollSize;
    ZoomedPicture m_zoomed;
};
