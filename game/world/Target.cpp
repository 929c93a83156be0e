// Target: conversion from Lua values, world positions, cells and areas, and the Lua form.
#include "world/Target.h"

#include "lua/LuaConvert.h"
#include "lua/LuaHost.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaVar.h"
#include "sprites/SpriteExt.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/GridNodeLock.h"
#include "world/Level.h"

#include <cmath>
#include <functional>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;

namespace {

// Deeper than any real chain (an object worked at a queue spot's object, say); a target that
// leads back to itself stops here instead of exhausting the stack.
constexpr int kMaxDepth = 16;

// Whether the pointer is one of the grid's cells: a script can hand over any light userdata,
// so it is never taken for a cell unless it lies on one.
GridNode* cellOf(Grid* grid, void* pointer)
{
    if (!grid || grid->count() == 0)
        return nullptr;
    GridNode* first = grid->nodes();
    GridNode* last = first + (grid->count() - 1);
    const std::less_equal<const void*> notAfter;
    if (!notAfter(first, pointer) || !notAfter(pointer, last))
        return nullptr;
    const auto offset = reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(first);
    return offset % sizeof(GridNode) == 0 ? first + offset / sizeof(GridNode) : nullptr;
}

} // namespace

Target Target::atPoint(const PointF& at)
{
    Target target;
    target.m_kind = point;
    target.m_point = at;
    return target;
}

Target Target::nowhere()
{
    Target target;
    target.m_kind = none;
    return target;
}

Target Target::of(eTargetKind kind, void* pointer)
{
    Target target;
    target.m_kind = kind;
    target.m_object = pointer;
    return target;
}

Target Target::ofSprite(SpriteExt* sprite)
{
    if (sprite && sprite->isWorkedAt())
        return of(object, sprite);
    return of(Target::sprite, sprite);
}

Target Target::ofGridNode(GridNode* node)
{
    return of(gridNode, node);
}

Target Target::ofArea(Area* thing)
{
    return of(area, thing);
}

SpriteExt* Target::getSprite() const
{
    return m_kind == object || m_kind == sprite ? static_cast<SpriteExt*>(m_object) : nullptr;
}

Target Target::workTargetOf(const void* object)
{
    Target work;
    static_cast<const SpriteExt*>(object)->getWorkTargetInto(work);
    return work;
}

void Target::fromLua(const LuaVar& value, Target& target)
{
    void* carried = nullptr;
    if (value.toCppObject(carried)) {
        Ovra::LuaState* state = value.getState();
        if (!carried || !state)
            return;
        // Cells are no objects the state hands out: a pointer that is none is only taken
        // when it lies on a cell of the current grid.
        if (!state->isLiveObject(carried)) {
            if (GridNode* node = cellOf(currentGrid(), carried))
                target = ofGridNode(node);
            return;
        }
        // A live object is taken the way every bound call takes it (an object with a table
        // of its own is named by that table, not by a pointer copied out of it).
        Ovra::Interface* native = value.toCppObject();
        if (!native)
            return;
        using Ovra::LuaConvertDetail::castObject;
        if (auto* thing = castObject<Area>(native))
            target = ofArea(thing);
        else if (auto* spriteExt = castObject<SpriteExt>(native))
            target = ofSprite(spriteExt);
        else if (auto* standIn = castObject<TargetStandIn>(native))
            target = standIn->isFollowed() ? of(queueSpot, standIn) : standIn->standInTarget();
        return;
    }
    if (value.isString()) {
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
        return m_object != nullptr;
    }
}

PointF Target::getWorldPos() const
{
    return worldPosAt(0);
}

PointF Target::getRoundedWorldPos() const
{
    // nearbyint in the default rounding mode takes halves to the even neighbour.
    const PointF at = getWorldPos();
    return {std::nearbyint(at.x), std::nearbyint(at.y)};
}

