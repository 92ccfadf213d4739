#pragma once
// Readable rectangles in test failures.

#include "platform/geometry/Rect.h"

#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
