// Tests of the walk grid's traffic weights from the walks the current level's task system
// runs: moving walks count, stopped walks and other tasks do not, and a new task system
// brings its own walks. The weights themselves are tried in world/GridTraffic_test.cpp.
#include "actors/WalkToTask.h"

#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/TaskTesting.h"
#include "world/Grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;

class WalkTrafficTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        // 6 x 5 cells of 10 pixels.
        level->setGrid(Ovra::SmartPtr<Grid>(new Grid(6, 5, 10, 10)));
        tasks = Ovra::SmartPtr<Testing::FakeTaskSystem>(new Testing::FakeTaskSystem());
        level->setTaskSystem(tasks);
        currentLevel = level;
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        level = nullptr;
        tasks = nullptr;
        ClassBridgeFixture::TearDown();
    }
    std::shared_ptr<WalkToTask> walk(std::initializer_list<PointF> points, bool moving = true)
    {
        auto task = std::make_shared<WalkToTask>();
        task->getPath() = Path(points);
        task->setMoving(moving);
        tasks->addRunning(task);
        return task;
    }
    Grid& grid() { return *level->getGrid(); }
    int weight(int column, int row) { return grid().getNode(column, row)->trafficWeight; }
    int total()
    {
        int sum = 0;
        for (int i = 0; i < grid().count(); ++i)
            sum += grid().nodes()[i].trafficWeight;
        return sum;
    }

    Ovra::SmartPtr<Testing::TestLevel> level;
    Ovra::SmartPtr<Testing::FakeTaskSystem> tasks;
};

TEST_F(WalkTrafficTest, OnlyMovingWalksCountAndEachSearchStartsAfresh)
{
    for (int i = 0; i < grid().count(); ++i)
        grid().nodes()[i].trafficWeight = 9;
    walk({{25.0f, 25.0f}, {45.0f, 25.0f}}, false);
    tasks->addRunning(std::make_shared<Testing::ScriptedWorkTask>());
    walk({{25.0f, 25.0f}});
    // Outside the grid nothing is counted, not even the edge cells.
    walk({{-50.0f, -50.0f}, {-40.0f, -50.0f}});
    walk({{100.0f, 25.0f}, {100.0f, 45.0f}});
    grid().updateTraffic();
    EXPECT_EQ(total(), 30);
    // A moving walk is added to by hand as well.
    grid().addPathTraffic(walk({{5.0f, 5.0f}, {6.0f, 5.0f}}).get());
    EXPECT_EQ(weight(0, 0), 6);
    grid().addPathTraffic(nullptr);
}

TEST_F(WalkTrafficTest, CellsWithEqualSquaredColumnPlusRowCountOnce)
{
    // Down column 3 from far above: (3, 4) is counted with 5, and its neighbour (3, 3) adds 1.
    walk({{35.0f, -1000.0f}, {35.0f, 45.0f}});
    grid().updateTraffic();
    EXPECT_EQ(weight(3, 4), 7);

    // The same after visiting (5, 0) by a path that leaves the grid in between: 5² + 0² is
    // 3² + 4², so (3, 4) counts as already done and only its neighbour's 1 is added.
    tasks = Ovra::SmartPtr<Testing::FakeTaskSystem>(new Testing::FakeTaskSystem());
    level->setTaskSystem(tasks);
    walk({{55.0f, 5.0f}, {55.0f, 5.0f}, {55.0f, -1000.0f}, {35.0f, -1000.0f}, {35.0f, 45.0f}});
    grid().updateTraffic();
    EXPECT_EQ(weight(5, 0), 6);
    EXPECT_EQ(weight(3, 4), 2);
    EXPECT_EQ(weight(3, 3), 7);
}

} // namespace
} // namespace Cuv
