// Target: conversion from Lua values and world positions.
#include "level/Target.h"

#include "level/world/Grid.h"
#include "level/world/GridNodeLock.h"
#include "level/Level.h"
#include "lua/LuaConvert.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaVar.h"
#include "objects/Object.h"
#include "objects/SpriteExt.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;

Target Target::atPoint(const PointF& at)
{
    Target target;
    target.m_kind = point;
    target.m_point = at;
    return target;
}

// Any sprite that is not an Object keeps the default sprite kind. A null sprite does too, because
// the cast of null is null, and the result is then not valid.
Target Target::ofSprite(SpriteExt* sprite)
{
    Target target;
    target.m_sprite = sprite;
    if (dynamic_cast<Object*>(sprite))
        target.m_kind = object;
    return target;
}

Target Target::ofObject(Object* thing)
{
    Target target;
    target.m_kind = object;
    target.m_sprite = thing;
    return target;
}

// The static cast holds because the object kind is set in two places: after a successful dynamic
// cast in ofSprite, and in ofObject, which takes an Object.
Object* Target::getObject() const
{
    return m_kind == object ? static_cast<Object*>(m_sprite) : nullptr;
}

Target Target::nowhere()
{
    Target target;
    target.m_kind = none;
    return target;
}

void Target::fromLua(const LuaVar& value, Target& target)
{
    // Asked first because a table can carry a native object and would otherwise be read as a
    // point. A native object that is no extended sprite returns without touching the target.
    if (Ovra::Interface* native = value.toCppObject()) {
        if (auto* spriteExt = Ovra::LuaConvertDetail::castObject<SpriteExt>(native))
            target = ofSprite(spriteExt);
        return;
    }
    if (value.isString()) {
        // A missing level and an unknown name both end as none, not as a sprite target without a
        // sprite.
        SpriteExt* named = currentLevel ? currentLevel->getSpriteExt(value.toString()) : nullptr;
        target = named ? ofSprite(named) : nowhere();
        return;
    }
    if (value.isTable()) {
        PointF at;
        Ovra::pointFromLua(value, at);
        target = atPoint(at);
        return;
    }
    target = nowhere();
}

Target Target::fromLua(const LuaVar& value)
{
    Target target;
    fromLua(value, target);
    return target;
}

bool Target::isValid() const
{
    switch (m_kind) {
    case none:
        return false;
    case point:
        return true;
    default:
        return m_sprite != nullptr;
    }
}

PointF Target::getWorldPos() const
{
    if (m_kind == point)
        return m_point;
    if ((m_kind == sprite || m_kind == object) && m_sprite)
        return m_sprite->getLocation();
    // Also the answer for a target that is not valid, so callers who must tell it from a real (0,
    // 0) ask isValid first, as getGridNode does.
    return {};
}

GridNode* Target::getGridNode() const
{
    Grid* grid = currentGrid();
    if (!grid || !isValid())
        return nullptr;
    // Outside the grid nothing is under the target: the grid's clamping would hand out an
    // edge cell that the target does not stand on.
    const Ovra::PointI cell = grid->cellAt(getWorldPos());
    return grid->isValid(cell.x, cell.y) ? grid->getNode(cell.x, cell.y) : nullptr;
}

void Target::pushToLua(Ovra::LuaState* state, lua_State* L) const
{
    // A new table for each call: a script that changes it does not move the target.
    if (m_kind == point) {
        LuaVar table(state);
        Ovra::pointToLua(m_point, table);
        table.pushOnto(L);
        return;
    }
    Ovra::pushLuaObjectOnto(L, m_kind == none ? nullptr : m_sprite);
}

} // namespace Cuv
