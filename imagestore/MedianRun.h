#pragma once
// Replaying many 3 x 3 median filters in a row, as an edit history of repeated filters asks for.
#include <cstdint>

class CDib;

// The picture after `count` calls of MedianFilter, computed without filtering rows that cannot change:
// a pass changes a row only where the pass before changed that row or a neighbouring one (each output
// row depends on three input rows alone), so each pass filters only the rows around those the pass
// before changed; a pass that changes nothing, or that gives back the picture of two passes before
// (from then on the two pictures alternate), ends the run. Pictures of more than 64 MB of pixels are
// filtered whole each time.
void ApplyMedianFilters(CDib& picture, std::uint32_t count);
