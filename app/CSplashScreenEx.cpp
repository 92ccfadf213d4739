/*
 * Holds the state of a splash window and turns it into a painted, optionally shaped pop-up. Create
 * stores the text, time-out and style, and SetBitmap loads the picture that gives the window its
 * size, the default text rectangle, the centred position and, from a key colour, a mask region
 * built row by row. Show places the window at that size and position, fades it in or paints it at
 * once, and starts the timer. The timer, or a key or mouse press under SPLASH_HIDE_ON_INPUT, leads
 * to Hide, which fades out, hides and schedules the object's deletion. SetBitmap has to come
 * before Show: until then the window measures 0 by 0.
 */
#include "app/CSplashScreenEx.h"

#include "platform/ui/DrawTextFormat.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <vector>

namespace {

// Red is the low byte, then green, then blue: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QColor FromColorRef(std::uint32_t ref) {
    return QColor(ref & 0xff, (ref >> 8) & 0xff, (ref >> 16) & 0xff);
}

// Whether the face that the font configuration actually gives for `font` draws Latin letters. A
// face that is missing may be replaced by a symbol font, which Qt feeds the text's character codes
// as they stand: the splash text would come out as dingbats.
bool DrawsLatinText(const QFont& font) {
    // QFontInfo reports the family that matching actually picked, not the one requested, so a
    // substituted face is caught.
    const QList<QFontDatabase::WritingSystem> systems =
        QFontDatabase::writingSystems(QFontInfo(font).family());
    return systems.contains(QFontDatabase::Latin) && !systems.contains(QFontDatabase::Symbol);
}

// `font`, or a sans face of the same size and style when its face does not draw Latin letters.
QFont ReadableFont(const QFont& font) {
    if (DrawsLatinText(font))
        return font;
    QFont sans = font;
    sans.setFamilies({QStringLiteral("Sans Serif")});
    sans.setStyleHint(QFont::SansSerif);
    if (DrawsLatinText(sans))
        return sans;
    // Neither the face nor the generic sans draws Latin, so the system font takes over with the
    // requested size, weight, italic and underline copied onto it.
    QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    general.setPointSizeF(font.pointSizeF());
    general.setWeight(font.weight());
    general.setItalic(font.italic());
    general.setUnderline(font.underline());
    return general;
}

} // namespace

CSplashScreenEx::CSplashScreenEx()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_hasFadeEntry(HasFadeEntry()) {
    // Showing the splash does not take focus away from the window that has it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground); // the bitmap is never overdrawn with a background colour
    setObjectName(QStringLiteral("SplashScreenExClass"));
    UseDefaultGuiFont();
    // The timer repeats, but OnTimer stops it on its first tick, so Hide runs once per Show.
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &CSplashScreenEx::OnTimer);
}

CSplashScreenEx::~CSplashScreenEx() = default;

bool CSplashScreenEx::HasFadeEntry() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

bool CSplashScreenEx::Create(QWidget*, const char* text, std::uint32_t timeoutMs, std::uint32_t style) {
    m_text = text ? QString::fromUtf8(text) : QString();
    m_timeout = timeoutMs;
    m_style = style;
    // The drop shadow is the window manager's to draw; the window is a splash window either way.
    setGeometry(0, 0, 0, 0);
    m_created = true;
    return true;
}

bool CSplashScreenEx::SetBitmap(int id, short red, short green, short blue) {
    // A failed load leaves no bitmap, but the earlier size, position, text rectangle and region
    // stay as they were.
    m_bitmap.reset();
    QImage loaded(BitmapResource(id));
    if (loaded.isNull())
        return false;
    m_bitmap = loaded.convertToFormat(QImage::Format_RGB32);
    m_bitmapWidth = m_bitmap->width();
    m_bitmapHeight = m_bitmap->height();
    m_textRect = QRect(0, 0, m_bitmapWidth, m_bitmapHeight);
    if (m_style & (SPLASH_CENTRE | SPLASH_CENTRE_ALT)) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize full = screen ? screen->availableGeometry().size() : QSize(m_bitmapWidth, m_bitmapHeight);
        // Only the size of the available area is used, so the centre is taken from (0, 0): 1920 by
        // 1040 with a 400 by 300 bitmap gives (760, 370). A bitmap larger than the screen gives
        // negative offsets.
        m_x = (full.width() - m_bitmapWidth) / 2;
        m_y = (full.height() - m_bitmapHeight) / 2;
    }
    // Any -1 skips the cut and leaves a region from an earlier call in place.
    if (red != -1 && green != -1 && blue != -1) {
        m_region = BuildRegionFromBitmap(&*m_bitmap, qRgb(red, green, blue));
        setMask(*m_region);
        RedrawNow();
    }
    return true;
}

