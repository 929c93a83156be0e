// PathFinderAStar: the search, its open heap with fixed tie rules and the trace back from the
// goal.
#include "world/PathFinder.h"

#include "world/Grid.h"
#include "world/Level.h"
#include "world/Path.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Cuv {

namespace {

// The estimate of PathFinderAStar::heuristic from the coordinates alone.
inline uint32_t estimate(int goalX, int goalY, int x, int y)
{
    const uint32_t dx = static_cast<uint32_t>(std::abs(goalX - x));
    const uint32_t dy = static_cast<uint32_t>(std::abs(goalY - y));
    return x == goalX ? dy : y == goalY ? dx : dx + dy + PathFinderAStar::TurnCost;
}

// A cell rises above every ancestor whose total is not larger than its own, equal ones too.
template <typename Slot> inline void moveUp(Slot* heap, int32_t* positions, int slot, Slot rising)
{
    while (slot != 1) {
        const int parentSlot = slot >> 1;
        const Slot parent = heap[parentSlot];
        if (rising.total > parent.total)
            break;
        heap[slot] = parent;
        positions[parent.cell] = slot;
        slot = parentSlot;
    }
    heap[slot] = rising;
    positions[rising.cell] = slot;
}

// Picks one of two values by a flag without a branch, and without reading either again.
inline uint32_t pick(uint32_t flag, uint32_t ifZero, uint32_t ifOne)
{
    return ifZero ^ ((ifZero ^ ifOne) & (0u - flag));
}

// Moves the cell in slot from to slot to, its position with it.
template <typename Slot> inline void lift(Slot* heap, int32_t* positions, ptrdiff_t from, ptrdiff_t to)
{
    const Slot moved = heap[from];
    heap[to] = moved;
    positions[moved.cell] = static_cast<int32_t>(to);
}

// Takes the top cell off a heap of count cells (count > 0) and fills its place the usual way:
// the last cell sinks from the top, giving way to its left child on equal totals and to the
// right child over an equal candidate. Whatever the sinking cell's own total, it thus always
// goes toward the smaller child, the right one on equality, and stops above the first child
// larger than itself; and the totals along that way only grow. So walk the way to the bottom
// first, each child moving up, with one comparison a level, then climb back while the cell
// above is larger than the sinking one: the same places as sinking step by step.
template <typename Slot> inline int popMinimum(Slot* heap, int32_t* positions, int& count)
{
    const int top = heap[1].cell;
    const Slot sinking = heap[count];
    const ptrdiff_t last = --count;
    // Indexes as wide as pointers: no widening on the way from one level's choice to the
    // next level's loads.
    ptrdiff_t slot = 1;
    ptrdiff_t child = 2;
    // Three levels a round while all eight great-grandchildren are there: their totals load
    // together with the children's and grandchildren's, and the choices among them are made in
    // registers, so a round waits on one load rather than three.
    while (4 * child + 7 <= last) {
        const Slot* const children = heap + child;
        const Slot* const grand = heap + 2 * child;
        const Slot* const great = heap + 4 * child;
        const uint32_t right = children[1].total <= children[0].total;
        // The eight narrowed to the four below the chosen child before its grandchild is known.
        const uint32_t g0 = pick(right, grand[0].total, grand[2].total);
        const uint32_t g1 = pick(right, grand[1].total, grand[3].total);
        const uint32_t q0 = pick(right, great[0].total, great[4].total);
        const uint32_t q1 = pick(right, great[1].total, great[5].total);
        const uint32_t q2 = pick(right, great[2].total, great[6].total);
        const uint32_t q3 = pick(right, great[3].total, great[7].total);
        const uint32_t rightGrand = g1 <= g0;
        const uint32_t h0 = pick(rightGrand, q0, q2);
        const uint32_t h1 = pick(rightGrand, q1, q3);
        const ptrdiff_t first = child + right;
        const ptrdiff_t second = 2 * first + rightGrand;
        const ptrdiff_t third = 2 * second + (h1 <= h0);
        lift(heap, positions, first, slot);
        lift(heap, positions, second, first);
        lift(heap, positions, third, second);
        slot = third;
        child = 2 * slot;
    }
    while (child < last) {
        child += heap[child + 1].total <= heap[child].total;
        lift(heap, positions, child, slot);
        slot = child;
        child = 2 * slot;
    }
    if (child == last) {
        lift(heap, positions, child, slot);
        slot = child;
    }
    while (slot != 1 && heap[slot >> 1].total > sinking.total) {
        lift(heap, positions, slot >> 1, slot);
        slot >>= 1;
    }
    heap[slot] = sinking;
    positions[sinking.cell] = static_cast<int32_t>(slot);
    return top;
}

// Set once this thread's spare memory is gone (at its end): finders destroyed later keep theirs.
thread_local bool t_spareMemoryGone = false;

} // namespace

