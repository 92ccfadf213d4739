#include "acquire/ui/VideoCaptureViews.h"

#include "platform/dib/Dib.h"

#include <QMetaObject>
#include <QPainter>

VideoArea::VideoArea(QWidget* parent, std::shared_ptr<PreviewBuffer> preview, std::function<bool()> live)
    : QWidget(parent), m_preview(std::move(preview)), m_live(std::move(live)) {
    // Every pixel is painted (picture or background): nothing below needs to show through.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoArea::~VideoArea() {
    Disconnect();
}

void VideoArea::Connect() {
    m_preview->SetNotify([this] {
        // Streaming thread: one queued repaint at a time.
        if (m_repaintPending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_repaintPending = false;
                update();
            },
            Qt::QueuedConnection);
    });
}

void VideoArea::Disconnect() {
    // After this no notice runs; a repaint already queued for this widget is dropped with it.
    m_preview->SetNotify({});
}

void VideoArea::TakeNewestFrame() {
    if (std::optional<PreviewImage> frame = m_preview->TakeNewer(m_seen)) {
        m_last = std::move(*frame);
        m_stretched = false;
        ++m_framesShown;
    }
    if (m_picture.size() != size()) {
        m_picture = QImage(size(), QImage::Format_RGB32);
        m_stretched = false;
    }
    if (m_stretched || !m_last || m_picture.isNull())
        return;
    m_scaler.Stretch(*m_last, m_picture.width(), m_picture.height(),
                     reinterpret_cast<std::uint32_t*>(m_picture.bits()),
                     static_cast<std::size_t>(m_picture.bytesPerLine() / 4));
    m_stretched = true;
}

void VideoArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_live && m_live())
        TakeNewestFrame();
    else
        m_last.reset(); // a stopped stream shows no picture, and a restarted one no old frame
    if (m_last && m_stretched)
        painter.drawImage(0, 0, m_picture);
    else
        painter.fillRect(rect(), palette().color(QPalette::Window));
    // The control's white frame, over the picture's edge as the video window leaves it.
    painter.setPen(Qt::white);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

PreviewBox::PreviewBox(QWidget* parent, const CDib& picture) : QWidget(parent), m_display(&picture) {}

void PreviewBox::PictureChanged() {
    m_display.Invalidate();
    update();
}

void PreviewBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const DisplayRect inside{1, 1, width() - 1, height() - 1};
    const CDib* picture = m_display.Picture();
    if (picture == nullptr || picture->IsEmpty()) {
        painter.fillRect(QRect(1, 1, inside.Width(), inside.Height()), QColor(192, 192, 192));
        return;
    }
    // The preview picture has the box's size already: a plain copy, unscaled where it fits.
    m_display.Display(painter, inside.left, inside.top, picture->GetWidth(), picture->GetHeight(), 0, 0,
                      picture->GetWidth(), picture->GetHeight());
}
