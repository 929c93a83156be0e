// The walk along a polygon.
#include "modifiers/ModifierLocationPolygonicPath.h"

#include <cmath>

namespace Ovra {

namespace {

// Closer than this counts as there: a walk stops, a segment counts as a corner.
constexpr double kReached = 0.001;

PointF firstPoint(const PolygonF* path)
{
    if (!path || path->size() == 0)
        return {0.0f, 0.0f};
    return {path->vertex(0).x, path->vertex(0).y};
}

} // namespace

ModifierLocationPolygonicPath::ModifierLocationPolygonicPath(int durationMs, int repeatCount,
                                                             std::shared_ptr<const PolygonF> path,
                                                             const EasingStyle& easing)
    : ModifierLocation(durationMs, repeatCount, easing, firstPoint(path.get()).x, firstPoint(path.get()).y),
      m_path(std::move(path))
{
    if (m_path)
        m_pathLength = m_path->length();
}

void ModifierLocationPolygonicPath::onCycleEnd(bool last)
{
    if (last)
        return;
    m_segmentStart = 0.0;
    m_segment = 0;
    m_travelled = 0.0;
}

void ModifierLocationPolygonicPath::writeCurrentLocation()
{
    if (!m_path)
        return;
    double target = static_cast<double>(m_fraction) * m_pathLength;
    // Overshooting easings and scripted fractions would walk an open path on into its
    // closing segment, and a huge one round and round.
    if (target > m_pathLength)
        target = m_pathLength;
    // Also false for a fraction that is not a number.
    if (!(target - m_travelled > kReached))
        return;
    const int count = m_path->size();
    const int segments = m_path->segmentCount();
    while (m_segment < segments) {
        const Vertex& p = m_path->vertex(m_segment);
        const Vertex& q = m_path->vertex((m_segment + 1) % count);
        const float dx = q.x - p.x;
        const float dy = q.y - p.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (target <= m_segmentStart + length && length > kReached) {
            const float along = static_cast<float>((target - m_segmentStart) / length);
            setLocation(p.x + dx * along, p.y + dy * along);
            m_travelled = target;
            return;
        }
        // Past the corner q.
        m_segmentStart += length;
        ++m_segment;
        setLocation(q.x, q.y);
        if (target - m_segmentStart <= kReached)
            break;
    }
    // At the end of the path (the lengths summed here may differ from the path's own by a
    // rounding): the walk stays on its last point.
    m_travelled = target;
}

} // namespace Ovra
