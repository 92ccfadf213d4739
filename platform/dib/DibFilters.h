#pragma once
// Neighbourhood filters as free functions over row views of 1 (grey) or 3 (BGR) channels, in place.
// Each channel is filtered on its own; pixels beyond the edges repeat the edge pixels. All arithmetic
// is integer, so a filter gives the same result on every run.
//
//   BoxBlur(size): the rounded mean of the size x size neighbourhood (size 3, 5 or 7).
//   Sharpen(size, k): x + k (x - mean), the mean as BoxBlur's, clamped: an unsharp mask.
//   DifferenceEdges: the largest absolute difference of the four pairs of opposite neighbours around
//     each pixel (dark flat areas, bright edges).
//   Median3x3: the median of the 3 x 3 neighbourhood.
//   Emboss(level): 128 + (bottom-right neighbour - top-left neighbour) * level / 100, clamped; "top-left"
//     is in the view's own row order, so pass a top-down view for light from the upper left.

#include "platform/dib/DibView.h"

namespace dib {

void BoxBlur(const DibView& view, int size);
void Sharpen(const DibView& view, int size, int strength);
void DifferenceEdges(const DibView& view);
void Median3x3(const DibView& view);
void Emboss(const DibView& view, int level);

} // namespace dib
