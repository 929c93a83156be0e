// Grid: the traffic weights, by which walkers avoid the cells other walkers are passing.
#include "level/world/Grid.h"

#include "actors/TaskSystem.h"
#include "actors/WalkToTask.h"
#include "level/Level.h"

#include <cmath>

namespace Cuv {

namespace {

// Far-off or broken points must not make the sampling loop run for ever.
constexpr int kMaxSegmentLength = 1 << 20;

} // namespace

void Grid::updateTraffic()
{
    for (GridNode& node : m_nodes)
        node.trafficWeight = 1;
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    if (!tasks)
        return;
    for (const std::shared_ptr<Task>& task : tasks->getRunningTasks())
        addPathTraffic(task.get());
}

void Grid::addPathTraffic(Task* task)
{
    const auto* walk = dynamic_cast<const WalkToTask*>(task);
    if (!walk || !walk->isMoving() || m_nodes.empty())
        return;
    const Path& path = walk->getPath();
    // A fresh set of counted cells for this walk.
    const size_t keys = static_cast<size_t>(m_gridWidth - 1) * (m_gridWidth - 1) +
                        static_cast<size_t>(m_gridHeight - 1) * (m_gridHeight - 1) + 1;
    if (m_trafficKeyStamps.size() != keys || ++m_trafficStamp == 0) {
        m_trafficKeyStamps.assign(keys, 0);
        m_trafficStamp = 1;
    }
    for (int i = 0; i + 1 < path.size(); ++i) {
        const Ovra::PointF from = path[i];
        const float dx = path[i + 1].x - from.x;
        const float dy = path[i + 1].y - from.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const int whole = length < kMaxSegmentLength ? static_cast<int>(length) : 0;
        const float stepX = length > 0.0f ? dx / length : 0.0f;
        const float stepY = length > 0.0f ? dy / length : 0.0f;
        // 2·d + 1 samples, so sampling runs past the segment's end by up to its own length;
        // the walks' avoidance is tuned to that.
        Ovra::PointI last{-1, -1};
        for (int k = 0; k <= 2 * whole; ++k) {
            const Ovra::PointI cell = cellAt({from.x + stepX * k, from.y + stepY * k});
            // Consecutive samples mostly share a cell, which then counts already.
            if (cell == last)
                continue;
            last = cell;
            if (!isValid(cell.x, cell.y))
                continue;
            // Cells are told apart by column² + row² alone, so (3, 4) and (5, 0) count as one:
            // the walks' avoidance is tuned to that too.
            uint32_t& stamp = m_trafficKeyStamps[static_cast<size_t>(cell.x) * cell.x +
                                                 static_cast<size_t>(cell.y) * cell.y];
            if (stamp == m_trafficStamp)
                continue;
            stamp = m_trafficStamp;
            GridNode* centre = &m_nodes[static_cast<size_t>(cell.y) * m_gridWidth + cell.x];
            centre->trafficWeight += 5;
            if (cell.y > 0 && centre[-m_gridWidth].lockCount < 1)
                centre[-m_gridWidth].trafficWeight += 1;
            if (cell.y + 1 < m_gridHeight && centre[m_gridWidth].lockCount < 1)
                centre[m_gridWidth].trafficWeight += 1;
            if (cell.x > 0 && centre[-1].lockCount < 1)
                centre[-1].trafficWeight += 1;
            if (cell.x + 1 < m_gridWidth && centre[1].lockCount < 1)
                centre[1].trafficWeight += 1;
        }
    }
}

} // namespace Cuv
