// PathFinderAStar: the search, its open heap with fixed tie rules and the trace back from the
// goal.
#include "level/world/PathFinder.h"

#include "level/Level.h"
#include "level/world/Grid.h"
#include "level/world/Path.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Cuv {

// Runs an A* search over a level's grid, with steps to the four neighbours and an extra cost for
// each change of direction. Every find pops the cell with the smallest total from a binary heap,
// closes it and opens or improves its neighbours, until the goal itself is popped or the heap runs
// empty; parent links then give the route. The working arrays outlive a search without being
// cleared, since generation stamps tell which entries belong to the current one.
PathFinderAStar::PathFinderAStar() = default;

PathFinderAStar::~PathFinderAStar() = default;

// One per cell of distance, plus one TurnCost when column and row both differ, since such a route
// must bend at least once. From (1, 1) to (4, 3) that is 3 + 2 + TurnCost. A real step costs at
// least 2, so the estimate never exceeds the true cost.
uint32_t PathFinderAStar::heuristic(const GridNode& goal, const GridNode& node)
{
    const uint32_t dx = static_cast<uint32_t>(std::abs(goal.x - node.x));
    const uint32_t dy = static_cast<uint32_t>(std::abs(goal.y - node.y));
    if (node.x == goal.x)
        return dy;
    if (node.y == goal.y)
        return dx;
    return dx + dy + TurnCost;
}

void PathFinderAStar::setGenerations(uint32_t open, uint32_t closed)
{
    m_openGeneration = open;
    m_closedGeneration = closed;
}

void PathFinderAStar::clearStamps()
{
    std::fill_n(m_openStamp.get(), m_capacity, 0u);
    std::fill_n(m_closedStamp.get(), m_capacity, 0u);
}

// The cell's total must already be in m_totalCost, because the slot takes a copy of it. Slots
// start at 1, so that slot / 2 is the parent; the heap is allocated one longer for that.
inline void PathFinderAStar::push(int cell)
{
    const int slot = ++m_openCount;
    m_openHeap[slot] = {m_totalCost[cell], cell};
    moveUp(slot);
    m_openStamp[cell] = m_openGeneration;
}

// A cell rises above every ancestor whose total is not larger than its own, equal ones too.
inline void PathFinderAStar::moveUp(int slot)
{
    const HeapSlot rising = m_openHeap[slot];
    while (slot != 1) {
        const int parentSlot = slot / 2;
        const HeapSlot parent = m_openHeap[parentSlot];
        if (rising.total > parent.total)
            break;
        m_openHeap[slot] = parent;
        m_heapPosition[parent.cell] = slot;
        slot = parentSlot;
    }
    m_openHeap[slot] = rising;
    m_heapPosition[rising.cell] = slot;
}

// On equal totals the sinking cell gives way to its left child, and the right child wins over
// an equal candidate.
inline int PathFinderAStar::popMinimum()
{
    // Needs a heap that is not empty. The last entry is taken out and sinks from slot 1; if it was
    // the only one, it is the top itself and the loop ends at once.
    const int top = m_openHeap[1].cell;
    const HeapSlot sinking = m_openHeap[m_openCount];
    --m_openCount;
    HeapSlot* const heap = m_openHeap.get();
    int32_t* const positions = m_heapPosition.get();
    const int count = m_openCount;
    int slot = 1;
    while (true) {
        const int left = 2 * slot;
        if (left > count)
            break;
        const uint32_t leftTotal = heap[left].total;
        const bool keep = sinking.total < leftTotal;
        int target;
        if (left == count) {
            if (keep)
                break;
            target = left;
        } else {
            // With sinking 7, left 8 and right 7, the candidate is 7 and the right child moves up;
            // with right 9 the sinking entry stays.
            const uint32_t candidateTotal = keep ? sinking.total : leftTotal;
            const bool toRight = !(candidateTotal < heap[left + 1].total);
            if (keep && !toRight)
                break;
            target = left + toRight;
        }
        heap[slot] = heap[target];
        positions[heap[slot].cell] = slot;
        slot = target;
    }
    m_openHeap[slot] = sinking;
    m_heapPosition[sinking.cell] = slot;
    m_openStamp[top] = 0;
    return top;
}

