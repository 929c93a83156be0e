// Object: the walk-grid cells it obstructs around its own cell, following its position and
// visibility, the one cell it can claim as a position, and the node it stands on.
#include "objects/Object.h"

#include "world/Grid.h"
#include "world/Target.h"

namespace Cuv {

void Object::releaseGridLocks()
{
    m_gridLocks.clear();
}

void Object::onPositionChanged()
{
    releaseGridLocks();
    m_gridLocks.reserve(m_obstructs.size());
    Grid* grid = currentGrid();
    if (!grid)
        return;
    const Ovra::PointI own = grid->cellAt({getWorldX(), getWorldY()});
    for (const Ovra::PointI& offset : m_obstructs) {
        const int column = own.x + offset.x;
        const int row = own.y + offset.y;
        if (grid->isValid(column, row))
            m_gridLocks.pushBack(GridNodeLock(GridNodeLock::Blocking, column, row));
    }
}

void Object::setVisible(bool visible)
{
    SpriteExt::setVisible(visible);
    if (visible || m_alwaysLock)
        onPositionChanged();
    else
        releaseGridLocks();
}

void Object::setPositionLock(const Target& target)
{
    const GridNode* node = target.getGridNode();
    // A place off the grid claims nothing, though the grid holds it to its nearest edge cell.
    Grid* grid = currentGrid();
    if (node && grid && target.getKind() != Target::gridNode) {
        const Ovra::PointI cell = grid->cellAt(target.getWorldPos());
        if (!grid->isValid(cell.x, cell.y))
            node = nullptr;
    }
    std::shared_ptr<GridNodeLock> previous = std::move(m_positionLock);
    m_positionLock.reset();
    if (node)
        m_positionLock = std::make_shared<GridNodeLock>(GridNodeLock::Position, node->x, node->y);
    // The old claim is given back only after the new one is taken.
    previous.reset();
}

GridNode* Object::getGridNode() const
{
    Grid* grid = currentGrid();
    return grid ? grid->getNodeAt(getFloorPosition()) : nullptr;
}

} // namespace Cuv
