#pragma once
// Geometry of pictures as free functions over row views. Views may be of 1 (grey) or 3 (BGR) channels;
// source and destination of a copying function have the same channel count and must not overlap.
//
// Directions are those seen on screen when the views are top-down (DibView::Reversed of a stored
// bitmap): RotateClockwise turns the top row into the right column.

#include "platform/dib/DibView.h"

namespace dib {

// Mirrors every row left to right, in place.
void MirrorRows(const DibView& view);
// Reverses the order of the rows, in place.
void ReverseRows(const DibView& view);
// Both at once: a half turn, in place.
void RotateHalfTurn(const DibView& view);

// dst is src.height wide and src.width high.
void RotateClockwise(const ConstDibView& src, const DibView& dst);
void RotateCounterClockwise(const ConstDibView& src, const DibView& dst);

// Resamples src onto the whole of dst (any sizes) with a tent filter that widens with the reduction,
// so reductions average every source pixel. Integer arithmetic: the result is the same on every run.
// False when a work buffer would exceed the picture limits.
bool Resample(const ConstDibView& src, const DibView& dst);

} // namespace dib
