// Grid: the row strings of a level description, marking blocked, slow and area cells.
#include "world/Grid.h"
#include "world/GridNodeLock.h"

namespace Cuv {

void Grid::applyCells(const Ovra::LuaVar& cells, Grid* grid, Ovra::OvVector<GridNodeLock>& locks)
{
    if (!grid || !cells.isTable())
        return;
    int row = 0;
    for (const auto& entry : cells) {
        const int thisRow = row++;
        if (!entry.value().isString() || thisRow >= grid->m_gridHeight)
            continue;
        const std::string text = entry.value().toString().bytes();
        // Columns count code points: every byte that is not a continuation byte starts one,
        // and only one-byte code points mark anything.
        int column = -1;
        for (const unsigned char byte : text) {
            if ((byte & 0xC0) == 0x80)
                continue;
            if (++column >= grid->m_gridWidth)
                break;
            GridNode& node = grid->m_nodes[static_cast<size_t>(thisRow) * grid->m_gridWidth + column];
            switch (byte) {
            case '#':
            case 'X':
                locks.pushBack(GridNodeLock(GridNodeLock::Blocking, column, thisRow));
                break;
            case '*':
                node.speedFactor = 0.5f;
                break;
            case 'O':
                if (node.areaId < 0)
                    node.areaId = 0;
                break;
            default:
                break;
            }
        }
    }
}

} // namespace Cuv