std::optional<QRegion> CSplashScreenEx::BuildRegionFromBitmap(const QImage* bitmap, QRgb key) {
    if (!bitmap || bitmap->isNull())
        return std::nullopt;
    const QImage image = bitmap->convertToFormat(QImage::Format_RGB32);
    // Alpha is dropped from both sides, so only the colour decides.
    const QRgb keyColour = key & RGB_MASK;
    QRegion region;
    std::vector<QRect> runs;
    // Rows from the bottom up, each row's runs from left to right; a run never leaves its row.
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        runs.clear();
        int x = 0;
        // Each pass skips key pixels and then collects one run of other pixels: a row of key, A,
        // A, key, B gives the runs (1, y, 2, 1) and (4, y, 1, 1).
        while (x < image.width()) {
            while (x < image.width() && (row[x] & RGB_MASK) == keyColour)
                ++x;
            const int start = x;
            while (x < image.width() && (row[x] & RGB_MASK) != keyColour)
                ++x;
            if (x > start)
                runs.emplace_back(start, y, x - start, 1);
        }
        if (runs.empty())
            continue;
        QRegion rowRegion;
        // The runs of one row are left to right and do not overlap, which lets setRects take them
        // as they are.
        rowRegion.setRects(runs.data(), static_cast<int>(runs.size()));
        region += rowRegion;
    }
    return region;
}

bool CSplashScreenEx::SetTextFont(const QString& face, int sizeTenths, std::uint32_t style) {
    // An empty face or a size of zero or below falls back to the application font and reports
    // false.
    if (face.isEmpty() || sizeTenths <= 0) {
        UseDefaultGuiFont();
        return false;
    }
    QFont font(face);
    // Tenths become points, so 95 gives 9.5 points.
    font.setPointSizeF(sizeTenths / 10.0);
    font.setWeight((style & 1) ? QFont::Bold : QFont::Normal);
    font.setItalic((style & 2) != 0);
    font.setUnderline((style & 4) != 0);
    m_font = ReadableFont(font);
    return true;
}

void CSplashScreenEx::UseDefaultGuiFont() {
    m_font = QApplication::font();
}

void CSplashScreenEx::SetTextColor(std::uint32_t colorRef) {
    m_textColor = colorRef;
    RedrawNow();
}

void CSplashScreenEx::SetTextRect(const QRect& rect) {
    m_textRect = rect;
    RedrawNow();
}

void CSplashScreenEx::SetTextFormat(std::uint32_t format) {
    m_textFormat = format;
}

// Before Show nothing is repainted; the new values appear at the first paint.
void CSplashScreenEx::RedrawNow() {
    if (isVisible())
        repaint();
}

void CSplashScreenEx::Show() {
    setGeometry(m_x, m_y, m_bitmapWidth, m_bitmapHeight);
    // Fading needs both the style bit and a platform that can fade; otherwise the window appears
    // at full opacity and is painted at once.
    if ((m_style & SPLASH_FADE_IN) && m_hasFadeEntry) {
        setWindowOpacity(0.0);
        show();
        Fade(true, 500);
    } else {
        show();
        repaint();
    }
    // A time-out of 0 starts no timer: the window stays until input or a call to Hide.
    if (m_timeout != 0)
        m_timer.start(static_cast<int>(m_timeout));
}

// Blocks the caller for the duration. Opacity follows the elapsed fraction, so 250 ms into a 500
// ms fade-in gives 0.5. The fraction is clamped to 1.0, so the last step always reaches full or
// zero opacity. Events other than user input are processed between steps so the window keeps
// painting.
void CSplashScreenEx::Fade(bool in, int durationMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 elapsed = clock.elapsed();
        const double done = elapsed >= durationMs ? 1.0 : static_cast<double>(elapsed) / durationMs;
        setWindowOpacity(in ? done : 1.0 - done);
        repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (done >= 1.0)
            break;
        QThread::msleep(15);
    }
}

void CSplashScreenEx::Hide() {
    // The timer and input can all reach Hide, and so can a timer tick delivered during Fade; the
    // flag ensures one fade and one deleteLater.
    if (m_hiding)
        return;
    m_hiding = true;
    m_timer.stop();
    if ((m_style & SPLASH_FADE_OUT) && m_hasFadeEntry && isVisible())
        Fade(false, 200);
    hide();
    // The window is gone; the object follows it as soon as events are processed.
    deleteLater();
}

void CSplashScreenEx::OnTimer() {
    m_timer.stop();
    Hide();
}

void CSplashScreenEx::PaintContents(QPainter& painter) const {
    if (m_bitmap)
        painter.drawImage(0, 0, *m_bitmap);
    // The painter's font is put back afterwards, so a painter passed in by another caller keeps
    // its font; its pen and background mode are not restored.
    const QFont previous = painter.font();
    painter.setFont(m_font);
    painter.setPen(FromColorRef(m_textColor));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(m_textRect, ui::ToQtTextFlags(m_textFormat), m_text);
    painter.setFont(previous);
}

void CSplashScreenEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintContents(painter);
}

void CSplashScreenEx::keyPressEvent(QKeyEvent* event) {
    // Under SPLASH_HIDE_ON_INPUT a key is consumed and hides the window; otherwise it goes to
    // QWidget.
    if (m_style & SPLASH_HIDE_ON_INPUT) {
        event->accept();
        Hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSplashScreenEx::mousePressEvent(QMouseEvent* event) {
    // Only the left, right and middle buttons hide the window; other buttons go to QWidget.
    const auto button = event->button();
    if ((m_style & SPLASH_HIDE_ON_INPUT) &&
        (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton)) {
        event->accept();
        Hide();
        return;
    }
    QWidget::mousePressEvent(event);
}
