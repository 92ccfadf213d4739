#pragma once
// The mode of the Edit Pictures dialog's picture area and the overlay drawn over it: free-hand
// strokes and measurements as a list of points in the dialog's client coordinates.
//
// The point (0, 0) separates: it opens every stroke (followed by the stroke's points) and every
// measurement (followed by its start and its end). Recorded points lie inside the picture area,
// whose left and top edges are well inside the client area, so a recorded point is never (0, 0).

#include <cstdint>
#include <memory>

// The modes of the picture area.
inline constexpr std::int32_t kModeNone = 0;
inline constexpr std::int32_t kModeDrawing = 1;
inline constexpr std::int32_t kModeMeasuring = 2;
inline constexpr std::int32_t kModeZoom = 3;

struct DrawPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    constexpr bool IsSeparator() const { return x == 0 && y == 0; }
    constexpr bool operator==(const DrawPoint&) const = default;
};

class CDrawPointList {
public:
    // The array grows by this many points whenever it is full.
    static constexpr std::uint32_t kGrowth = 10;

    CDrawPointList() = default;
    virtual ~CDrawPointList();
    CDrawPointList(const CDrawPointList&) = delete;
    CDrawPointList& operator=(const CDrawPointList&) = delete;

    void Add(std::int32_t x, std::int32_t y);
    // Frees the points; the count, the capacity and the last point become 0. The mode stays.
    void Clear();
    std::uint32_t GetCount() const { return m_count; }
    std::uint32_t GetCapacity() const { return m_capacity; }
    // Null while nothing was added.
    const DrawPoint* GetPoints() const { return m_xy.get(); }

    bool HasLastPoint() const { return m_lastX != 0 || m_lastY != 0; }
    void SetLastPoint(std::int32_t x, std::int32_t y) {
        m_lastX = x;
        m_lastY = y;
    }
    void ClearLastPoint() { SetLastPoint(0, 0); }

    std::int32_t m_mode = kModeNone;
    // Drawing: the last point of the stroke being drawn; measuring: the start of the measurement
    // being made; (0, 0) when there is none.
    std::int32_t m_lastX = 0;
    std::int32_t m_lastY = 0;

private:
    std::uint32_t m_count = 0;
    std::uint32_t m_capacity = 0;
    std::unique_ptr<DrawPoint[]> m_xy;
};
