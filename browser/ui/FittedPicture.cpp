/*
 * Fit places a picture in an area at its own aspect ratio, keeps a clone stretched to that place
 * and gives it to m_display; Paint draws it there, and Clear drops it.
 */
#include "browser/ui/FittedPicture.h"

#include "platform/geometry/RatioFit.h"

void FittedPicture::Fit(const CDib& picture, const Rect& area) {
    Clear();
    if (picture.IsEmpty() || picture.GetHeight() <= 0)
        return;
    // The ratio is width over height; for example, 400 x 300 gives about 1.333.
    m_placed = FitRectToAspectEdges(area, static_cast<double>(picture.GetWidth()) / picture.GetHeight());
    m_copy = picture.Clone();
    // If the resize fails, the copy is dropped and the display is given no picture.
    if (!m_copy->ChangeImageSize(m_placed.Width(), m_placed.Height()))
        m_copy.reset();
    m_display.SetPicture(m_copy.get());
}

void FittedPicture::Clear() {
    m_display.SetPicture(nullptr);
    m_copy.reset();
    m_placed = Rect{};
}

void FittedPicture::Paint(QPainter& painter) {
    if (!IsEmpty())
        m_display.Display(painter, m_placed);
}
