// ModifierLocationPolygonicPath: walks its client along a polygon at constant speed whatever
// the lengths of its segments, writing every corner it passes; a closed polygon's walk ends
// back on its first point.
#pragma once

#include "core/PolygonF.h"
#include "modifiers/ModifierLocation.h"

#include <memory>

namespace Ovra {

class ModifierLocationPolygonicPath : public ModifierLocation
{
public:
    // The origin is the path's first point. An empty (or missing) path has origin (0, 0) and
    // length 0, as has a path whose points all coincide: such a walk writes nothing.
    ModifierLocationPolygonicPath(int durationMs, int repeatCount, std::shared_ptr<const PolygonF> path,
                                  const EasingStyle& easing);

    int update(int dt) override { return updateAs<ModifierLocationPolygonicPath>(dt); }
    // Another cycle follows: the next one walks from the first point again.
    void onCycleEnd(bool last) override;
    // Walks forward to fraction x length (never past the length, so an open path stops on its
    // last point); a fraction that went down moves nothing.
    void writeCurrentLocation() override;

    const std::shared_ptr<const PolygonF>& getPath() const { return m_path; }
    double getPathLength() const { return m_pathLength; }
    double getTravelled() const { return m_travelled; }

private:
    std::shared_ptr<const PolygonF> m_path;
    double m_pathLength = 0.0;
    double m_travelled = 0.0;
    double m_segmentStart = 0.0;
    int m_segment = 0;
};

} // namespace Ovra
