// Test doubles of the walks the walk grid weighs its cells by: a walk that is only a path and
// a moving flag, and the list of them the grid visits while the list lives (no task system).
#pragma once

#include "world/Grid.h"
#include "world/Path.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Cuv::Testing {

class FakeWalk final : public GridWalk
{
public:
    bool isMoving() const override { return m_moving; }
    void setMoving(bool moving) { m_moving = moving; }
    const Path& getPath() const override { return m_path; }
    Path& getPath() { return m_path; }

private:
    Path m_path;
    bool m_moving = false;
};

// While one lives, the grid's walks under way are its walks, in the order added; it takes the
// grid's hook back to none when it goes.
class FakeWalks
{
public:
    FakeWalks()
    {
        active() = this;
        Grid::setWalksUnderWay(&visitActive);
    }
    ~FakeWalks()
    {
        active() = nullptr;
        Grid::setWalksUnderWay(nullptr);
    }
    FakeWalks(const FakeWalks&) = delete;
    FakeWalks& operator=(const FakeWalks&) = delete;

    // A new walk under way along the points.
    std::shared_ptr<FakeWalk> add(std::initializer_list<Ovra::PointF> points = {}, bool moving = true)
    {
        auto walk = std::make_shared<FakeWalk>();
        walk->getPath() = Path(points);
        walk->setMoving(moving);
        m_walks.push_back(walk);
        return walk;
    }
    void clear() { m_walks.clear(); }

private:
    static FakeWalks*& active()
    {
        static FakeWalks* walks = nullptr;
        return walks;
    }
    static void visitActive(const std::function<void(const GridWalk& walk)>& visit)
    {
        if (FakeWalks* walks = active())
            for (const std::shared_ptr<FakeWalk>& walk : walks->m_walks)
                visit(*walk);
    }

    std::vector<std::shared_ptr<FakeWalk>> m_walks;
};

} // namespace Cuv::Testing
