// ModifierFollow: a flight from an origin to a point relative to another node, which may move
// during the flight, bent by a drift at each end; in screen coordinates when it follows a node.
// With the maker the game's effects use.
#pragma once

#include "core/Point.h"
#include "core/WeakRef.h"
#include "modifiers/ModifierLocation.h"

namespace Ovra {

class ModifierFollow : public ModifierLocation
{
public:
    // From the origin to the followed node's origin plus the target offset (to the offset
    // alone without a followed node). With a followed node every point is a screen point.
    ModifierFollow(PointF origin, PointF startDrift, PointF targetOffset, PointF endDrift, int durationMs,
                   GameNode* followed, const EasingStyle& easing);
    // From the client's origin on the screen when the modifier starts. relative is kept as
    // the end's flag; the flight does not read it.
    ModifierFollow(GameNode* followed, PointF startDrift, PointF targetOffset, PointF endDrift,
                   int durationMs, bool relative, const EasingStyle& easing);

    // Takes the origin from the client when asked to; then the location base's start.
    void start() override;
    // At fraction f: S + (E - S) f, with S = origin + f startDrift and
    // E = followed origin + target offset + (1 - f) endDrift.
    void writeCurrentLocation() override;

    bool isInGlobalSpace() const { return m_inGlobalSpace; }
    GameNode* getFollowed() const { return m_followed.get(); }

protected:
    // E of the final fraction.
    void writeFinalLocation() override;

private:
    // The end point at fraction f; the followed node is read again each time.
    PointF endPoint(float f) const;
    // Only a client with a parent is written; a screen point is first taken into the parent's
    // coordinates.
    void writePoint(PointF point);

    WeakRef<GameNode> m_followed;
    PointF m_targetOffset;
    PointF m_startDrift;
    PointF m_endDrift;
    bool m_inGlobalSpace;
};

// From start (bent by startBend) to end (bent by endBend), end relative to the followed node's
// screen position when there is one. Its client is set; it is added to no tree. Callers may
// replace its location setter.
std::shared_ptr<ModifierFollow> makeModifierFollow(const SmartPtr<GameNode>& client, GameNode* followed,
                                                   PointF start, PointF startBend, PointF end, PointF endBend,
                                                   int ms, const EasingStyle& easing = EasingStyle());

} // namespace Ovra
