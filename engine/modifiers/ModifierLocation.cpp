// The location modifiers' shared start, finish, client and default setter.
#include "modifiers/ModifierLocation.h"

#include "scene/GameNode.h"

namespace Ovra {

// Setting a client keeps the base's reference and a raw m_node side by side, and clearing drops
// both; setLocation writes through the raw pointer only while the reference is live.
ModifierLocation::ModifierLocation(int durationMs, int repeatCount, const EasingStyle& easing, float originX,
                                   float originY)
    : ModifierFraction(durationMs, repeatCount, easing), m_originX(originX), m_originY(originY)
{}

void ModifierLocation::defaultLocationSetter(GameNode* node, float x, float y, bool applyX, bool applyY)
{
    if (applyX)
        node->setX(x);
    if (applyY)
        node->setY(y);
}

void ModifierLocation::finish()
{
    // The base goes first: writeFinalLocation computes the location from the state it leaves.
    ModifierFraction::finish();
    writeFinalLocation();
}

void ModifierLocation::start()
{}

void ModifierLocation::setClient(const SmartPtr<GameNode>& client)
{
    ModifierFraction::setClient(client);
    m_node = client.get();
}

void ModifierLocation::clearClient()
{
    ModifierFraction::clearClient();
    m_node = nullptr;
}

} // namespace Ovra
