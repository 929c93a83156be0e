// Grid: the traffic weights, by which walkers avoid the cells other walkers are passing.
#include "world/Grid.h"

#include "world/Path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Cuv {

namespace {

// Far-off or broken points must not make the sampling loop run for ever.
constexpr int kMaxSegmentLength = 1 << 20;

// Constant-initialized, so a grid made before any task system finds it empty.
constinit Grid::WalksUnderWay theWalksUnderWay = nullptr;

} // namespace

void Grid::setWalksUnderWay(WalksUnderWay walks)
{
    theWalksUnderWay = walks;
}

void Grid::updateTraffic()
{
    m_blockedCells.resize(m_nodes.size());
    int* const blocked = m_blockedCells.data();
    size_t count = 0;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        m_nodes[i].trafficWeight = 1;
        // Written always, kept only when blocked: no branch to mispredict on walls.
        blocked[count] = static_cast<int>(i);
        count += m_nodes[i].lockCount >= 1;
    }
    m_blockedCount = count;
    ++m_trafficRound;
    if (theWalksUnderWay)
        theWalksUnderWay([this](const GridWalk& walk) { addPathTraffic(&walk); });
    std::erase_if(m_walkTraffic, [this](const auto& entry) { return entry.second.round != m_trafficRound; });
}

void Grid::addPathTraffic(const GridWalk* walk)
{
    if (!walk || !walk->isMoving() || m_nodes.empty())
        return;
    const Path& path = walk->getPath();
    WalkTraffic& known = m_walkTraffic[walk];
    known.round = m_trafficRound;
    const size_t count = static_cast<size_t>(path.size());
    // Compared bit for bit: any change at all counts the cells again.
    if (known.points.size() != count ||
        (count > 0 && std::memcmp(known.points.data(), path.data(), count * sizeof(Ovra::PointF)) != 0)) {
        known.points.assign(path.begin(), path.end());
        known.cells.clear();
        countPathCells(path, known.cells);
    }
    // The cell itself 5 dearer, and its free neighbours 1.
    for (const int index : known.cells) {
        GridNode* centre = &m_nodes[static_cast<size_t>(index)];
        centre->trafficWeight += 5;
        if (centre->y > 0 && centre[-m_gridWidth].lockCount < 1)
            centre[-m_gridWidth].trafficWeight += 1;
        if (centre->y + 1 < m_gridHeight && centre[m_gridWidth].lockCount < 1)
            centre[m_gridWidth].trafficWeight += 1;
        if (centre->x > 0 && centre[-1].lockCount < 1)
            centre[-1].trafficWeight += 1;
        if (centre->x + 1 < m_gridWidth && centre[1].lockCount < 1)
            centre[1].trafficWeight += 1;
    }
}

void Grid::countPathCells(const Path& path, std::vector<int>& cells)
{
    // A fresh set of counted cells for this walk.
    const size_t keys = static_cast<size_t>(m_gridWidth - 1) * (m_gridWidth - 1) +
                        static_cast<size_t>(m_gridHeight - 1) * (m_gridHeight - 1) + 1;
    if (m_trafficKeyStamps.size() != keys || ++m_trafficStamp == 0) {
        m_trafficKeyStamps.assign(keys, 0);
        m_trafficStamp = 1;
    }
    for (int i = 0; i + 1 < path.size(); ++i)
        countSegmentCells(path[i], path[i + 1], cells);
}

void Grid::countSegmentCells(const Ovra::PointF& from, const Ovra::PointF& to, std::vector<int>& cells)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const int whole = length < kMaxSegmentLength ? static_cast<int>(length) : 0;
    const float stepX = length > 0.0f ? dx / length : 0.0f;
    const float stepY = length > 0.0f ? dy / length : 0.0f;
    const auto sample = [&](int k) { return cellAt({from.x + stepX * k, from.y + stepY * k}); };
    // Samples k = 0 .. 2·d, so sampling runs past the segment's end by up to its own length;
    // the walks' avoidance is tuned to that.
    const int last = 2 * whole;
    for (int k = 0; k <= last; ++k) {
        const Ovra::PointI cell = sample(k);
        countCell(cell, cells);
        // Both coordinates of the samples move one way only, so when a later sample is still
        // in this cell, all those before it are too: jump to the last sample short of the
        // cell's nearer edge when it checks out, else go on one by one.
        const float x = from.x + stepX * k;
        const float y = from.y + stepY * k;
        float room = static_cast<float>(last - k);
        if (stepX != 0.0f) {
            const float left = static_cast<float>((cell.x - m_offsetX) * m_cellWidth);
            room = std::min(room, (stepX > 0.0f ? left + m_cellWidth - x : x - left) / std::fabs(stepX));
        }
        if (stepY != 0.0f) {
            const float top = static_cast<float>((cell.y - m_offsetY) * m_cellHeight);
            room = std::min(room, (stepY > 0.0f ? top + m_cellHeight - y : y - top) / std::fabs(stepY));
        }
        const int skip = room > 2.0f ? static_cast<int>(room) - 1 : 0;
        if (skip > 0 && sample(k + skip) == cell)
            k += skip;
    }
}

void Grid::countCell(const Ovra::PointI& cell, std::vector<int>& cells)
{
    if (!isValid(cell.x, cell.y))
        return;
    // Cells are told apart by column² + row² alone, so (3, 4) and (5, 0) count as one: the
    // walks' avoidance is tuned to that too.
    uint32_t& stamp =
        m_trafficKeyStamps[static_cast<size_t>(cell.x) * cell.x + static_cast<size_t>(cell.y) * cell.y];
    if (stamp == m_trafficStamp)
        return;
    stamp = m_trafficStamp;
    cells.push_back(cell.y * m_gridWidth + cell.x);
}

} // namespace Cuv
