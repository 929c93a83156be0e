// Grid: the cells of the walk grid and the cell under a world point.
#include "level/Grid.h"

#include <algorithm>

namespace Cuv {

namespace {
uint64_t nextGridSerial = 0;

// A division by a cell size of 0 would be undefined: such a grid maps everything to its
// first cell.
int cellOf(float coordinate, int cellSize, int offset)
{
    if (cellSize <= 0)
        return offset;
    const double cell = static_cast<double>(coordinate) / cellSize + offset;
    // Held to what an int holds before truncating, so far points cannot overflow.
    return static_cast<int>(std::clamp(cell, -2147483647.0, 2147483647.0));
}
} // namespace

Grid::Grid(int width, int height, int cellWidth, int cellHeight, int offsetX, int offsetY)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_cellWidth(cellWidth),
      m_cellHeight(cellHeight), m_offsetX(offsetX), m_offsetY(offsetY), m_serial(++nextGridSerial)
{
    m_nodes.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    for (int row = 0; row < m_height; ++row)
        for (int column = 0; column < m_width; ++column) {
            GridNode& node = m_nodes[static_cast<size_t>(row) * m_width + column];
            node.x = column;
            node.y = row;
        }
}

bool Grid::contains(int column, int row) const
{
    return column >= 0 && column < m_width && row >= 0 && row < m_height;
}

GridNode* Grid::getNode(int column, int row)
{
    if (m_nodes.empty())
        return nullptr;
    column = std::clamp(column, 0, m_width - 1);
    row = std::clamp(row, 0, m_height - 1);
    return &m_nodes[static_cast<size_t>(row) * m_width + column];
}

Ovra::PointI Grid::cellAt(const Ovra::PointF& world) const
{
    return {cellOf(world.x, m_cellWidth, m_offsetX), cellOf(world.y, m_cellHeight, m_offsetY)};
}

GridNode* Grid::getNodeAt(const Ovra::PointF& world)
{
    const Ovra::PointI cell = cellAt(world);
    return getNode(cell.x, cell.y);
}

} // namespace Cuv
