/*
 * Converts dialog-template units to pixels: BaseUnitsOf measures a font's average letter width and
 * its height, and the DluToPixels functions scale by these, rounding to the nearest pixel.
 */
#include "platform/ui/DialogUnits.h"

#include <QFontMetrics>

namespace ui {
namespace {

// Multiplies in 64 bits so that value * numerator cannot overflow an int, then rounds halves away
// from zero: 7 * 3 / 2 gives 11, and -7 * 3 / 2 gives -11.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The width of the 52 letters over 26 is twice the average width, and adding 1 before halving
    // rounds it: 338 / 26 = 13, and (13 + 1) / 2 = 7, so an average of 6.5 pixels becomes 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QFont DialogTemplateFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

int DluToPixelsX(int units, const DialogBaseUnits& base) {
    return MulDiv(units, base.x, 4);
}
int DluToPixelsY(int units, const DialogBaseUnits& base) {
    return MulDiv(units, base.y, 8);
}

QRect DluToPixels(const QRect& units, const DialogBaseUnits& base) {
    return QRect(DluToPixelsX(units.x(), base), DluToPixelsY(units.y(), base),
                 DluToPixelsX(units.width(), base), DluToPixelsY(units.height(), base));
}

QSize DluToPixels(const QSize& units, const DialogBaseUnits& base) {
    return QSize(DluToPixelsX(units.width(), base), DluToPixelsY(units.height(), base));
}

} // namespace ui
