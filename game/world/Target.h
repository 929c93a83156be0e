// Target: a place or a thing that a character, a task or a path aims at (an extended sprite,
// an object, a queue spot, a grid cell, a point or an area), made from any Lua value and
// handed back to scripts as one.
#pragma once

#include "core/Point.h"
#include "lua/LuaConvert.h"

#include <cstdint>
#include <type_traits>

namespace Ovra {
class LuaState;
class LuaVar;
} // namespace Ovra

namespace Cuv {

class Area;
struct GridNode;
class Object;
class QueueSpot;
class SpriteExt;

class Target;

// What a queue spot or a queue position (of the actors above) is to a target: it stands for
// a target it holds. A target made of a followed stand-in (a spot) asks it each time, so a
// moved spot leads elsewhere; one that is not followed (a position) is read once, into a copy.
class TargetStandIn
{
public:
    virtual Target standInTarget() const = 0;
    virtual bool isFollowed() const = 0;

protected:
    ~TargetStandIn() = default;
};

class Target
{
public:
    enum eTargetKind : uint32_t
    {
        none = 0,
        sprite = 1,
        object = 2,
        queueSpot = 3,
        gridNode = 4,
        point = 5,
        area = 6,
    };

    // What a conversion starts from: a sprite target without a sprite, which is not valid.
    Target() = default;
    static Target atPoint(const Ovra::PointF& at);
    static Target nowhere();
    // An object (a sprite that is worked at, SpriteExt::isWorkedAt) is a target of the object
    // kind, any other extended sprite of the sprite kind.
    static Target ofSprite(SpriteExt* sprite);
    // An object, and a queue spot, as targets of their kinds. The level core cannot see that
    // an object is a sprite or a spot a stand-in, so these are templates the callers, which
    // know both, instantiate: T stays Object (QueueSpot) unless a caller names another.
    template <typename T = Object> static Target ofObject(std::type_identity_t<T>* object)
    {
        return of(Target::object, static_cast<SpriteExt*>(object));
    }
    template <typename T = QueueSpot> static Target ofQueueSpot(std::type_identity_t<T>* spot)
    {
        return of(queueSpot, static_cast<TargetStandIn*>(spot));
    }
    static Target ofGridNode(GridNode* node);
    static Target ofArea(Area* area);

    // A value carrying a native pointer is decided by what it points at: an area, a cell of
    // the current grid, an object, another extended sprite, a queue spot; a queue position
    // gives a copy of the target it holds, and anything else leaves the target as it was. A
    // string names the sprite of that name in the current level (none without a level or such
    // a sprite); a table without a native pointer is a point ("x" or [1], "y" or [2], a
    // missing one 0); nil, numbers, booleans and functions give none.
    static void fromLua(const Ovra::LuaVar& value, Target& target);
    // The same from a fresh target: how bound functions take a Target parameter.
    static Target fromLua(const Ovra::LuaVar& value);

    // A point always is; a thing when it is set; none never.
    bool isValid() const;
    // A sprite's own position (as set on it, without its parents); an object's or a queue
    // spot's through the target it is worked at or stands for; a cell's centre; an area's
    // centre less the grid's offset; the point; else (0, 0). Cells and areas need a current
    // level with a grid.
    Ovra::PointF getWorldPos() const;
    // The world position rounded to whole pixels, halves to even.
    Ovra::PointF getRoundedWorldPos() const;
    // The cell itself for a cell target; else the current grid's node under the target, held
    // to the grid's edge (null without a current level with a grid); null for none.
    GridNode* getGridNode() const;
    // The area the target lies in: an area target's own, a cell's by its area id in the
    // current level, else that of the cell under the world position (not held to the grid:
    // null outside it, and without a current level with a grid).
    Area* getArea() const;

    eTargetKind getKind() const { return m_kind; }
    const Ovra::PointF& getPoint() const { return m_point; }
    // The thing of the kinds that name one (an object is also a sprite), else null; cells and
    // areas come from getGridNode and getArea. Not counted: whoever holds the target relies on
    // the level holding the thing. getObject and getQueueSpot are templates as ofObject is:
    // a sprite worked at that is no Object (a stand-in that is no QueueSpot) gives null.
    SpriteExt* getSprite() const;
    template <typename T = Object> T* getObject() const
    {
        return m_kind == object ? dynamic_cast<T*>(static_cast<SpriteExt*>(m_object)) : nullptr;
    }
    template <typename T = QueueSpot> T* getQueueSpot() const
    {
        return m_kind == queueSpot ? dynamic_cast<T*>(static_cast<TargetStandIn*>(m_object)) : nullptr;
    }

    // What scripts see: the thing's table for sprites and objects, a new table {x, y} for
    // points and for an area's centre, a new node table for a cell, a queue spot's target in
    // its own form; nil for none and for a kind without its thing.
    void pushToLua(Ovra::LuaState* state, lua_State* L) const;

private:
    // A target of the kind holding the pointer, stored as the class the kind names (see m_object).
    static Target of(eTargetKind kind, void* pointer);
    // Objects and queue spots answer through other targets, which could lead back to them.
    Ovra::PointF worldPosAt(int depth) const;
    // The place an object target's sprite is worked at.
    static Target workTargetOf(const void* object);
    GridNode* gridNodeAt(int depth) const;
    Area* areaAt(int depth) const;
    void pushAt(Ovra::LuaState* state, lua_State* L, int depth) const;

    eTargetKind m_kind = sprite;
    Ovra::PointF m_point;
    // Of the class the kind names, stored as that class; an object as its SpriteExt, a queue
    // spot as its TargetStandIn.
    void* m_object = nullptr;
};

} // namespace Cuv

// Bound functions answer targets in their Lua form.
template <> struct Ovra::LuaPush<Cuv::Target>
{
    static void push(LuaState* state, lua_State* L, const Cuv::Target& target) { target.pushToLua(state, L); }
};
