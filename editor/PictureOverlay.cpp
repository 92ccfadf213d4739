/*
 * Records the overlay's strokes and measurements in a CDrawPointList and turns them back into
 * segments for painting. Each stroke is stored as a run of points that starts with an Add(0, 0)
 * marker, and each measurement as a marker followed by its two ends. Between mouse events the
 * list's last point holds where the current stroke or measurement continues from. Mouse moves and
 * the button release read that point and reset it, and OverlaySegments later pairs the stored
 * points again for a repaint.
 */
#include "editor/PictureOverlay.h"

#include <cmath>
#include <cstdio>

std::int32_t ToggleMode(CDrawPointList& points, std::int32_t mode) {
    // Choosing the active mode a second time gives kModeNone, while choosing another mode switches
    // to it. For example, drawing then drawing gives no mode, and drawing then measuring gives
    // measuring. Clearing drops both strokes and measurements.
    points.m_mode = points.m_mode == mode ? kModeNone : mode;
    points.Clear();
    return points.m_mode;
}

void ResetOverlay(CDrawPointList& points) {
    points.m_mode = kModeNone;
    points.Clear();
}

std::optional<OverlaySegment> OverlayMouseMove(CDrawPointList& points, const Rect& picRect, std::int32_t x,
                                               std::int32_t y, bool onlyLeftButton) {
    // A move with any other button or modifier held is ignored completely, so the last point stays
    // as it was.
    if (!onlyLeftButton)
        return std::nullopt;
    const bool inside = picRect.Contains(x, y);
    if (points.m_mode == kModeDrawing) {
        if (!inside) {
            points.ClearLastPoint(); // the stroke ends; coming back starts another one
            return std::nullopt;
        }
        // This is the first point of a new stroke. The marker keeps it from joining the previous
        // stroke in OverlaySegments. Nothing is drawn yet, since one point makes no segment.
        if (!points.HasLastPoint()) {
            points.SetLastPoint(x, y);
            points.Add(0, 0);
            points.Add(x, y);
            return std::nullopt;
        }
        // The new piece runs from the previous point to this one. It is drawn now and also stored,
        // so a repaint draws it again.
        const OverlaySegment piece{{points.m_lastX, points.m_lastY}, {x, y}};
        points.SetLastPoint(x, y);
        points.Add(x, y);
        return piece;
    }
    // A measurement starts at the first movement after the press, not at the press itself.
    if (points.m_mode == kModeMeasuring && inside && !points.HasLastPoint())
        points.SetLastPoint(x, y);
    return std::nullopt;
}

std::optional<OverlaySegment> OverlayLButtonUp(CDrawPointList& points, const Rect& picRect, std::int32_t x,
                                               std::int32_t y) {
    // Releasing the button ends the stroke, so the next move inside starts a new run with its own
    // marker.
    if (points.m_mode == kModeDrawing) {
        points.ClearLastPoint();
        return std::nullopt;
    }
    if (points.m_mode != kModeMeasuring)
        return std::nullopt;
    std::optional<OverlaySegment> measured;
    // A measurement is recorded only when the release is inside the picture and a move has set its
    // start. A press and release with no movement records nothing. The marker and two ends make
    // OverlaySegments return exactly this segment.
    if (picRect.Contains(x, y) && points.HasLastPoint()) {
        measured = OverlaySegment{{points.m_lastX, points.m_lastY}, {x, y}};
        points.Add(0, 0);
        points.Add(points.m_lastX, points.m_lastY);
        points.Add(x, y);
    }
    // The start is cleared even when nothing was recorded, so the next press begins a new
    // measurement.
    points.ClearLastPoint();
    return measured;
}

std::vector<OverlaySegment> OverlaySegments(const CDrawPointList& points) {
    std::vector<OverlaySegment> segments;
    const DrawPoint* xy = points.GetPoints();
    DrawPoint previous{};
    for (std::uint32_t i = 0; i < points.GetCount(); ++i) {
        // Each point pairs with the one before it. A marker on either side breaks the chain, so
        // separate runs never join.
        if (!previous.IsSeparator() && !xy[i].IsSeparator())
            segments.push_back({previous, xy[i]});
        previous = xy[i];
    }
    return segments;
}

double MeasuredMillimetres(const OverlaySegment& segment) {
    // In 64 bits: client coordinates never overflow a 32-bit square, but nothing here relies on it.
    const std::int64_t dx = std::int64_t{segment.to.x} - segment.from.x;
    const std::int64_t dy = std::int64_t{segment.to.y} - segment.from.y;
    // For example, from (10, 10) to (40, 50): dx = 30 and dy = 40, which gives 50 pixels, and 50 ×
    // 0.03125 = 1.5625 mm.
    return std::sqrt(static_cast<double>(dx * dx + dy * dy)) * kMillimetresPerPixel;
}

std::string MeasurementText(const OverlaySegment& segment) {
    char text[20];
    // 1.5625 mm becomes "1.56 mm". snprintf cuts off any text longer than the 19 characters the
    // buffer holds.
    std::snprintf(text, sizeof text, "%.2f mm", MeasuredMillimetres(segment));
    return text;
}

// For example, from (3, 4) to (8, -7): 11 / 2 = 5 and -3 / 2 = -1, which gives (5, -1).
DrawPoint MeasurementTextOrigin(const OverlaySegment& segment) {
    // Integer division rounds toward zero, as the halved sums are meant to be.
    return DrawPoint{static_cast<std::int32_t>((std::int64_t{segment.from.x} + segment.to.x) / 2),
                     static_cast<std::int32_t>((std::int64_t{segment.from.y} + segment.to.y) / 2)};
}
