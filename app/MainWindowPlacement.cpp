/*
 * Keeps the main window on screen when it is restored from maximised. ShowMaximisedInWorkArea sets
 * the window's normal geometry to the primary screen's work area, attaches a FitRestoredWindow
 * filter and then shows the window maximised. The filter starts a single-shot timer when the
 * window leaves a maximised or full-screen state, and restarts it on each move or resize while it
 * runs. Check therefore runs kSettleMs after the last change. If the framed window then sticks out
 * of its screen's work area, Check turns RestoredFrameIn's frame into a client geometry and
 * applies it.
 */
#include "app/MainWindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace {

// Either flag means the window fills the screen; a restore is a change away from both.
constexpr Qt::WindowStates kFilling = Qt::WindowMaximized | Qt::WindowFullScreen;
// A window manager restores a window in steps (a resize, then a move, each reported on its own);
// the restored geometry is judged once it has stood still this long.
constexpr int kSettleMs = 100;

class FitRestoredWindow : public QObject {
public:
    // The filter is parented to the window, so it is deleted with it; the timer is a member and
    // goes with the filter.
    explicit FitRestoredWindow(QWidget& window) : QObject(&window), m_window(window) {
        m_settled.setSingleShot(true);
        m_settled.setInterval(kSettleMs);
        connect(&m_settled, &QTimer::timeout, this, &FitRestoredWindow::Check);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_window)
            return false;
        switch (event->type()) {
        case QEvent::WindowStateChange:
            // Going back to maximised or full screen cancels a pending check, so a quick restore
            // followed by maximise never resizes the filled window. A change from filling to
            // minimised also starts the timer, but Check ignores any state other than the plain
            // normal one.
            if (m_window.windowState() & kFilling) {
                m_settled.stop();
            } else if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & kFilling) {
                m_settled.start();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The timer is only restarted while it is already running. Moves and resizes outside a
            // settle period, such as the user dragging the window, never lead to a check.
            if (m_settled.isActive())
                m_settled.start();
            break;
        default:
            break;
        }
        // The event is never consumed, so the window still handles it.
        return false;
    }

private:
    void Check() {
        if (m_window.windowState() != Qt::WindowNoState)
            return;
        const QScreen* screen = m_window.screen();
        if (!screen)
            return;
        const QRect work = screen->availableGeometry();
        const QRect frame = m_window.frameGeometry();
        if (work.contains(frame))
            return;
        const QRect client = m_window.geometry();
        // QRect's right and bottom are inclusive, so the differences are the border widths.
        // Example: frame (0,0)-(1019,799) and client (5,30)-(1014,794) give margins of 5, 30, 5
        // and 5.
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                               frame.right() - client.right(), frame.bottom() - client.bottom());
        // setGeometry places the client area, so the margins are taken off the wanted frame to
        // make the frame itself land there.
        m_window.setGeometry(RestoredFrameIn(work).marginsRemoved(margins));
    }

    QWidget& m_window;
    QTimer m_settled; // runs from a restore until the geometry has settled
};

} // namespace

QRect RestoredFrameIn(const QRect& workArea) {
    // Example: a work area at (0,0) of 1600 x 1000 gives 1200 x 750 at (200,125). Integer division
    // rounds the size and the offsets down.
    const int width = workArea.width() * 3 / 4;
    const int height = workArea.height() * 3 / 4;
    return QRect(workArea.left() + (workArea.width() - width) / 2,
                 workArea.top() + (workArea.height() - height) / 2, width, height);
}

void ShowMaximisedInWorkArea(QWidget& window) {
    // With no primary screen the geometry is left unchanged, and the window is still shown
    // maximised.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.installEventFilter(new FitRestoredWindow(window));
    window.showMaximized();
}
