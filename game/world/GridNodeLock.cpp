// GridNodeLock: taking and giving back a count on a walk-grid node.
#include "world/GridNodeLock.h"

#include "world/Grid.h"
#include "world/Level.h"

namespace Cuv {

// Every count goes through take() and releaseFrom(), so one successful take is matched by at most
// one decrement. take() remembers the node and the serial of the grid current at that moment.
// releaseFrom() lowers the counter when both still match, and forgets them either way, so a second
// release does nothing.
Grid* currentGrid()
{
    return currentLevel ? currentLevel->getGrid() : nullptr;
}

namespace {
int& counterOf(GridNode& node, int kind)
{
    return kind == GridNodeLock::Blocking ? node.lockCount : node.positionLockCount;
}
} // namespace

GridNodeLock::GridNodeLock(int kind, int x, int y) : kind(kind), x(x), y(y)
{
    take();
}

GridNodeLock::GridNodeLock(const GridNodeLock& other) : kind(other.kind), x(other.x), y(other.y)
{
    if (other.node)
        take();
}

GridNodeLock& GridNodeLock::operator=(const GridNodeLock& other)
{
    if (this == &other)
        return *this;
    // The old count goes back before kind, x and y change, because release() needs them to find
    // the node and its counter.
    release();
    kind = other.kind;
    x = other.x;
    y = other.y;
    if (other.node)
        take();
    return *this;
}

GridNodeLock::~GridNodeLock()
{
    release();
}

void GridNodeLock::take()
{
    node = nullptr;
    m_gridSerial = 0;
    Grid* grid = currentGrid();
    if (!grid || !grid->isValid(x, y))
        return;
    node = grid->getNode(x, y);
    m_gridSerial = grid->getSerial();
    ++counterOf(*node, kind);
}

void GridNodeLock::releaseFrom(Grid* grid)
{
    if (node && grid && grid->getSerial() == m_gridSerial && grid->isValid(x, y) &&
        grid->getNode(x, y) == node)
        --counterOf(*node, kind);
    node = nullptr;
    m_gridSerial = 0;
}

void GridNodeLock::release()
{
    releaseFrom(currentGrid());
}

} // namespace Cuv
