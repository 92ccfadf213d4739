/*
 * Turns a CDib into a QImage by copying its top-down 32-bit pixels row by row; the fitted variant
 * first stretches a clone of the picture to the requested size.
 */
#include "browser/ui/DibImage.h"

#include <cstring>
#include <memory>

QImage DibToImage(const CDib& picture) {
    const std::vector<std::uint32_t> pixels = picture.ToArgb32TopDown();
    if (pixels.empty())
        return {};
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Each row has width times four bytes; for example, 100 pixels give 400 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * width, rowBytes);
    return image;
}

QImage FittedDibImage(const CDib& picture, int width, int height) {
    if (picture.IsEmpty() || width <= 0 || height <= 0)
        return {};
    // A clone is stretched, so the caller's picture stays unchanged.
    const std::unique_ptr<CDib> copy = picture.Clone();
    if (!copy->ChangeImageSize(width, height))
        return {};
    return DibToImage(*copy);
}
