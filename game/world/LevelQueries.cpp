// The level's queries: sprites by class name text, areas, walking and random points of masks.
// The typed finders (objects by name, the desk serving a character, collections) are
// templates in the header.
#include "world/Level.h"

#include "core/Random.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "resources/Mask.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "world/Area.h"
#include "world/Path.h"
#include "world/PathFinder.h"
#include "world/Target.h"

#include <iterator>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

namespace {

// Looks up sprites and areas, answers whether one place can be walked to from another, and draws
// random points from masks. canWalkTo reads its start from the level's Lua table and hands over to
// canWalkFromTo, which runs an A* search. getPointInMask fetches the mask and the global generator
// and leaves the drawing to findPointInMask. A query that finds nothing answers with null, nil,
// false or an empty table.
constexpr int MaskDraws = 1000;

} // namespace

LuaVar Level::getSpritesByExactType(const utf8string& className) const
{
    // Made before the layer is checked, so that a level without a game layer still gives an empty
    // array and not nil.
    LuaVar array = LuaVar::newTable(getLuaObject().getState());
    if (!m_gameLayer)
        return array;
    // Unlike the tree searches: the layer's own children only, and obsolete ones still count.
    for (Ovra::GameNode* child = m_gameLayer->getFirstChild(); child; child = child->getSibling()) {
        const LuaVar& table = child->getLuaObject();
        if (table.isTable() && Ovra::LuaTableRef(table, "className") == className)
            array.pushBack(table);
    }
    return array;
}

Area* Level::getAreaByName(const utf8string& name) const
{
    // Names need not be unique: the first match in the map's order wins, and null entries are
    // passed over.
    for (const auto& [id, area] : m_areas) {
        if (area && area->getName() == name)
            return area.get();
    }
    return nullptr;
}

Area* Level::getAreaByIndex(int index) const
{
    // The index is a place in the map's order, not an area id; the check keeps std::advance from
    // stepping past the end.
    if (index < 0 || index >= static_cast<int>(m_areas.size()))
        return nullptr;
    auto it = m_areas.begin();
    std::advance(it, index);
    return it->second.get();
}

bool Level::canWalkFromTo(const Target& from, const Target& to)
{
    // Only the goal is rounded. With cells 10 pixels wide, a goal at x = 9.5 becomes 10 and falls
    // in the second cell, while a start at 9.5 stays in the first.
    const Target goal = Target::atPoint(to.getRoundedWorldPos());
    const Target start = Target::atPoint(from.getWorldPos());
    Path path;
    PathFinderAStar finder;
    return path.find(finder, this, start, goal);
}

bool Level::canWalkTo(const Target& to)
{
    // When validPosition is nil or false there is no start to search from, so the answer is true
    // for whatever target is given.
    const LuaVar valid = Ovra::LuaTableRef(getLuaObject(), "validPosition").toLuaVar();
    if (!valid.toBool())
        return true;
    return canWalkFromTo(Target::fromLua(valid), to);
}

bool Level::findPointInMask(const Ovra::Mask& mask, Ovra::Random& random, PointF& out)
{
    const int width = mask.getWidth();
    const int height = mask.getHeight();
    // An empty range has nothing to draw from.
    if (width <= 0 || height <= 0)
        return false;
    for (int draw = 0; draw < MaskDraws; ++draw) {
        // Two statements fix the order, x before y; as arguments of one call the order would be
        // unspecified and a seeded generator could give other points.
        const int x = random.getInt(0, width);
        const int y = random.getInt(0, height);
        if (mask.isSet(x, y)) {
            out = {static_cast<float>(x), static_cast<float>(y)};
            return true;
        }
    }
    // False does not prove the mask empty: with one set point in 100 x 100, a thousand even draws
    // hit it only about one time in ten.
    return false;
}

LuaVar Level::getPointInMask(const utf8string& name)
{
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    const std::shared_ptr<Ovra::Mask> mask = resources ? resources->getMask(name) : nullptr;
    const std::shared_ptr<Ovra::Random> random = Ovra::getGlobalRandom();
    PointF point;
    // The order of the tests matters: both pointers are checked before they are dereferenced.
    if (!mask || !random || !findPointInMask(*mask, *random, point))
        return LuaVar();
    return Ovra::pointToLuaTable(point);
}

} // namespace Cuv
