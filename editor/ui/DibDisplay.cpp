/*
 * Converts a CDib to a QImage by copying its rows top-down, and draws that image stretched onto a
 * target; DisplayDib converts again on every call.
 */
#include "editor/ui/DibDisplay.h"

#include "platform/dib/Dib.h"

#include <QPainter>

#include <cstring>

namespace editorui {

QImage DibToImage(const CDib& picture) {
    if (picture.IsEmpty())
        return {};
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    const int bits = picture.GetBitCount();
    const QImage::Format format = bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
    if (bits != 8 && bits != 24)
        return {};
    QImage image(width, height, format);
    if (image.isNull())
        return {};
    // rowBytes leaves out the row padding that stride includes, so only pixel bytes reach the
    // image.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bits / 8);
    const std::uint8_t* bits0 = picture.GetBits();
    const std::size_t stride = picture.GetStride();
    // The picture's rows are stored bottom row first.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bits0 + static_cast<std::size_t>(height - 1 - y) * stride, rowBytes);
    return image;
}

void DisplayDib(QPainter& painter, const CDib& picture, const QRect& target) {
    const QImage image = DibToImage(picture);
    if (image.isNull() || target.isEmpty())
        return;
    painter.drawImage(target, image);
}

} // namespace editorui
