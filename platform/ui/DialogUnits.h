#pragma once
// Dialog units: the layout unit of the dialog templates. One horizontal unit is a quarter of the
// dialog font's average character width, one vertical unit an eighth of its height, so a dialog
// keeps its proportions whatever font the system substitutes.

#include <QFont>
#include <QRect>
#include <QSize>

namespace ui {

struct DialogBaseUnits {
    int x = 0; // average character width in pixels
    int y = 0; // character height in pixels
};

// The base units of a font: the average width of the 52 Latin letters, rounded, and the line height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The template font "MS Sans Serif" at 8 points, or what the system substitutes for it.
QFont DialogTemplateFont();

// Rounded like the platform's MulDiv: units * base / divisor, to the nearest pixel.
int DluToPixelsX(int units, const DialogBaseUnits& base);
int DluToPixelsY(int units, const DialogBaseUnits& base);
QRect DluToPixels(const QRect& units, const DialogBaseUnits& base);
QSize DluToPixels(const QSize& units, const DialogBaseUnits& base);

} // namespace ui
