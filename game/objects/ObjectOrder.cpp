// Object: the order it owns and its balloon shown as the overhead, and the message balloons
// kept at the object's top; the hooks that make the order.
#include "objects/Object.h"

#include "lua/LuaConvert.h"
#include "lua/LuaTableRef.h"
#include "objects/MessageBalloon.h"
#include "objects/ObjectOrder.h"
#include "render/Quad.h"

#include <memory>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

ObjectOrders& objectOrders()
{
    static ObjectOrders orders;
    return orders;
}

ObjectOrder* Object::createOrder(const LuaVar& desc)
{
    const ObjectOrders& orders = objectOrders();
    m_order = orders.make ? orders.make(desc) : nullptr;
    return m_order.get();
}

void Object::updateOrderOverhead()
{
    if (!m_order)
        return;
    showOrderOverhead(m_order.get(), m_orderMaxSlotCount, m_orderMaxHorizontalSlotCount);
}

void Object::showOrderOverhead(const ObjectOrder* order, int maxSlots, int columns)
{
    // The order makes the balloon: it knows its steps and their products.
    const Ovra::SmartPtr<SpriteExt> balloon =
        order ? order->createOverheadBalloon(maxSlots, columns) : Ovra::SmartPtr<SpriteExt>();
    if (balloon)
        setOverhead(balloon, this, utf8string(), PopIfNew);
    else
        removeOverhead(true);
}

void Object::updateChildPositions()
{
    SpriteExt::updateChildPositions();
    calcMessagePosition();
}

void Object::calcMessagePosition()
{
    const LuaVar& table = getLuaObject();
    if (!table.isTable())
        return;
    const LuaVar dialogs = Ovra::LuaTableRef(table, "messageDialogs").toLuaVar();
    if (!dialogs.isTable())
        return;
    const std::shared_ptr<Ovra::Quad>& quad = getQuad();
    const float width = quad ? quad->getBoundingRect().width : 0.0f;
    const PointF offset{width * 0.5f - getAnchor().x, 6.0f - getAnchor().y};
    const PointF screen = getScreenLocation();
    for (const Ovra::LuaVarIterator& entry : dialogs)
        if (auto* balloon = Ovra::LuaConvertDetail::castObject<MessageBalloon>(entry.value().toCppObject()))
            balloon->setPosition(offset, screen);
}

} // namespace Cuv
