#pragma once
// What the picture view's logic asks of its window: the client size, repaints, the message boxes
// and the acquisition timer. The widget CDiComView implements it; tests record the calls.

#include "platform/geometry/Rect.h"

#include <string>

class PictureViewSurface {
public:
    virtual ~PictureViewSurface() = default;

    virtual Rect ClientRect() const = 0;
    // The whole client area, background included.
    virtual void RepaintAll() = 0;
    // The band that slot `slot`'s selection frame covers.
    virtual void RepaintCellFrame(Rect slot) = 0;
    // The inside of a slot (the blinking slot of an X-ray acquisition).
    virtual void RepaintSlot(Rect slot) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // A message with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The view's timer 6 (600 ms) that drives an X-ray acquisition.
    virtual void StartAcquisitionTimer() = 0;
    virtual void StopAcquisitionTimer() = 0;

protected:
    PictureViewSurface() = default;
    PictureViewSurface(const PictureViewSurface&) = default;
    PictureViewSurface& operator=(const PictureViewSurface&) = default;
};
