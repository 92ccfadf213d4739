#pragma once
// The capture library's property frames, built from what the video layer offers: the device's
// controls (Device Setting) and its formats and frame sizes (Format Setting). Each opens at 30, 30
// within the dialog that owns it.

#include "platform/video/VideoTypes.h"

#include <QDialog>

#include <optional>
#include <vector>

class QListWidget;
class VideoSource;

// The controls of the open device, each applied as it is changed; Cancel puts back the values
// they had when the frame opened.
class VideoControlsDlg final : public QDialog {
    Q_OBJECT
public:
    VideoControlsDlg(QWidget* owner, VideoSource& source);

    void reject() override;

    // The control of `id` as the frame shows it (a slider, box, combo box or button), or null.
    QWidget* Field(std::uint32_t id) const;

private:
    void Apply(std::uint32_t id, std::int32_t value);

    VideoSource& m_source;
    std::vector<VideoControl> m_opened; // the values to put back on Cancel
    std::vector<std::pair<std::uint32_t, QWidget*>> m_fields;
};

// The formats of the device (pixel format and frame size); the one in use is selected.
class VideoFormatDlg final : public QDialog {
    Q_OBJECT
public:
    VideoFormatDlg(QWidget* owner, std::vector<VideoFormat> formats,
                   const std::optional<VideoFormat>& current);

    // The format chosen with OK; none after Cancel.
    std::optional<VideoFormat> Chosen() const { return m_chosen; }
    QListWidget* List() const { return m_list; }

    void accept() override;

    // "YUYV 4:2:2  640 x 480": the device's name of the format (its code without one) and the size.
    static QString FormatText(const VideoFormat& format);

private:
    std::vector<VideoFormat> m_formats;
    QListWidget* m_list = nullptr;
    std::optional<VideoFormat> m_chosen;
};
