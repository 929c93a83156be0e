// Area: its rectangles from the description, the point test, the grid cells it stamps and
// the Lua class.
#include "world/Area.h"

#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"
#include "world/Grid.h"

#include <algorithm>
#include <limits>

namespace Cuv {

// Turns a Lua description into a list of rectangles and marks the grid cells they cover with one
// id. setup appends the rectangles and settles the centre; assignGrid then reads rectangles and
// id, so both must be in place before it runs, and a later change does not touch cells already
// stamped. The point test works on the rectangles themselves and needs no grid.
Area::Area()
{
    setLuaClass("Area");
}

Area::~Area() = default;

void Area::onLevelInitialized()
{}

void Area::draw(Ovra::Graphics* /*graphics*/)
{}

void Area::setCenter(float x, float y)
{
    m_center = {x, y};
}

// Goes through the virtual contains, so a subclass that overrides contains changes both point
// tests.
bool Area::containsPoint(const Ovra::PointF& point) const
{
    return contains(point.x, point.y);
}

bool Area::contains(float x, float y) const
{
    for (const Ovra::RectF& rect : m_rectangles)
        if (rect.contains(x, y))
            return true;
    return false;
}

void Area::assignGrid(Grid& grid)
{
    const int lastColumn = grid.getGridWidth() - 1;
    const int lastRow = grid.getGridHeight() - 1;
    // Without cells the upper bound for std::clamp would be -1, below its lower bound of 0, which
    // is undefined, and getNode would return null.
    if (lastColumn < 0 || lastRow < 0)
        return;
    for (const Ovra::RectF& rect : m_rectangles) {
        // The grid's own point-to-cell rule, for the corners one unit in from the far edges.
        const Ovra::PointI first = grid.cellAt({rect.minX(), rect.minY()});
        // Taking one unit off keeps a rectangle that ends on a cell border out of the next cell:
        // with 32-pixel cells, a width of 64 from x = 0 ends at 63, column 1.
        const Ovra::PointI last = grid.cellAt({rect.maxX() - 1.0f, rect.maxY() - 1.0f});
        const int column0 = std::clamp(first.x, 0, lastColumn);
        const int row0 = std::clamp(first.y, 0, lastRow);
        const int column1 = std::clamp(last.x, 0, lastColumn);
        const int row1 = std::clamp(last.y, 0, lastRow);
        for (int row = row0; row <= row1; ++row)
            for (int column = column0; column <= column1; ++column)
                grid.getNode(column, row)->areaId = m_areaId;
    }
}

void Area::setup(const Ovra::LuaVar& desc)
{
    // "center" is a read-only property: the bridge's copy of the description must not try
    // to write it.
    static const char* const kOwnKeys[] = {"center"};
    {
        const OwnSetupKeys own(*this, kOwnKeys);
        Sprite::setup(desc);
    }
    if (!desc.isTable())
        return;
    const Ovra::LuaVar areas = desc.getFirstOf("areas");
    if (areas.isTable()) {
        m_rectangles.reserve(m_rectangles.size() + areas.countEntries());
        for (const Ovra::LuaVarIterator& entry : areas) {
            Ovra::RectF rect;
            Ovra::rectFromLua(entry.value(), rect);
            m_rectangles.pushBack(rect);
        }
    }
    const Ovra::LuaVar center = desc.getFirstOf("center");
    if (center.isTable()) {
        Ovra::pointFromLua(center, m_center);
        return;
    }
    // With no rectangles these extremes stay as they are and cancel out, so the centre becomes (0,
    // 0) rather than keeping its old value.
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    for (const Ovra::RectF& rect : m_rectangles) {
        minX = std::min(minX, rect.minX());
        minY = std::min(minY, rect.minY());
        maxX = std::max(maxX, rect.maxX());
        maxY = std::max(maxY, rect.maxY());
    }
    m_center = {(minX + maxX) / 2.0f, (minY + maxY) / 2.0f};
}

void Area::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("Area", state, "Sprite");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "areaId", &Area::getAreaId);
    Ovra::bindSelfSetter(cls, "areaId", &Area::setAreaId);
    // Builds a new table for each read, so a script that changes the table leaves the area's
    // centre alone.
    Ovra::bindSelfGetter(cls, "center", Ovra::withSelf<Area, Ovra::LuaVar>([](Area& area) {
                             return Ovra::pointToLuaTable(area.getCenter());
                         }));
    Ovra::bindReadOnly(cls, "center");
    Ovra::bindSelfMethod(cls, "onLevelInitialized", &Area::onLevelInitialized);
}

} // namespace Cuv