PointF Target::worldPosAt(int depth) const
{
    if (m_kind == point)
        return m_point;
    if (!m_object || m_kind == none || depth > kMaxDepth)
        return {};
    switch (m_kind) {
    case sprite:
        return static_cast<SpriteExt*>(m_object)->getLocation();
    case object:
        return workTargetOf(m_object).worldPosAt(depth + 1);
    case queueSpot:
        return static_cast<TargetStandIn*>(m_object)->standInTarget().worldPosAt(depth + 1);
    case gridNode: {
        Grid* grid = currentGrid();
        const auto* node = static_cast<GridNode*>(m_object);
        return grid ? grid->getCellCenter(node->x, node->y) : PointF{};
    }
    case area: {
        Grid* grid = currentGrid();
        if (!grid)
            return {};
        // The area's centre less the grid's offset.
        const PointF centre = static_cast<Area*>(m_object)->getCenter();
        return {centre.x - static_cast<float>(grid->getOffsetX() * grid->getCellWidth()),
                centre.y - static_cast<float>(grid->getOffsetY() * grid->getCellHeight())};
    }
    default:
        return {};
    }
}

GridNode* Target::getGridNode() const
{
    return gridNodeAt(0);
}

GridNode* Target::gridNodeAt(int depth) const
{
    if (m_kind == none || depth > kMaxDepth)
        return nullptr;
    if (m_kind == gridNode)
        return static_cast<GridNode*>(m_object);
    if (m_kind != point && !m_object)
        return nullptr;
    Grid* grid = currentGrid();
    if (!grid)
        return nullptr;
    switch (m_kind) {
    case sprite:
        return grid->getNodeAt(static_cast<SpriteExt*>(m_object)->getLocation());
    case object:
        return grid->getNodeAt(workTargetOf(m_object).worldPosAt(depth + 1));
    case queueSpot:
        return static_cast<TargetStandIn*>(m_object)->standInTarget().gridNodeAt(depth + 1);
    case point:
        return grid->getNodeAt(m_point);
    case area:
        return grid->getNodeAt(static_cast<Area*>(m_object)->getCenter());
    default:
        return nullptr;
    }
}

Area* Target::getArea() const
{
    return areaAt(0);
}

Area* Target::areaAt(int depth) const
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (m_kind) {
    case area:
        return static_cast<Area*>(m_object);
    case object:
        return m_object ? workTargetOf(m_object).areaAt(depth + 1) : nullptr;
    case queueSpot:
        return m_object ? static_cast<TargetStandIn*>(m_object)->standInTarget().areaAt(depth + 1) : nullptr;
    case gridNode:
        return m_object && currentLevel ? currentLevel->getArea(static_cast<GridNode*>(m_object)->areaId)
                                        : nullptr;
    default: {
        Grid* grid = currentGrid();
        if (!grid)
            return nullptr;
        const Ovra::PointI cell = grid->cellAt(worldPosAt(depth));
        if (!grid->isValid(cell.x, cell.y))
            return nullptr;
        return currentLevel->getArea(grid->getNode(cell.x, cell.y)->areaId);
    }
    }
}

void Target::pushToLua(Ovra::LuaState* state, lua_State* L) const
{
    pushAt(state, L, 0);
}

void Target::pushAt(Ovra::LuaState* state, lua_State* L, int depth) const
{
    if (m_kind == point || (m_kind == area && m_object)) {
        LuaVar table(state);
        Ovra::pointToLua(m_kind == point ? m_point : static_cast<Area*>(m_object)->getCenter(), table);
        table.pushOnto(L);
        return;
    }
    if (!m_object || depth > kMaxDepth) {
        lua_pushnil(L);
        return;
    }
    switch (m_kind) {
    case sprite:
    case object:
        // An object's Lua value is its own table, as a sprite's is.
        Ovra::pushLuaObjectOnto(L, static_cast<SpriteExt*>(m_object));
        return;
    case queueSpot:
        static_cast<TargetStandIn*>(m_object)->standInTarget().pushAt(state, L, depth + 1);
        return;
    case gridNode:
        GridNode::pushToLua(L, static_cast<GridNode*>(m_object));
        return;
    default:
        lua_pushnil(L);
        return;
    }
}

} // namespace Cuv
