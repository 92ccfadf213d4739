#pragma once
// Small pictures of one colour for the browser's dialog tests, and the colour a window shows at a
// point.

#include "platform/dib/Dib.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>

// A 24-bit picture of w x h filled with one colour.
inline CDib SolidPicture(int w, int h, QColor colour) {
    CDib dib;
    dib.Create(w, h, 24);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib.GetBits() + static_cast<std::size_t>(y) * dib.GetStride();
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(colour.blue());
            row[3 * x + 1] = static_cast<std::uint8_t>(colour.green());
            row[3 * x + 2] = static_cast<std::uint8_t>(colour.red());
        }
    }
    return dib;
}

inline QColor ColourAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

inline QImage Rendered(QWidget& widget) {
    return widget.grab().toImage();
}

inline const QColor kGrey(192, 192, 192);
