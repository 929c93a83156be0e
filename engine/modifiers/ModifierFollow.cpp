// The flight to a node and its maker.
#include "modifiers/ModifierFollow.h"

#include "scene/GameNode.h"

namespace Ovra {

// Moves the client along a bent path whose end is worked out anew at each write, so the followed
// node may move during the flight. start() can first replace the origin by the client's screen
// position; each write then builds a point from m_fraction and endPoint(), and writePoint() passes
// it to setLocation(). Whether points are screen points is fixed here by followed being non-null,
// and stays so even when that node goes away later.
ModifierFollow::ModifierFollow(PointF origin, PointF startDrift, PointF targetOffset, PointF endDrift,
                               int durationMs, GameNode* followed, const EasingStyle& easing)
    : ModifierLocation(durationMs, 1, easing, origin.x, origin.y), m_followed(followed),
      m_targetOffset(targetOffset), m_startDrift(startDrift), m_endDrift(endDrift),
      m_inGlobalSpace(followed != nullptr)
{}

ModifierFollow::ModifierFollow(GameNode* followed, PointF startDrift, PointF targetOffset, PointF endDrift,
                               int durationMs, bool relative, const EasingStyle& easing)
    : ModifierFollow(PointF{0.0f, 0.0f}, startDrift, targetOffset, endDrift, durationMs, followed, easing)
{
    setFlag(StartFromClient, true);
    setFlag(RelativeEnd, relative);
}

void ModifierFollow::start()
{
    if (hasFlag(StartFromClient) && m_node && m_client.isLive()) {
        const PointF origin = m_node->toNodeGlobal(0.0f, 0.0f);
        setOrigin(origin.x, origin.y);
    }
    ModifierLocation::start();
}

PointF ModifierFollow::endPoint(float f) const
{
    PointF followedOrigin{0.0f, 0.0f};
    // Held for the read. Once the node is gone the end is the offset alone, still a screen point.
    if (const SmartPtr<GameNode> followed = m_followed.lock())
        followedOrigin = followed->toNodeGlobal(0.0f, 0.0f);
    return {followedOrigin.x + m_targetOffset.x + (1.0f - f) * m_endDrift.x,
            followedOrigin.y + m_targetOffset.y + (1.0f - f) * m_endDrift.y};
}

void ModifierFollow::writeCurrentLocation()
{
    const float f = m_fraction;
    const PointF end = endPoint(f);
    const float startX = m_originX + f * m_startDrift.x;
    const float startY = m_originY + f * m_startDrift.y;
    // With origin y 440, target y 410 and both drifts -50, f = 0.5 gives start 415, end 385 and so
    // 400.
    writePoint({startX + (end.x - startX) * f, startY + (end.y - startY) * f});
}

void ModifierFollow::writeFinalLocation()
{
    // At fraction 1 the end drift drops out, leaving followed origin plus offset.
    writePoint(endPoint(m_fraction));
}

void ModifierFollow::writePoint(PointF point)
{
    if (!m_node || !m_client.isLive())
        return;
    const GameNode* parent = m_node->getParent();
    if (!parent)
        return;
    // The location is relative to the parent: screen point (57.5, 27.5) below a parent at (10, 20)
    // becomes (47.5, 7.5).
    if (m_inGlobalSpace)
        point = parent->toNodeLocal(point.x, point.y);
    setLocation(point.x, point.y);
}

std::shared_ptr<ModifierFollow> makeModifierFollow(const SmartPtr<GameNode>& client, GameNode* followed,
                                                   PointF start, PointF startBend, PointF end, PointF endBend,
                                                   int ms, const EasingStyle& easing)
{
    auto modifier = std::make_shared<ModifierFollow>(start, startBend, end, endBend, ms, followed, easing);
    modifier->setClient(client);
    return modifier;
}

} // namespace Ovra
