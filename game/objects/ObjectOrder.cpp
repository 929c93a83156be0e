// Object: the order it owns and its balloon shown as the overhead, and the message balloons
// kept at the object's top.
#include "objects/Object.h"

#include "customers/BalloonDialog.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "lua/LuaConvert.h"
#include "lua/LuaTableRef.h"
#include "render/Quad.h"

#include <memory>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

Order* Object::createOrder(const LuaVar& desc)
{
    auto order = std::make_shared<Order>();
    if (desc.toBool())
        order->setup(desc);
    else
        order->addEmptyStep();
    m_order = order;
    return m_order.get();
}

void Object::updateOrderOverhead()
{
    if (!m_order)
        return;
    showOrderOverhead(m_order.get(), m_orderMaxSlotCount, m_orderMaxHorizontalSlotCount);
}

void Object::showOrderOverhead(const Order* order, int maxSlots, int columns)
{
    const Step* step = order ? order->getCurrentStep() : nullptr;
    const int count = step ? step->getProductNames().size() : 0;
    if (count > 0) {
        const Ovra::SmartPtr<OrderBalloon> balloon = order->createBalloon(1, maxSlots);
        balloon->setColumns(columns);
        balloon->refresh(count);
        setOverhead(Ovra::SmartPtr<SpriteExt>(balloon.get()), this, utf8string(), PopIfNew);
    } else {
        removeOverhead(true);
    }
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
        if (auto* balloon = Ovra::LuaConvertDetail::castObject<BalloonDialog>(entry.value().toCppObject()))
            balloon->setPosition(offset, screen);
}

} // namespace Cuv
