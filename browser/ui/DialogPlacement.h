#pragma once
// Placing the browser's dialogs on the screen.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Maximised; the normal size is the whole work area too, so the window fills the screen also on a
// display without a window manager to carry out the maximised state.
inline void ShowMaximisedOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}
