// BalloonDialog: placement at its speaker and the Lua class.
#include "customers/BalloonDialog.h"

#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"

#include <cmath>

namespace Cuv {

BalloonDialog::BalloonDialog()
{
    setLuaClass("BalloonDialog");
}

BalloonDialog::~BalloonDialog() = default;

void BalloonDialog::setPosition(const Ovra::PointF& offset, const Ovra::PointF& screenPoint)
{
    Ovra::PointF point = screenPoint;
    if (Ovra::GameNode* parent = getParent())
        point = parent->toNodeLocal(screenPoint.x, screenPoint.y);
    Ovra::PointF shift;
    const Ovra::LuaVar& table = getLuaObject();
    if (table.isTable()) {
        const Ovra::LuaVar own = Ovra::LuaTableRef(table, "offset").toLuaVar();
        if (own.isTable())
            Ovra::pointFromLua(own, shift);
    }
    m_targetPoint = {std::floor(offset.x + point.x + shift.x), std::floor(offset.y + point.y + shift.y)};
    applyPosition(0.0f, 0.0f);
}

void BalloonDialog::applyPosition(float dx, float dy)
{
    setLocation(std::floor(m_targetPoint.x + getAnchor().x - m_tipPoint.x + dx),
                std::floor(m_targetPoint.y + getAnchor().y - m_tipPoint.y + dy));
}

void BalloonDialog::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    Ovra::createLuaClass("BalloonDialog", state, "SpriteExt");
}

} // namespace Cuv
