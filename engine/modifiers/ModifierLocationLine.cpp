// The straight-line move and its makers.
#include "modifiers/ModifierLocationLine.h"

#include "scene/GameNode.h"

namespace Ovra {

// Moves a node by blending an origin and an end with the current fraction, then handing the result
// to the base's setLocation, which applies the axis flags. The origin is either given here or read
// from the client in start, depending on the flags the second constructor sets. The makers build a
// line, choose its axes and set its client, leaving it to the caller to add it to a tree.
ModifierLocationLine::ModifierLocationLine(int durationMs, PointF start, PointF end,
                                           const EasingStyle& easing)
    : ModifierLocation(durationMs, 1, easing, start.x, start.y), m_endX(end.x), m_endY(end.y)
{}

ModifierLocationLine::ModifierLocationLine(int durationMs, PointF end, bool relative,
                                           const EasingStyle& easing)
    : ModifierLocation(durationMs, 1, easing, 0.0f, 0.0f), m_endX(end.x), m_endY(end.y)
{
    // The zero origin passed above only holds until start reads the client's location.
    setFlag(StartFromClient, true);
    setFlag(RelativeEnd, relative);
}

void ModifierLocationLine::start()
{
    // Both axes are read even when only one is applied, as the flags act at the write. Without a
    // live client the origin stays as it was.
    if (hasFlag(StartFromClient) && m_node && m_client.isLive())
        setOrigin(m_node->getX(), m_node->getY());
    ModifierLocation::start();
}

void ModifierLocationLine::writeCurrentLocation()
{
    const bool relative = hasFlag(RelativeEnd);
    // The target is worked out at each write, so m_endX keeps the offset as given. With origin 5
    // and a relative end of 10 the target is 15, and fraction 0.5 writes 10.
    const float targetX = relative ? m_endX + m_originX : m_endX;
    const float targetY = relative ? m_endY + m_originY : m_endY;
    setLocation(m_originX + (targetX - m_originX) * m_fraction,
                m_originY + (targetY - m_originY) * m_fraction);
}

namespace {

std::shared_ptr<ModifierLocationLine> withClient(std::shared_ptr<ModifierLocationLine> modifier,
                                                 const SmartPtr<GameNode>& client, bool applyX, bool applyY)
{
    modifier->setApplyX(applyX);
    modifier->setApplyY(applyY);
    modifier->setClient(client);
    return modifier;
}

} // namespace

std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(const SmartPtr<GameNode>& client, float startY,
                                                               float endY, int ms, const EasingStyle& easing)
{
    // The zero x values are never written, because applyX is false.
    return withClient(
        std::make_shared<ModifierLocationLine>(ms, PointF{0.0f, startY}, PointF{0.0f, endY}, easing), client,
        false, true);
}

std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(const SmartPtr<GameNode>& client, float endX,
                                                               float endY, int ms, bool relative,
                                                               const EasingStyle& easing)
{
    // The relative argument has no default: a call without it, two floats and an int, picks the
    // vertical startY to endY overload instead.
    return withClient(std::make_shared<ModifierLocationLine>(ms, PointF{endX, endY}, relative, easing),
                      client, true, true);
}

std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(const SmartPtr<GameNode>& client, float endY,
                                                               int ms, bool relative,
                                                               const EasingStyle& easing)
{
    return withClient(std::make_shared<ModifierLocationLine>(ms, PointF{0.0f, endY}, relative, easing),
                      client, false, true);
}

std::shared_ptr<ModifierLocationLine> makeModifierLocationLine(const SmartPtr<GameNode>& client, PointF end,
                                                               int ms, const EasingStyle& easing)
{
    return withClient(std::make_shared<ModifierLocationLine>(ms, end, false, easing), client, true, true);
}

std::shared_ptr<ModifierLocationLine> makeModifierMoveX(const SmartPtr<GameNode>& client, float endX, int ms,
                                                        const EasingStyle& easing)
{
    // The end y of 0 is not a destination: applyY is false, so y keeps its value.
    return withClient(std::make_shared<ModifierLocationLine>(ms, PointF{endX, 0.0f}, false, easing), client,
                      true, false);
}

} // namespace Ovra