// The arrays of the last finder gone on this thread. The game makes a finder for each query,
// and a new one clearing a grid's worth of records each time cost a large part of a search.
struct PathFinderAStar::SpareMemory
{
    std::unique_ptr<CellState[]> cells;
    std::unique_ptr<HeapSlot[]> heap;
    std::unique_ptr<int32_t[]> positions;
    int capacity = 0;
    uint32_t openGeneration = 1;
    uint32_t closedGeneration = 2;

    ~SpareMemory() { t_spareMemoryGone = true; }

    static SpareMemory* ofThisThread()
    {
        if (t_spareMemoryGone)
            return nullptr;
        thread_local SpareMemory spare;
        return &spare;
    }
};

PathFinderAStar::PathFinderAStar() = default;

PathFinderAStar::~PathFinderAStar()
{
    SpareMemory* spare = m_cells ? SpareMemory::ofThisThread() : nullptr;
    // The larger memory is kept.
    if (!spare || spare->capacity > m_capacity)
        return;
    spare->cells = std::move(m_cells);
    spare->heap = std::move(m_openHeap);
    spare->positions = std::move(m_heapPosition);
    spare->capacity = m_capacity;
    spare->openGeneration = m_openGeneration;
    spare->closedGeneration = m_closedGeneration;
}

uint32_t PathFinderAStar::heuristic(const GridNode& goal, const GridNode& node)
{
    return estimate(goal.x, goal.y, node.x, node.y);
}

void PathFinderAStar::setGenerations(uint32_t open, uint32_t closed)
{
    m_openGeneration = open;
    m_closedGeneration = closed;
}

void PathFinderAStar::clearStamps()
{
    for (int i = 0; i < m_capacity; ++i)
        m_cells[i].stamp = 0;
}

