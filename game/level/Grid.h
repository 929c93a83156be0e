// Grid: the level's walk grid, a rectangle of cells over which characters find their paths,
// and GridNode, one cell with the counts of what blocks it and what has claimed it.
#pragma once

#include "core/Point.h"

#include <cstdint>
#include <vector>

namespace Cuv {

struct GridNode
{
    int x = 0;
    int y = 0;
    // Obstructions: a node with any is not walked through.
    int lockCount = 0;
    // Claims on the node as a place to stand (work places, queue places).
    int positionLockCount = 0;
};

class Grid
{
public:
    // width x height cells of cellWidth x cellHeight; the offsets, in cells, are added to the
    // cell a world point falls in.
    Grid(int width, int height, int cellWidth, int cellHeight, int offsetX = 0, int offsetY = 0);
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getCellWidth() const { return m_cellWidth; }
    int getCellHeight() const { return m_cellHeight; }
    int getOffsetX() const { return m_offsetX; }
    int getOffsetY() const { return m_offsetY; }
    // Never the same for two grids, even when one takes the other's memory: handles on a
    // grid that was replaced meanwhile recognise it is gone.
    uint64_t getSerial() const { return m_serial; }

    bool contains(int column, int row) const;
    // The node of the cell, with column and row each held to the grid; null only for a grid
    // without cells.
    GridNode* getNode(int column, int row);
    // The cell a world point falls in: x / cell width + horizontal offset, y / cell height +
    // vertical offset, each truncated toward zero, then held to the grid.
    GridNode* getNodeAt(const Ovra::PointF& world);
    // The unclamped cell of a world point, as getNodeAt computes it.
    Ovra::PointI cellAt(const Ovra::PointF& world) const;

private:
    int m_width;
    int m_height;
    int m_cellWidth;
    int m_cellHeight;
    int m_offsetX;
    int m_offsetY;
    uint64_t m_serial;
    std::vector<GridNode> m_nodes;
};

} // namespace Cuv
