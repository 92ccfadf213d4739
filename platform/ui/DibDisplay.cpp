/*
 * Turns 8- and 24-bit CDib pictures into 32-bit QImages and paints them stretched. DibPartToImage
 * clips a part to the picture and converts it in one call or row by row. DibDisplay keeps one
 * converted image of the whole picture and rebuilds it when it is null, its size differs or the
 * pixel buffer it came from has changed. Each Display form clips the source to that image and
 * scales the target to match before drawing.
 */
#include "platform/ui/DibDisplay.h"

#include "platform/dib/Dib.h"

#include <QPainter>

#include <algorithm>

namespace {

QImage Convert(const CDib& picture) {
    return DibPartToImage(picture, DisplayRect{0, 0, picture.GetWidth(), picture.GetHeight()});
}

} // namespace

void DibDisplay::SetPicture(const CDib* picture) {
    m_picture = picture;
    Invalidate();
}

QImage DibPartToImage(const CDib& picture, const DisplayRect& part) {
    // Empty pictures and other bit depths give a null image, and so does a part that lies wholly
    // outside the picture.
    if (picture.IsEmpty() || (picture.GetBitCount() != 8 && picture.GetBitCount() != 24))
        return QImage();
    const int left = std::max(part.left, 0);
    const int top = std::max(part.top, 0);
    const int right = std::min(part.right, picture.GetWidth());
    const int bottom = std::min(part.bottom, picture.GetHeight());
    if (right <= left || bottom <= top)
        return QImage();
    const int width = right - left;
    // 0xFFRRGGBB, the layout of Format_RGB32.
    QImage image(width, bottom - top, QImage::Format_RGB32);
    // A very large part can fail to allocate, and the null image is then returned as it is.
    if (image.isNull())
        return image;
    const int height = bottom - top;
    // When rows carry no padding the whole part is converted in one call; otherwise each row goes
    // to its own scan line, so the padding is skipped.
    if (image.bytesPerLine() == static_cast<qsizetype>(width) * 4) {
        picture.PartToArgb32TopDown(left, top, width, height, reinterpret_cast<std::uint32_t*>(image.bits()));
    } else {
        for (int y = 0; y < height; ++y)
            picture.PartToArgb32TopDown(left, top + y, width, 1,
                                        reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    }
    return image;
}

const QImage& DibDisplay::Image() {
    const bool usable = m_picture != nullptr && !m_picture->IsEmpty() &&
                        (m_picture->GetBitCount() == 8 || m_picture->GetBitCount() == 24);
    if (!usable) {
        m_image = QImage();
        m_madeFrom = nullptr;
        return m_image;
    }
    // Comparing the pixel buffer's address also catches a picture whose buffer was replaced while
    // its size stayed the same.
    const bool stale = m_image.isNull() || m_madeFrom != m_picture->GetBits() ||
                       m_image.width() != m_picture->GetWidth() || m_image.height() != m_picture->GetHeight();
    if (stale) {
        m_image = Convert(*m_picture);
        m_madeFrom = m_picture->GetBits();
    }
    return m_image;
}

void DibDisplay::Display(QPainter& painter, const DisplayRect& destination, const DisplayRect& source) {
    if (destination.Width() <= 0 || destination.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0)
        return;
    const QImage& image = Image();
    if (image.isNull())
        return;
    // Only the part of the source within the picture is painted, where the whole source would put it.
    const QRectF wanted(source.left, source.top, source.Width(), source.Height());
    const QRectF shown = wanted.intersected(QRectF(0, 0, image.width(), image.height()));
    if (shown.isEmpty())
        return;
    // The scale comes from the whole requested source, so a clipped part keeps its place: a source
    // 200 wide drawn onto 400 pixels and clipped to an image 100 wide draws columns 0 to 100 onto
    // the first 200 pixels.
    const double scaleX = destination.Width() / wanted.width();
    const double scaleY = destination.Height() / wanted.height();
    const QRectF target(destination.left + (shown.left() - wanted.left()) * scaleX,
                        destination.top + (shown.top() - wanted.top()) * scaleY, shown.width() * scaleX,
                        shown.height() * scaleY);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false); // a plain copy, as the library's
    painter.drawImage(target, image, shown);
    painter.restore();
}

void DibDisplay::Display(QPainter& painter, int x, int y, int width, int height, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight) {
    Display(painter, DisplayRect{x, y, x + width, y + height},
            DisplayRect{sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight});
}

void DibDisplay::Display(QPainter& painter, const DisplayRect& destination) {
    const QImage& image = Image();
    // A null image paints nothing, and otherwise the whole image is the source.
    if (!image.isNull())
        Display(painter, destination, DisplayRect{0, 0, image.width(), image.height()});
}
