// GridNodeLock: one counted claim on a cell of the current level's walk grid. Creating or
// copying a handle raises the node's count of its kind, destroying it lowers it again.
#pragma once

#include <cstdint>

namespace Cuv {

class Grid;
struct GridNode;

class GridNodeLock
{
public:
    // Kind 0 counts on the node's lockCount (it blocks the cell); any other kind (2 in
    // practice) counts on its positionLockCount.
    static constexpr int Blocking = 0;
    static constexpr int Position = 2;

    GridNodeLock() = default;
    // Counts on the current grid's node at the cell; outside the grid, or without a current
    // level with a grid, the handle holds no node and counts nothing.
    GridNodeLock(int kind, int x, int y);
    // Counts again on the same cell when the source counted and the cell is in the current
    // grid.
    GridNodeLock(const GridNodeLock& other);
    GridNodeLock& operator=(const GridNodeLock& other);
    // Gives the count back only while the current grid still has the same node there: a grid
    // replaced meanwhile is left alone.
    ~GridNodeLock();
    // Gives the count back now when it was taken on that grid, current or not: a level that
    // ends is no longer current, yet its own locks must leave its grid walkable.
    void releaseFrom(Grid* grid);

    int kind = 0;
    int x = 0;
    int y = 0;
    GridNode* node = nullptr;

private:
    void take();
    void release();

    // The grid the node belongs to, so a new grid in the old one's memory is told apart.
    uint64_t m_gridSerial = 0;
};

// The current level's grid; null without a level or grid.
Grid* currentGrid();

} // namespace Cuv
