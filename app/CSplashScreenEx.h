#pragma once
// A borderless pop-up that shows a bitmap cut to its non-transparent pixels, with one line of text
// over it. It can fade in and out (where the platform can change a window's opacity), centre itself
// on the screen, hide itself after a time-out or at the first key or mouse press. Once hidden it
// deletes itself: create it with new and never delete it.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

class CSplashScreenEx : public QWidget {
    Q_OBJECT
public:
    enum Style : std::uint32_t {
        SPLASH_FADE_IN = 1,
        SPLASH_FADE_OUT = 2,
        SPLASH_SHADOW = 4,
        SPLASH_CENTRE = 8,
        SPLASH_CENTRE_ALT = 16,
        SPLASH_HIDE_ON_INPUT = 32,
    };

    CSplashScreenEx();
    ~CSplashScreenEx() override;

    // The parent is not used; a null text counts as empty.
    bool Create(QWidget* parent, const char* text, std::uint32_t timeoutMs, std::uint32_t style);
    // Loads bitmap resource `id`. The text rectangle becomes the whole bitmap; unless a colour value
    // is -1 the window is cut to the pixels that differ from (red, green, blue).
    bool SetBitmap(int id, short red, short green, short blue);
    // Size in tenths of a point; style bits 1 bold, 2 italic, 4 underline. Where the face resolves
    // to one that cannot draw Latin letters (a symbol font), a sans face of that size is used.
    bool SetTextFont(const QString& face, int sizeTenths, std::uint32_t style);
    void UseDefaultGuiFont();
    // The colour is packed with red in the low byte, then green, then blue.
    void SetTextColor(std::uint32_t colorRef);
    void SetTextRect(const QRect& rect);
    // The platform's text-drawing flags (see platform/ui/DrawTextFormat.h); no redraw.
    void SetTextFormat(std::uint32_t format);
    void Show();
    void Hide();

    // The pixels of `bitmap` that differ from `key` in colour (alpha ignored); none without a bitmap.
    static std::optional<QRegion> BuildRegionFromBitmap(const QImage* bitmap, QRgb key);
    // Whether windows can fade here (no fading on the offscreen and other framebuffer platforms).
    static bool HasFadeEntry();

    void PaintContents(QPainter& painter) const;

    // State, for the start-up and tests.
    std::uint32_t style() const { return m_style; }
    std::uint32_t timeout() const { return m_timeout; }
    const QString& text() const { return m_text; }
    const QRect& textRect() const { return m_textRect; }
    std::uint32_t textFormat() const { return m_textFormat; }
    std::uint32_t textColor() const { return m_textColor; }
    const QFont& textFont() const { return m_font; }
    QSize bitmapSize() const { return {m_bitmapWidth, m_bitmapHeight}; }
    QPoint position() const { return {m_x, m_y}; }
    const std::optional<QRegion>& windowRegion() const { return m_region; }
    bool timerRunning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnTimer();
    void RedrawNow();
    void Fade(bool in, int durationMs);

    bool m_hasFadeEntry;
    std::optional<QImage> m_bitmap;
    QFont m_font;
    std::optional<QRegion> m_region;
    std::uint32_t m_style = 0;
    std::uint32_t m_timeout = 2000;
    QString m_text;
    QRect m_textRect; // left, top, right, bottom kept as a rectangle of the same edges
    std::uint32_t m_textFormat = 21;
    std::uint32_t m_textColor = 0;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    int m_x = 0;
    int m_y = 0;
    bool m_created = false;
    bool m_hiding = false;
    QTimer m_timer;
};
