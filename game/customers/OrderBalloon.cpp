// OrderBalloon: its slots, filled from a step, and the refresh for a count.
#include "customers/OrderBalloon.h"

#include "core/Anchor.h"
#include "customers/Step.h"
#include "lua/LuaClass.h"
#include "scene/Sprite.h"

namespace Cuv {

OrderBalloon::OrderBalloon(int seatKind, int maxSlotCount)
    : m_slotsNode(new Ovra::GameNode()), m_maxSlotCount(maxSlotCount)
{
    setLuaClass("OrderBalloon");
    adoptChild(m_slotsNode.get());
    setAnchorAlignment(Ovra::Anchor::Bottom);
    if (seatKind == 0)
        m_columns = 6;
    else if (seatKind == 1)
        m_columns = 2;
}

OrderBalloon::~OrderBalloon() = default;

Ovra::Sprite* OrderBalloon::addSlot(std::shared_ptr<Ovra::Image> image)
{
    Ovra::SmartPtr<Ovra::Sprite> slot(new Ovra::Sprite(0.0f, 0.0f, std::move(image)));
    slot->setAnchorAlignment(Ovra::Anchor::Center);
    m_slotsNode->adoptChild(slot.get());
    m_slots.pushBack(slot);
    return slot.get();
}

void OrderBalloon::fillFromStep(const Step& step)
{
    // Product pictures come from the level's product list; until it names them a slot keeps
    // its cell without a picture.
    for (int i = 0; i < step.getProductNames().size(); ++i) {
        addSlot(nullptr);
        if (m_slots.size() >= m_maxSlotCount)
            break;
    }
}

void OrderBalloon::refresh(int count)
{
    m_count = count;
    if (count > m_maxSlotCount && !m_slots.empty())
        m_slots[m_slots.size() - 1]->setVisible(false);
}

void OrderBalloon::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    Ovra::createLuaClass("OrderBalloon", state, "SpriteExt");
}

} // namespace Cuv
