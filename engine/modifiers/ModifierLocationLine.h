// ModifierLocationLine: moves its client along a straight line from an origin (given, or the
// client's location when it starts) to an end point, absolute or relative to the origin;
// with the makers the game moves nodes with.
#pragma once

#include "core/Point.h"
#include "modifiers/ModifierLocation.h"

namespace Ovra {

class ModifierLocationLine : public ModifierLocation
{
public:
    // From the start point to the end point.
    ModifierLocationLine(int durationMs, PointF start, PointF end, const EasingStyle& easing);
    // From the client's location when the modifier starts; relative, the end is added to it.
    ModifierLocationLine(int durationMs, PointF end, bool relative, const EasingStyle& easing);

    int update(int dt) override { return updateAs<ModifierLocationLine>(dt); }
    // Takes the origin from the client when asked to; then the location base's start.
    void start() override;
    // origin + (target - origin) x fraction, the target being the end (plus the origin when
    // relative).
    void writeCurrentLocation() override;

    float getEndX() const { return m_endX; }
    float getEndY() const { return m_endY; }

private:
    float m_endX;
    float m_endY;
};

// The makers: each answers a new modifier whose client is set, added to no tree.
//
// Vertical only: y from startY to endY, x left alone.
std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(const SmartPtr<GameNode>& client, float startY,
                                                               float endY, int ms,
                                                               const EasingStyle& easing = EasingStyle());
// From where the client stands when it starts to (endX, endY), or by it when relative.
std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(const SmartPtr<GameNode>& client, float endX,
                                                               float endY, int ms, bool relative,
                                                               const EasingStyle& easing = EasingStyle());
// Vertical only, from where the client stands when it starts to endY, or by it when relative.
std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(const SmartPtr<GameNode>& client, float endY,
                                                               int ms, bool relative,
                                                               const EasingStyle& easing = EasingStyle());
// From where the client stands when it starts to the end point.
std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(const SmartPtr<GameNode>& client, PointF end,
                                                               int ms,
                                                               const EasingStyle& easing = EasingStyle());
// Horizontal only, from where the client stands when it starts to endX.
std::shared_ptr<ModifierLocationLine> makeModifierMoveX(const SmartPtr<GameNode>& client, float endX, int ms,
                                                        const EasingStyle& easing = EasingStyle());

} // namespace Ovra
