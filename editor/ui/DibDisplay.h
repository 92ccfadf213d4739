#pragma once
// Drawing a CDib with a QPainter, the picture stretched onto a rectangle (the imaging library's
// Display). The editor's own until a shared helper of the ui platform layer takes its place.

#include <QImage>
#include <QRect>

class CDib;
class QPainter;

namespace editorui {

// The picture top-down: 8-bit as Grayscale8 (its palette is the grey ramp), 24-bit as BGR888; a
// null image for an empty picture. The image holds its own copy of the pixels.
QImage DibToImage(const CDib& picture);

// Draws the whole picture stretched onto `target`; nothing for an empty picture.
void DisplayDib(QPainter& painter, const CDib& picture, const QRect& target);

} // namespace editorui