bool PathFinderAStar::find(Level* level, GridNode* start, GridNode* goal, Path& path)
{
    if (!goal || goal->lockCount > 0 || start == goal)
        return false;
    Grid* grid = level ? level->getGrid() : nullptr;
    if (!start || !grid || start->grid != grid || goal->grid != grid || grid->count() <= 0)
        return false;
    m_level = level;
    m_startNode = start;
    m_goalNode = goal;
    m_grid = grid;
    const int count = grid->count();
    SpareMemory* spare = count > m_capacity ? SpareMemory::ofThisThread() : nullptr;
    if (spare && spare->capacity >= count) {
        // Its stamps all belong to generations before its next ones, which this finder takes.
        m_cells = std::move(spare->cells);
        m_openHeap = std::move(spare->heap);
        m_heapPosition = std::move(spare->positions);
        m_capacity = spare->capacity;
        m_openCount = 0;
        m_openGeneration = spare->openGeneration;
        m_closedGeneration = spare->closedGeneration;
        spare->capacity = 0;
    } else if (count > m_capacity) {
        // Every stamp starts cleared; one memset of the records is quicker than setting them
        // one by one.
        m_cells = std::make_unique_for_overwrite<CellState[]>(count);
        std::memset(m_cells.get(), 0, sizeof(CellState) * static_cast<size_t>(count));
        m_openHeap = std::make_unique_for_overwrite<HeapSlot[]>(count + 1);
        m_heapPosition = std::make_unique_for_overwrite<int32_t[]>(count);
        m_openCount = 0;
        m_openGeneration = 1;
        m_closedGeneration = 2;
        m_capacity = count;
    }

    const int width = grid->getGridWidth();
    const int height = grid->getGridHeight();
    const int startIndex = start->y * width + start->x;
    const int goalIndex = goal->y * width + goal->x;
    // Held locally: stores through the arrays cannot then make the compiler reload them.
    CellState* const cells = m_cells.get();
    HeapSlot* const heap = m_openHeap.get();
    int32_t* const positions = m_heapPosition.get();
    const uint32_t openGeneration = m_openGeneration;
    const uint32_t closedGeneration = m_closedGeneration;
    // The start alone on the heap.
    int open = 1;
    heap[1] = HeapSlot{heuristic(*goal, *start), startIndex};
    positions[startIndex] = 1;
    CellState& first = cells[startIndex];
    first.stamp = openGeneration;
    first.costSoFar = 0;
    first.parentIndex = -1;

    grid->updateTraffic();
    const GridNode* nodes = grid->nodes();
    // Blocked cells are never stepped into: closed from the start. A blocked start is still
    // taken off the heap first and expanded like any cell.
    for (const int cell : grid->getBlockedCells())
        cells[cell].stamp = closedGeneration;
    const int goalX = goal->x;
    const int goalY = goal->y;
    int64_t expanded = 0;
    while (open > 0) {
        const int current = popMinimum(heap, positions, open);
        cells[current].stamp = 0;
        ++expanded;
        if (current == goalIndex) {
            if (cells[goalIndex].parentIndex != -1)
                traceBack(path);
            break;
        }
        CellState& here = cells[current];
        here.stamp = closedGeneration;
        const GridNode& node = nodes[current];
        const int x = node.x;
        const int y = node.y;
        const int parent = here.parentIndex;
        // From the start every step is a turn.
        const int previousStep = parent == -1 ? 0 : current - parent;
        const uint32_t leaving = here.costSoFar + static_cast<uint32_t>(node.trafficWeight) + 1;
        // One branch a neighbour, on whether it changes at all: closed, or open at no more
        // than its cost already, leaves it be; new or cheaper, it rises from its slot.
        const auto visit = [&](int step, int nextX, int nextY) __attribute__((always_inline))
        {
            const int next = current + step;
            CellState& cell = cells[next];
            const uint32_t stamp = cell.stamp;
            const uint32_t cost = leaving + (step != previousStep ? TurnCost : 0);
            const bool isOpen = stamp == openGeneration;
            if ((stamp == closedGeneration) | (isOpen & (cost >= cell.costSoFar)))
                return;
            cell.stamp = openGeneration;
            cell.costSoFar = cost;
            cell.parentIndex = current;
            const int slot = isOpen ? positions[next] : ++open;
            moveUp(heap, positions, slot, HeapSlot{estimate(goalX, goalY, nextX, nextY) + cost, next});
        };
        // Up, down, left, right.
        if (y > 0)
            visit(-width, x, y - 1);
        if (y + 1 < height)
            visit(width, x, y + 1);
        if (x > 0)
            visit(-1, x - 1, y);
        if (x + 1 < width)
            visit(1, x + 1, y);
    }
    m_openCount = open;
    m_expanded = expanded;

    m_openGeneration += 2;
    m_closedGeneration += 2;
    if (m_openGeneration == 0 || m_closedGeneration == 0) {
        m_openGeneration = 1;
        m_closedGeneration = 2;
        clearStamps();
    }
    return !path.empty();
}

void PathFinderAStar::traceBack(Path& path)
{
    const uint32_t hint = heuristic(*m_goalNode, *m_startNode);
    if (hint > static_cast<uint32_t>(path.capacity()))
        path.reserve(static_cast<int>(hint));
    const int width = m_grid->getGridWidth();
    const int startIndex = m_startNode->y * width + m_startNode->x;
    std::vector<Ovra::PointF> centres;
    for (int cell = m_goalNode->y * width + m_goalNode->x; cell != startIndex;
         cell = m_cells[cell].parentIndex)
        centres.push_back(m_grid->getCellCenter(cell % width, cell / width));
    centres.push_back(m_grid->getCellCenter(m_startNode->x, m_startNode->y));
    std::reverse(centres.begin(), centres.end());
    path.insert(path.begin(), centres.data(), centres.data() + centres.size());
}

} // namespace Cuv
