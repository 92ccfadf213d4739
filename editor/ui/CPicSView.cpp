/*
 * Shows a picture at a zoom step in a scrollable viewport. UpdateZoom holds m_step within the
 * steps allowed for the view size and the picture, derives m_zoomRect and the scroll size from it,
 * and sets up both bars. Painting takes the scaled copy from m_zoomed and draws only the visible
 * part, shifted by the scroll offset. SetViewSize and SetPicture only store values, so UpdateZoom
 * must run after them before a paint reflects them.
 */
#include "editor/ui/CPicSView.h"

#include "platform/dib/Dib.h"
#include "platform/ui/DibDisplay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

ZoomSize SizeOf(const CDib* picture) {
    if (!picture || picture->IsEmpty())
        return ZoomSize{};
    return ZoomSize{picture->GetWidth(), picture->GetHeight()};
}

// A scroll bar over `total` pixels of which `shown` are visible, with the framework's default steps:
// a page is a tenth of the size, a line a tenth of a page.
void SetUpBar(QScrollBar* bar, int total, int shown) {
    // Example: total 2000 and shown 500 give page 200, single step 20 and range 0 to 1500. When
    // the picture fits (shown >= total) the range is 0 to 0 and the as-needed bar hides; under 10
    // pixels both steps are floored at 1.
    const int page = std::max(1, total / 10);
    bar->setRange(0, std::max(0, total - shown));
    bar->setPageStep(page);
    bar->setSingleStep(std::max(1, page / 10));
}

} // namespace

CPicSView::CPicSView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("CPicSView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // OnDraw fills every visible pixel with the background first, so the viewport need not be
    // erased before each paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

CPicSView::~CPicSView() = default;

double CPicSView::GetScale() const {
    return ZoomScale(m_step);
}

ZoomSteps CPicSView::Steps() const {
    return ZoomStepRange(ZoomSize{m_viewWidth, m_viewHeight}, SizeOf(m_picture));
}

void CPicSView::SetViewSize(std::int32_t width, std::int32_t height) {
    m_viewWidth = width;
    m_viewHeight = height;
}

void CPicSView::SetPicture(const CDib* picture, std::uint64_t version) {
    m_picture = picture;
    m_pictureVersion = version;
}

void CPicSView::ReleasePicture() {
    m_picture = nullptr;
    m_pictureVersion = 0;
    m_zoomed.Clear();
}

void CPicSView::UpdateZoom(bool repaint) {
    const ZoomSize view{m_viewWidth, m_viewHeight};
    const ZoomSteps steps = Steps();
    // std::clamp needs lowest <= highest; a step set by SetStep, or left over from an earlier
    // picture, is pulled back into range here.
    m_step = std::clamp(m_step, steps.lowest, steps.highest);
    m_zoomRect = ZoomRect(m_step, view, SizeOf(m_picture));
    m_scrollSize = ZoomScrollSize(m_step, view, m_zoomRect);
    if (m_zoomRect.IsEmpty())
        m_zoomed.Clear(); // nothing to show: the copy would only take memory
    UpdateScrollBars();
    if (repaint)
        viewport()->update();
}

void CPicSView::UpdateScrollBars() {
    SetUpBar(horizontalScrollBar(), m_scrollSize.width, viewport()->width());
    SetUpBar(verticalScrollBar(), m_scrollSize.height, viewport()->height());
}

void CPicSView::OnDraw(QPainter& painter, const QRect& visible) {
    painter.fillRect(visible, QColor(kZoomBackgroundGrey, kZoomBackgroundGrey, kZoomBackgroundGrey));
    if (!m_picture || m_zoomRect.IsEmpty())
        return;
    const CDib& scaled = m_zoomed.Get(*m_picture, m_pictureVersion, m_zoomRect.Width(), m_zoomRect.Height());
    // Only the part of the visible area that lies on the scaled copy is drawn; the rest keeps the
    // grey, as when the picture is smaller than the view.
    const QRect shown = visible.intersected(QRect(0, 0, m_zoomRect.Width(), m_zoomRect.Height()));
    if (scaled.IsEmpty() || shown.isEmpty())
        return;
    const QImage part =
        DibPartToImage(scaled, DisplayRect{shown.left(), shown.top(), shown.left() + shown.width(),
                                           shown.top() + shown.height()});
    if (!part.isNull())
        painter.drawImage(shown.topLeft(), part);
}

void CPicSView::OnLButtonUp() {
    // At the highest step the step stays, but UpdateZoom still runs and repaints.
    if (m_step < Steps().highest)
        ++m_step;
    UpdateZoom(true);
}

void CPicSView::OnRButtonUp() {
    if (m_step > Steps().lowest)
        --m_step;
    UpdateZoom(true);
}

void CPicSView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // The painter is shifted back by the scroll offset so OnDraw works in scrolled-space
    // coordinates: with the bars at 100 and 40, an update of (0, 0, 300, 200) becomes visible
    // (100, 40, 300, 200) and lands at the viewport's origin.
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    OnDraw(painter, event->rect().translated(offset));
}

void CPicSView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    else if (event->button() == Qt::RightButton)
        OnRButtonUp();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CPicSView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // m_zoomRect is left as it is: it follows the size given by SetViewSize, not the widget's own
    // size.
    UpdateScrollBars(); // the visible part changed, and with it what is left to scroll
}

void CPicSView::scrollContentsBy(int, int) {
    // The offsets are ignored: instead of shifting pixels, the whole viewport repaints and
    // paintEvent reads the new bar values.
    viewport()->update();
}
