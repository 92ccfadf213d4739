#pragma once
// The two pictures of the Video Capture dialog, each painting itself in its paint event: the live
// video area (control 1011, where the capture library's video window lies) and the preview box of
// the last captured picture.

#include "acquire/VideoPreviewScaler.h"
#include "platform/ui/DibDisplay.h"
#include "platform/video/PreviewBuffer.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CDib;

// The live video: the newest frame of the preview buffer stretched onto the whole area, as the
// renderer's window shows it. Each frame published asks for one repaint; frames that come while a
// repaint is still pending are not queued behind it.
class VideoArea final : public QWidget {
    Q_OBJECT
public:
    // `live` tells whether the stream runs (a stopped stream shows no picture).
    VideoArea(QWidget* parent, std::shared_ptr<PreviewBuffer> preview, std::function<bool()> live);
    ~VideoArea() override;

    // Starts and ends the repaints for published frames (on the streaming thread's notice).
    void Connect();
    void Disconnect();

    // The frames painted so far.
    std::uint64_t FramesShown() const { return m_framesShown; }

    // What one repaint does with a new frame: takes it and stretches it onto the area's size
    // (public for the benchmark).
    void TakeNewestFrame();
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<PreviewBuffer> m_preview;
    std::function<bool()> m_live;
    VideoPreviewScaler m_scaler;
    QImage m_picture;
    std::uint64_t m_seen = 0;
    std::uint64_t m_framesShown = 0;
    std::optional<PreviewImage> m_last; // the frame shown
    bool m_stretched = false;           // m_picture holds m_last at the area's size
    std::atomic<bool> m_repaintPending{false};
};

// The white frame of the preview box; inside it, 1 pixel in, the preview picture copied as it is,
// or light grey while there is none.
class PreviewBox final : public QWidget {
    Q_OBJECT
public:
    PreviewBox(QWidget* parent, const CDib& picture);
    // The picture was rebuilt: the next paint shows it.
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DibDisplay m_display;
};
