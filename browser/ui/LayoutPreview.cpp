/*
 * Draws the preview: a white rectangle over the whole client area, then each slot that LayoutSlots
 * gives for the current layout code as a grey rectangle on top.
 */
#include "browser/ui/LayoutPreview.h"

#include "browser/SeriesLayout.h"

#include <QPainter>
#include <QPalette>

namespace {

// A rectangle as the platform draws it: outline and inside from left to right - 1.
QRect Drawn(const Rect& r) {
    // With a one-pixel pen, Qt's drawRect covers width + 1 by height + 1 pixels, so taking 1 off
    // keeps a slot 100 wide at left to left + 99.
    return QRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
}

} // namespace

LayoutPreview::LayoutPreview(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
}

void LayoutPreview::SetLayout(std::int32_t code) {
    m_layout = code;
    update();
}

std::vector<Rect> LayoutPreview::SlotRects() const {
    const QRect client = contentsRect();
    return LayoutSlots(m_layout, Rect{0, 0, client.width(), client.height()});
}

void LayoutPreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const std::vector<Rect> cells = SlotRects();
    if (cells.empty())
        return;
    const QRect client = contentsRect();
    QPainter painter(this);
    // The slot rectangles start at 0, 0 inside the frame, so the painter's origin moves to the
    // top-left of the contents first.
    painter.translate(client.topLeft());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(Drawn(Rect{0, 0, client.width(), client.height()}));
    painter.setBrush(QColor(192, 192, 192));
    for (const Rect& slot : cells)
        painter.drawRect(Drawn(slot));
}
