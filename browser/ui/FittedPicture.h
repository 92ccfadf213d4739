#pragma once
// A picture as the Play and Tile dialogs draw it: fitted into its area keeping its ratio (each new
// edge computed in floating point and truncated), a copy stretched to exactly that size once, and
// painted from then on by a plain copy of its pixels.

#include "platform/dib/Dib.h"
#include "platform/geometry/Rect.h"
#include "platform/ui/DibDisplay.h"

#include <memory>

class QPainter;

class FittedPicture {
public:
    // Fits `picture` into `area`; an empty picture leaves nothing to paint, so the area stays as the
    // caller filled it. The picture itself is not changed.
    void Fit(const CDib& picture, const Rect& area);
    void Clear();
    bool IsEmpty() const { return !m_copy || m_copy->IsEmpty(); }
    // Where the copy is drawn.
    const Rect& Placed() const { return m_placed; }
    void Paint(QPainter& painter);
    // The copy as it is drawn, converted once (a null image when there is none).
    const QImage& Image() { return m_display.Image(); }

private:
    std::unique_ptr<CDib> m_copy;
    DibDisplay m_display;
    Rect m_placed;
};
