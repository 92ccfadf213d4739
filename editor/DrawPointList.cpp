/*
 * Keeps the overlay's points in an array that grows by kGrowth whenever it is full, copying the
 * existing points across. Clear frees the array and resets the counts and the last point.
 */
#include "editor/DrawPointList.h"

#include <algorithm>

CDrawPointList::~CDrawPointList() {
    Clear();
}

void CDrawPointList::Add(std::int32_t x, std::int32_t y) {
    if (m_count == m_capacity) {
        auto grown = std::make_unique<DrawPoint[]>(m_capacity + kGrowth); // zeroed
        if (m_xy)
            std::copy(m_xy.get(), m_xy.get() + m_count, grown.get());
        m_xy = std::move(grown);
        m_capacity += kGrowth;
    }
    m_xy[m_count] = DrawPoint{x, y};
    ++m_count;
}

void CDrawPointList::Clear() {
    m_xy.reset();
    m_count = 0;
    m_capacity = 0;
    ClearLastPoint();
}
