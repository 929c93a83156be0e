// Grid: the level's walk grid, a hidden sprite holding a rectangle of cells over which
// characters find their paths, and GridNode, one cell: what blocks or claims it, its area, how
// busy other walkers make it, how fast and how high it is walked on.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "lua/ObjectFactory.h"
#include "scene/Sprite.h"

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

struct lua_State;

namespace Cuv {

class Grid;
class GridNodeLock;
class Path;

struct GridNode : public Ovra::Interface
{
    Grid* grid = nullptr;
    int x = 0;
    int y = 0;
    // Floor height: a character walking over the cell takes it as its height above the floor.
    int height = 0;
    // Extra cost of stepping out of the cell; recomputed from the running walks before every
    // path search.
    int trafficWeight = 1;
    // The area the cell belongs to; -1 for none.
    int areaId = -1;
    // Obstructions: a node with any is not walked through.
    int lockCount = 0;
    // Claims on the node as a place to stand (work places, queue places).
    int positionLockCount = 0;
    // Multiplies the walking speed of a character standing on the cell.
    float speedFactor = 1.0f;

    // Pushes a new table with "__cpp" = the node as a light userdata; its metatable is the Lua
    // class "GridNode" when scripts defined one, else it has none.
    static void pushToLua(lua_State* L, GridNode* node);
};

// A walk under way, as the grid's traffic weights see it: the actors' walking task, which
// sits above the level core and answers with its members of the same names.
class GridWalk
{
public:
    // Only a walk that is moving its walker counts.
    virtual bool isMoving() const = 0;
    virtual const Path& getPath() const = 0;

protected:
    ~GridWalk() = default;
};

class Grid : public Ovra::Sprite
{
public:
    using _Factory = Ovra::NodeFactory<Grid>;

    // Empty and hidden: the grid draws nothing and is sized by its description.
    Grid();
    // A hidden grid of width x height cells of cellWidth x cellHeight pixels; the offset names
    // the cell whose top-left corner is the world origin.
    Grid(int width, int height, int cellWidth, int cellHeight, int offsetX = 0, int offsetY = 0);
    ~Grid() override;

    // The sprite's keys, then "gridWidth", "gridHeight", "cellWidth", "cellHeight" (numbers
    // only, truncated; anything else keeps the value) and, when truthy, "offset" as an int
    // point; then resizes to the four sizes.
    void setup(const Ovra::LuaVar& desc) override;
    // Clears, then, when all four sizes are above 0, makes the cells afresh and sizes the
    // sprite to cover them. Any size of 0 or less leaves an empty grid.
    void resize(int gridWidth, int gridHeight, int cellWidth, int cellHeight);
    // No cells and sizes of 0; the offset stays.
    void clear();

    int getGridWidth() const { return m_gridWidth; }
    int getGridHeight() const { return m_gridHeight; }
    int getCellWidth() const { return m_cellWidth; }
    int getCellHeight() const { return m_cellHeight; }
    int getOffsetX() const { return m_offsetX; }
    int getOffsetY() const { return m_offsetY; }
    int count() const { return m_gridWidth * m_gridHeight; }
    // Row-major (index y x gridWidth + x); empty without cells.
    GridNode* nodes() { return m_nodes.data(); }
    // Never the same for two grids, nor for two sizings of one grid: handles on cells that
    // were replaced meanwhile recognise they are gone.
    uint64_t getSerial() const { return m_serial; }

    bool isValid(int column, int row) const;
    // The node of the cell, with column and row each held to the grid; null only for a grid
    // without cells.
    GridNode* getNode(int column, int row);
    // The cell a world point falls in: x / cell width + horizontal offset, y / cell height +
    // vertical offset, each truncated toward zero, then held to the grid.
    GridNode* getNodeAt(const Ovra::PointF& world);
    // The unclamped cell of a world point, as getNodeAt computes it.
    Ovra::PointI cellAt(const Ovra::PointF& world) const
    {
        return {cellOf(world.x, m_cellWidth, m_offsetX), cellOf(world.y, m_cellHeight, m_offsetY)};
    }
    // The world position of the middle of the cell.
    Ovra::PointF getCellCenter(int column, int row) const;
    // The floor height of the cell under the world point.
    float getHeightAt(float worldX, float worldY);

    // Applies the level description's "cells", one string per row, first row first: "#" and
    // "X" block the cell with a kind-0 lock appended to locks, "*" halves its speed, "O" puts a
    // cell of no area into area 0. Every entry moves to the next row, a string or not; what
    // lies beyond the grid is ignored. The locks count on the current level's grid.
    static void applyCells(const Ovra::LuaVar& cells, Grid* grid, Ovra::OvVector<GridNodeLock>& locks);

    // Every cell's traffic weight back to 1, then the paths of the current level's running
    // walks added.
    void updateTraffic();
    // Hands each walk under way in the current level to visit, in the order they run. The
    // actors layer, which runs the walks, fills it in when it makes a task system; without it
    // no walk adds traffic.
    using WalksUnderWay = void (*)(const std::function<void(const GridWalk& walk)>& visit);
    static void setWalksUnderWay(WalksUnderWay walks);
    // The cells with any blocking lock when updateTraffic last ran, in index order: gathered on
    // the pass that touches every node anyway, so a search after it needs no pass of its own.
    std::span<const int> getBlockedCells() const { return {m_blockedCells.data(), m_blockedCount}; }
    // A walk that is moving its actor makes the cells along its path dearer: 5 on each, 1 on
    // each free neighbour. A stopped walk, or none, adds nothing.
    void addPathTraffic(const GridWalk* walk);
    // The cells a walk's path counts, in order. They depend on the path's points and the
    // grid's cells alone, and a walk keeps its path for many searches: they are kept per walk
    // and worked out again only when the points changed.
    struct WalkTraffic
    {
        std::vector<Ovra::PointF> points;
        std::vector<int> cells;
        uint32_t round = 0;
    };
    void countPathCells(const Path& path, std::vector<int>& cells);
    void countSegmentCells(const Ovra::PointF& from, const Ovra::PointF& to, std::vector<int>& cells);
    void countCell(const Ovra::PointI& cell, std::vector<int>& cells);

    // "Grid" on "Sprite".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // coordinate / cellSize + offset, truncated toward zero and held to what an int holds. A
    // division by a cell size of 0 would be undefined: such a grid maps everything to offset.
    static int cellOf(float coordinate, int cellSize, int offset)
    {
        if (cellSize <= 0)
            return offset;
        const double cell = static_cast<double>(coordinate) / cellSize + offset;
        if (!(cell > -2147483647.0))
            return -2147483647; // NaN too
        return cell < 2147483647.0 ? static_cast<int>(cell) : 2147483647;
    }

    int m_gridWidth = 0;
    int m_gridHeight = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    std::vector<GridNode> m_nodes;
    int m_offsetX = 0;
    int m_offsetY = 0;
    uint64_t m_serial;
    // One entry per cell; the first m_blockedCount are the blocked cells.
    std::vector<int> m_blockedCells;
    size_t m_blockedCount = 0;
    // The cells one walk has counted, by column² + row²: a key is present when its stamp is
    // the current one.
    std::vector<uint32_t> m_trafficKeyStamps;
    uint32_t m_trafficStamp = 0;
    // By walk; those not seen by the last update are dropped.
    std::unordered_map<const GridWalk*, WalkTraffic> m_walkTraffic;
    uint32_t m_trafficRound = 0;
};

} // namespace Cuv
