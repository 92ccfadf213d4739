#pragma once
// How the main window is shown: maximised, with a normal (restored) geometry that keeps the whole
// window on the screen.
//
// Before it is shown, the normal geometry is the whole work area, so the window fills the screen
// even where no window manager carries out the maximised state. A window manager that restores the
// window brings it back at that geometry, with its own frame added around it, so the title bar
// would sit above the screen and the lower edge below it. The frame is only known once the window
// manager has framed the window; so when a restored window settles at a geometry whose frame does
// not fit the work area, it is placed in the middle of the work area at three quarters of its width
// and height, frame included. A restored geometry that fits (one the user chose) is kept.

#include <QRect>

class QWidget;

void ShowMaximisedInWorkArea(QWidget& window);

// The frame of a restored window that came back outside `workArea`.
QRect RestoredFrameIn(const QRect& workArea);
