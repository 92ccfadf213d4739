#pragma once
// The imaging library's two Display forms in Qt: a picture (CDib), or a part of it, stretched onto a
// rectangle of a QPainter with a plain copy (each destination pixel takes the source pixel under it).
// The picture view, the Play and Tile dialogs and the editor paint their pictures through it, inside
// their paintEvent.
//
// The picture is converted to a QImage once and kept: painting again costs only the stretch. The owner
// calls Invalidate whenever the picture has changed (SetPicture does it for another picture); a
// picture whose size changed is converted again in any case.

#include "platform/geometry/Rect.h"

#include <QImage>

class CDib;
class QPainter;

// A rectangle given as left, top, right, bottom; right and bottom lie one past the last pixel.
using DisplayRect = Rect;

// The part `part` of the picture (in its pixels, top-left origin, as it is seen), clipped to the
// picture, converted on its own: a view that shows a small part of a large picture converts only that.
// A null image when nothing of the part lies within the picture.
QImage DibPartToImage(const CDib& picture, const DisplayRect& part);

class DibDisplay {
public:
    DibDisplay() = default;
    // The picture stays the caller's and must outlive the painting calls; null shows nothing.
    explicit DibDisplay(const CDib* picture) : m_picture(picture) {}

    void SetPicture(const CDib* picture);
    const CDib* Picture() const { return m_picture; }
    // The picture was changed in place: the next painting converts it again.
    void Invalidate() { m_image = QImage(); }

    // The part `source` of the picture (in its pixels, top-left origin, as it is seen) stretched onto
    // `destination` (in the painter's coordinates). A source reaching beyond the picture paints only
    // the part within it, where the whole would have put it; an empty rectangle paints nothing.
    void Display(QPainter& painter, const DisplayRect& destination, const DisplayRect& source);
    // The same with each rectangle given by its origin and size.
    void Display(QPainter& painter, int x, int y, int width, int height, int sourceX, int sourceY,
                 int sourceWidth, int sourceHeight);
    // The whole picture stretched onto `destination`.
    void Display(QPainter& painter, const DisplayRect& destination);

    // The converted picture (top row first, 0xFFRRGGBB); a null image for an empty or missing picture.
    const QImage& Image();

private:
    const CDib* m_picture = nullptr;
    QImage m_image;
    // What the cached image was made from, so that another picture is never shown from it.
    const void* m_madeFrom = nullptr;
};
