// PathFinder: the route of cells from one cell of the level's walk grid to another.
// PathFinderAStar finds it by an A* search over the four-connected grid whose steps cost the
// traffic of the cell left plus a heavy price on every turn, so walkers keep to straight lines
// and out of each other's way.
#pragma once

#include "core/Interface.h"

#include <cstdint>
#include <memory>

namespace Cuv {

class Grid;
class Level;
class Path;
struct GridNode;

class PathFinder : public Ovra::Interface
{
public:
    // Searches the level's grid from start to goal and puts the centres of the route's cells,
    // start first, in front of the path's points; answers whether the path then holds any.
    // A blocked goal, or start and goal the same cell, answers false at once; so do nodes
    // that are not the level's grid's.
    virtual bool find(Level* level, GridNode* start, GridNode* goal, Path& path) = 0;
};

class PathFinderAStar : public PathFinder
{
public:
    PathFinderAStar();
    ~PathFinderAStar() override;

    // Made for one query: its arrays grow with the largest grid searched and are never cleared
    // between searches, which tell their cells apart by generation stamps. A finder gone
    // leaves them, stamps and generations with them, to the next one made on the same thread.
    bool find(Level* level, GridNode* start, GridNode* goal, Path& path) override;

    // The distance along an axis; off both axes the Manhattan distance plus one turn's price.
    static uint32_t heuristic(const GridNode& goal, const GridNode& node);

    // The stamps of the next search (never equal); a test starts them near the wrap.
    uint32_t getOpenGeneration() const { return m_openGeneration; }
    uint32_t getClosedGeneration() const { return m_closedGeneration; }
    void setGenerations(uint32_t open, uint32_t closed);
    // Cells taken off the open list by the last search, for measuring.
    int64_t getExpandedCount() const { return m_expanded; }

    static constexpr uint32_t TurnCost = 100;

private:
    struct SpareMemory;

    void traceBack(Path& path);
    void clearStamps();

    // What a search keeps of one cell, side by side: the cells a step looks at lie a grid row
    // apart, and one record each is one cache line each rather than one per array. One stamp
    // says both memberships, as a cell is never open and closed at once: open while it is the
    // open generation, closed while it is the closed one. Blocked cells are stamped closed
    // when a search starts, so a step checks one word. The estimate is not kept: worked out
    // again it costs less than its room.
    struct alignas(16) CellState
    {
        uint32_t stamp;
        uint32_t costSoFar;
        int32_t parentIndex;
    };
    std::unique_ptr<CellState[]> m_cells;
    // A min-heap on the total cost (cost so far + estimate) from slot 1; slot k has the
    // children 2k and 2k + 1. Each slot keeps its cell's total beside it, so sifting reads one
    // array.
    struct HeapSlot
    {
        uint32_t total;
        int32_t cell;
    };
    std::unique_ptr<HeapSlot[]> m_openHeap;
    // The slot of each open cell, apart from the cells' records: sifting writes it for every
    // cell it moves, and a small array stays in the nearest cache.
    std::unique_ptr<int32_t[]> m_heapPosition;
    int m_openCount = 0;
    // Unsigned, so growing them past the top is defined; both wrap together every 2^31
    // searches, and only then are the stamps cleared.
    uint32_t m_openGeneration = 1;
    uint32_t m_closedGeneration = 2;
    int m_capacity = 0;
    GridNode* m_startNode = nullptr;
    GridNode* m_goalNode = nullptr;
    Grid* m_grid = nullptr;
    Level* m_level = nullptr;
    int64_t m_expanded = 0;
};

} // namespace Cuv
