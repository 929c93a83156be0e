// Grid: its description, sizing, the cells and the cell under a world point, the node's Lua
// table and the grid's Lua class.
#include "world/Grid.h"

#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"

#include <lua.hpp>

#include <algorithm>

namespace Cuv {

using Ovra::LuaVar;

namespace {

uint64_t nextGridSerial = 0;

// Read by the grid itself: the sizes are read-only to scripts and would be refused (with a
// report) if the sprite's pass assigned them through the object.
const char* const GridKeys[] = {"gridWidth", "gridHeight", "cellWidth", "cellHeight", "offset"};

// Cell indexes are ints and a level floor is a few thousand cells: a description asking for
// more than this is refused rather than allocated.
constexpr int64_t kMaxCells = int64_t(1) << 22;

} // namespace

void GridNode::pushToLua(lua_State* L, GridNode* node)
{
    lua_newtable(L);
    lua_pushlightuserdata(L, node);
    lua_setfield(L, -2, "__cpp");
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    if (!state || state->interpreter() != L)
        return;
    const LuaVar cls = Ovra::getLuaClass("GridNode", state);
    if (!cls.isTable())
        return;
    cls.pushOnto(L);
    lua_setmetatable(L, -2);
}

Grid::Grid() : m_serial(++nextGridSerial)
{
    setLuaClass("Grid");
    setVisible(false);
}

Grid::Grid(int width, int height, int cellWidth, int cellHeight, int offsetX, int offsetY) : Grid()
{
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    resize(width, height, cellWidth, cellHeight);
}

Grid::~Grid() = default;

void Grid::setup(const LuaVar& desc)
{
    {
        const OwnSetupKeys own(*this, GridKeys);
        Sprite::setup(desc);
    }
    if (!desc.isTable())
        return;
    int width = m_gridWidth;
    int height = m_gridHeight;
    int cellWidth = m_cellWidth;
    int cellHeight = m_cellHeight;
    desc.readInt("gridWidth", width);
    desc.readInt("gridHeight", height);
    desc.readInt("cellWidth", cellWidth);
    desc.readInt("cellHeight", cellHeight);
    const LuaVar offset = desc["offset"];
    if (offset.toBool()) {
        Ovra::PointI at{m_offsetX, m_offsetY};
        Ovra::pointFromLua(offset, at);
        m_offsetX = at.x;
        m_offsetY = at.y;
    }
    resize(width, height, cellWidth, cellHeight);
}

void Grid::resize(int gridWidth, int gridHeight, int cellWidth, int cellHeight)
{
    clear();
    if (gridWidth <= 0 || gridHeight <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return;
    if (int64_t(gridWidth) * gridHeight > kMaxCells)
        return;
    m_gridWidth = gridWidth;
    m_gridHeight = gridHeight;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_nodes.resize(static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight));
    for (int row = 0; row < gridHeight; ++row)
        for (int column = 0; column < gridWidth; ++column) {
            GridNode& node = m_nodes[static_cast<size_t>(row) * gridWidth + column];
            node.grid = this;
            node.x = column;
            node.y = row;
        }
    setSize(static_cast<float>(cellWidth) * gridWidth, static_cast<float>(cellHeight) * gridHeight);
}

void Grid::clear()
{
    m_gridWidth = 0;
    m_gridHeight = 0;
    m_cellWidth = 0;
    m_cellHeight = 0;
    std::vector<GridNode>().swap(m_nodes);
    m_walkTraffic.clear();
    m_blockedCells.clear();
    m_blockedCount = 0;
    // Locks taken on the old cells must not count down on the new ones.
    m_serial = ++nextGridSerial;
    setSize(0.0f, 0.0f);
}

bool Grid::isValid(int column, int row) const
{
    return column >= 0 && column < m_gridWidth && row >= 0 && row < m_gridHeight;
}

GridNode* Grid::getNode(int column, int row)
{
    if (m_nodes.empty())
        return nullptr;
    column = std::clamp(column, 0, m_gridWidth - 1);
    row = std::clamp(row, 0, m_gridHeight - 1);
    return &m_nodes[static_cast<size_t>(row) * m_gridWidth + column];
}

GridNode* Grid::getNodeAt(const Ovra::PointF& world)
{
    const Ovra::PointI cell = cellAt(world);
    return getNode(cell.x, cell.y);
}

Ovra::PointF Grid::getCellCenter(int column, int row) const
{
    return {static_cast<float>((column - m_offsetX) * m_cellWidth) + m_cellWidth * 0.5f,
            static_cast<float>((row - m_offsetY) * m_cellHeight) + m_cellHeight * 0.5f};
}

float Grid::getHeightAt(float worldX, float worldY)
{
    const GridNode* node = getNodeAt({worldX, worldY});
    return node ? static_cast<float>(node->height) : 0.0f;
}

void Grid::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Grid", state, "Sprite");
    if (cls.isNil())
        return;
    Ovra::bindSelfGetter(cls, "count", &Grid::count);
    Ovra::bindSelfGetter(cls, "gridWidth", &Grid::getGridWidth);
    Ovra::bindReadOnly(cls, "gridWidth");
    Ovra::bindSelfGetter(cls, "gridHeight", &Grid::getGridHeight);
    Ovra::bindReadOnly(cls, "gridHeight");
    Ovra::bindSelfGetter(cls, "cellWidth", &Grid::getCellWidth);
    Ovra::bindReadOnly(cls, "cellWidth");
    Ovra::bindSelfGetter(cls, "cellHeight", &Grid::getCellHeight);
    Ovra::bindReadOnly(cls, "cellHeight");
    Ovra::bindSelfMethod(cls, "isValid", &Grid::isValid);
    // The node itself, as a light userdata; nil only on a grid without cells.
    Ovra::bindSelfMethod(cls, "getNode",
                         Ovra::withSelf<Grid, LuaVar, int, int>([](Grid& grid, int column, int row) {
                             Ovra::LuaState* lua = Ovra::luaHost().luaState;
                             GridNode* node = grid.getNode(column, row);
                             lua_State* L = lua ? lua->interpreter() : nullptr;
                             if (!node || !L)
                                 return LuaVar(lua);
                             lua_pushlightuserdata(L, node);
                             return LuaVar(lua, -1); // takes the value off the stack
                         }));
}

} // namespace Cuv
