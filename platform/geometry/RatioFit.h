#pragma once
// Fitting a rectangle to a picture's width-to-height ratio, centred, by trimming the dimension
// that is too long. The result never has a negative width or height.

#include "platform/geometry/Rect.h"

// Trims the same whole number of pixels (half the excess, truncated toward zero) from both ends:
// the fit of the picture view and the Edit Pictures dialog. A ratio that is not a positive finite
// number leaves the rectangle as it is.
void FitRectToAspect(Rect& rect, double ratio);

// Computes the two new edges in floating point and truncates each toward zero: the fit of the
// Play and Tile dialogs. Same guards as FitRectToAspect.
Rect FitRectToAspectEdges(Rect area, double ratio);
