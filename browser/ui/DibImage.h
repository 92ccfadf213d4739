#pragma once
// Pictures on screen: a CDib as a QImage to draw, and its copy stretched to the size of the place it
// is drawn in, so that a paint only copies pixels.

#include "platform/dib/Dib.h"

#include <QImage>

// The picture top-down in 32-bit RGB; a null image for an empty picture.
QImage DibToImage(const CDib& picture);
// A copy of the picture stretched to width x height with CDib::ChangeImageSize; null when the
// picture is empty or the size is not positive. The picture itself is not changed.
QImage FittedDibImage(const CDib& picture, int width, int height);
