// Target: a place or a thing that a character, a task or a path aims at, made from any Lua
// value. The kinds whose classes exist so far are the extended sprite, the object and the
// point; queue spots, grid nodes and areas come with their classes.
#pragma once

#include "core/Point.h"
#include "lua/LuaConvert.h"

#include <cstdint>

namespace Ovra {
class LuaState;
class LuaVar;
} // namespace Ovra

namespace Cuv {

struct GridNode;
class Object;
class SpriteExt;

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
    // An object is a target of the object kind, any other extended sprite of the sprite kind.
    static Target ofSprite(SpriteExt* sprite);
    static Target ofObject(Object* object);

    // A value carrying an extended sprite names it (as an object when it is one); a string
    // names the sprite of that name in the current level (none without a level or such a
    // sprite); a table without a native object is a point ("x" or [1], "y" or [2], a missing one 0). Any
    // other native object leaves the target as it was; nil, numbers, booleans and functions give none.
    static void fromLua(const Ovra::LuaVar& value, Target& target);
    // The same from a fresh target: how bound functions take a Target parameter.
    static Target fromLua(const Ovra::LuaVar& value);

    // A point always is; a thing when it is set; none never.
    bool isValid() const;
    // A sprite's own position (as set on it, without its parents), the point, else (0, 0).
    Ovra::PointF getWorldPos() const;

    // The current level's grid node under the world position; null without a level, a grid
    // or a valid target, and for a position outside the grid.
    GridNode* getGridNode() const;

    eTargetKind getKind() const { return m_kind; }
    const Ovra::PointF& getPoint() const { return m_point; }
    // Not counted: whoever holds the target relies on the level holding the sprite.
    SpriteExt* getSprite() const { return m_sprite; }
    // The object of an object target, else null.
    Object* getObject() const;

    // What scripts see: the thing's table for the kinds that name a thing (nil when it is not
    // set), a new table {x, y} for a point, nil for none.
    void pushToLua(Ovra::LuaState* state, lua_State* L) const;

private:
    eTargetKind m_kind = sprite;
    Ovra::PointF m_point;
    SpriteExt* m_sprite = nullptr;
};

} // namespace Cuv

// Bound functions answer targets in their Lua form.
template <> struct Ovra::LuaPush<Cuv::Target>
{
    static void push(LuaState* state, lua_State* L, const Cuv::Target& target) { target.pushToLua(state, L); }
};