bool PathFinderAStar::find(Level* level, GridNode* start, GridNode* goal, Path& path)
{
    if (!goal || goal->lockCount > 0 || start == goal)
        return false;
    Grid* grid = level ? level->getGrid() : nullptr;
    // Both nodes must belong to this level's grid, as their coordinates become indexes into arrays
    // sized for it.
    if (!start || !grid || start->grid != grid || goal->grid != grid || grid->count() <= 0)
        return false;
    m_level = level;
    m_startNode = start;
    m_goalNode = goal;
    m_grid = grid;
    const int count = grid->count();
    // The arrays only grow; a smaller grid reuses them. Costs and parents start uninitialised,
    // which works because they are read only for cells pushed in the current search.
    if (count > m_capacity) {
        m_costSoFar = std::make_unique_for_overwrite<uint32_t[]>(count);
        m_heuristic = std::make_unique_for_overwrite<uint32_t[]>(count);
        m_totalCost = std::make_unique_for_overwrite<uint32_t[]>(count);
        m_parentIndex = std::make_unique_for_overwrite<int32_t[]>(count);
        m_openHeap = std::make_unique_for_overwrite<HeapSlot[]>(count + 1);
        m_heapPosition = std::make_unique_for_overwrite<int32_t[]>(count);
        m_openStamp = std::make_unique<uint32_t[]>(count);
        m_closedStamp = std::make_unique<uint32_t[]>(count);
        m_openCount = 0;
        m_openGeneration = 1;
        m_closedGeneration = 2;
        m_capacity = count;
        clearStamps();
    }

    const int width = grid->getGridWidth();
    const int height = grid->getGridHeight();
    const int startIndex = start->y * width + start->x;
    const int goalIndex = goal->y * width + goal->x;
    m_costSoFar[startIndex] = 0;
    m_heuristic[startIndex] = m_totalCost[startIndex] = heuristic(*goal, *start);
    m_parentIndex[startIndex] = -1;
    m_openCount = 0;
    push(startIndex);

    grid->updateTraffic();
    const GridNode* nodes = grid->nodes();
    // Held locally: stores through the arrays cannot then make the compiler reload them.
    uint32_t* const costSoFar = m_costSoFar.get();
    uint32_t* const estimates = m_heuristic.get();
    uint32_t* const totalCost = m_totalCost.get();
    int32_t* const parents = m_parentIndex.get();
    uint32_t* const openStamp = m_openStamp.get();
    uint32_t* const closedStamp = m_closedStamp.get();
    const uint32_t openGeneration = m_openGeneration;
    const uint32_t closedGeneration = m_closedGeneration;
    int64_t expanded = 0;
    while (m_openCount > 0) {
        const int current = popMinimum();
        ++expanded;
        // The goal counts as reached when popped, not when first seen, since a cheaper way to it
        // may still replace its parent.
        if (current == goalIndex) {
            if (parents[goalIndex] != -1)
                traceBack(path);
            break;
        }
        closedStamp[current] = closedGeneration;
        const GridNode& node = nodes[current];
        const int parent = parents[current];
        // From the start every step is a turn.
        const int previousStep = parent == -1 ? 0 : current - parent;
        // The weight charged is that of the cell being left, so the goal's own is never paid. A
        // cell of weight 1 costs 2 to leave, one of weight 6 costs 7, plus TurnCost if the step
        // bends.
        const uint32_t leaving = costSoFar[current] + static_cast<uint32_t>(node.trafficWeight) + 1;
        const auto visit = [&](int next) __attribute__((always_inline))
        {
            const GridNode& neighbour = nodes[next];
            if (neighbour.lockCount >= 1 || closedStamp[next] == closedGeneration)
                return;
            const uint32_t cost = leaving + (next - current != previousStep ? TurnCost : 0);
            if (openStamp[next] != openGeneration) {
                costSoFar[next] = cost;
                estimates[next] = heuristic(*goal, neighbour);
                totalCost[next] = estimates[next] + cost;
                parents[next] = current;
                push(next);
            } else if (cost < costSoFar[next]) {
                costSoFar[next] = cost;
                totalCost[next] = estimates[next] + cost;
                parents[next] = current;
                // The estimate depends on the cell alone and is reused. A lower total can only
                // move the entry up, so moveUp is enough to restore the heap.
                const int slot = m_heapPosition[next];
                m_openHeap[slot].total = totalCost[next];
                moveUp(slot);
            }
        };
        // Up, down, left, right.
        if (node.y > 0)
            visit(current - width);
        if (node.y + 1 < height)
            visit(current + width);
        if (node.x > 0)
            visit(current - 1);
        if (node.x + 1 < width)
            visit(current + 1);
    }
    m_expanded = expanded;

    // Going from 1 and 2 to 3 and 4 makes every stamp of this search stale without a pass over the
    // arrays. A number that wraps to 0 would match cleared stamps, so numbering then restarts.
    m_openGeneration += 2;
    m_closedGeneration += 2;
    if (m_openGeneration == 0 || m_closedGeneration == 0) {
        m_openGeneration = 1;
        m_closedGeneration = 2;
        clearStamps();
    }
    return !path.empty();
}

// Follows the parents from goal to start, using the nodes that find stored, then reverses the
// centres. Points already in the path stay behind the new ones.
void PathFinderAStar::traceBack(Path& path)
{
    const uint32_t hint = heuristic(*m_goalNode, *m_startNode);
    if (hint > static_cast<uint32_t>(path.capacity()))
        path.reserve(static_cast<int>(hint));
    const int width = m_grid->getGridWidth();
    const int startIndex = m_startNode->y * width + m_startNode->x;
    std::vector<Ovra::PointF> centres;
    for (int cell = m_goalNode->y * width + m_goalNode->x; cell != startIndex; cell = m_parentIndex[cell])
        centres.push_back(m_grid->getCellCenter(cell % width, cell / width));
    centres.push_back(m_grid->getCellCenter(m_startNode->x, m_startNode->y));
    std::reverse(centres.begin(), centres.end());
    path.insert(path.begin(), centres.data(), centres.data() + centres.size());
}

} // namespace Cuv
