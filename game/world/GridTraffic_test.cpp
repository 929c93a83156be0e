// Tests of the traffic weights: the cells along the paths of moving walks, the samples past a
// segment's end, the cells told apart by column² + row² only, what counts nothing, and the
// blocked cells gathered on the way. The walks are stand-ins; those of the task system are
// tried in actors/WalkTraffic_test.cpp.
#include "world/Grid.h"

#include "testing/ClassBridgeTesting.h"
#include "testing/GridWalkTesting.h"
#include "testing/LevelTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;

class GridTrafficTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        // 6 x 5 cells of 10 pixels.
        level->setGrid(Ovra::SmartPtr<Grid>(new Grid(6, 5, 10, 10)));
        currentLevel = level;
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }
    std::shared_ptr<Testing::FakeWalk> walk(std::initializer_list<PointF> points, bool moving = true)
    {
        return walks.add(points, moving);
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
    Testing::FakeWalks walks;
};

TEST_F(GridTrafficTest, APathInsideOneCellMakesItAndItsFreeNeighboursDearer)
{
    grid().getNode(2, 1)->lockCount = 1;
    walk({{25.0f, 25.0f}, {26.0f, 25.0f}});
    grid().updateTraffic();
    EXPECT_EQ(weight(2, 2), 6);
    EXPECT_EQ(weight(1, 2), 2);
    EXPECT_EQ(weight(3, 2), 2);
    EXPECT_EQ(weight(2, 3), 2);
    EXPECT_EQ(weight(2, 1), 1); // blocked
    EXPECT_EQ(total(), 30 + 5 + 3);

    // Every walk counts on its own.
    walk({{25.0f, 25.0f}, {26.0f, 25.0f}});
    grid().updateTraffic();
    EXPECT_EQ(weight(2, 2), 11);
}

TEST_F(GridTrafficTest, OnlyMovingWalksCountAndEachSearchStartsAfresh)
{
    for (int i = 0; i < grid().count(); ++i)
        grid().nodes()[i].trafficWeight = 9;
    walk({{25.0f, 25.0f}, {45.0f, 25.0f}}, false);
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

TEST_F(GridTrafficTest, SamplesRunPastTheSegmentsEndByItsLength)
{
    // From the middle of cell 0 to the middle of cell 2: the samples reach x = 45, cell 4.
    walk({{5.0f, 5.0f}, {25.0f, 5.0f}});
    grid().updateTraffic();
    for (int column = 0; column < 5; ++column)
        EXPECT_GE(weight(column, 0), 6) << column;
    EXPECT_EQ(weight(5, 0), 2);
}

TEST_F(GridTrafficTest, CellsWithEqualSquaredColumnPlusRowCountOnce)
{
    // Down column 3 from far above: (3, 4) is counted with 5, and its neighbour (3, 3) adds 1.
    walk({{35.0f, -1000.0f}, {35.0f, 45.0f}});
    grid().updateTraffic();
    EXPECT_EQ(weight(3, 4), 7);

    // The same after visiting (5, 0) by a path that leaves the grid in between: 5² + 0² is
    // 3² + 4², so (3, 4) counts as already done and only its neighbour's 1 is added.
    walks.clear();
    walk({{55.0f, 5.0f}, {55.0f, 5.0f}, {55.0f, -1000.0f}, {35.0f, -1000.0f}, {35.0f, 45.0f}});
    grid().updateTraffic();
    EXPECT_EQ(weight(5, 0), 6);
    EXPECT_EQ(weight(3, 4), 2);
    EXPECT_EQ(weight(3, 3), 7);
}

TEST_F(GridTrafficTest, AWalkWhosePathChangedIsCountedAfresh)
{
    const std::shared_ptr<Testing::FakeWalk> task = walk({{5.0f, 5.0f}, {6.0f, 5.0f}});
    grid().updateTraffic();
    EXPECT_EQ(weight(0, 0), 6);
    // Planned again: the same walk now stands in another cell.
    task->getPath()[0] = {45.0f, 35.0f};
    task->getPath()[1] = {45.0f, 36.0f};
    grid().updateTraffic();
    EXPECT_EQ(weight(0, 0), 1);
    EXPECT_EQ(weight(4, 3), 6);
    task->getPath() = Path{{5.0f, 45.0f}, {6.0f, 45.0f}, {7.0f, 45.0f}};
    grid().updateTraffic();
    EXPECT_EQ(weight(4, 3), 1);
    EXPECT_EQ(weight(0, 4), 6);
    EXPECT_EQ(weight(1, 4), 2);
    // A blocked neighbour is looked at anew every time.
    grid().getNode(1, 4)->lockCount = 1;
    grid().updateTraffic();
    EXPECT_EQ(weight(1, 4), 1);
    // A replaced grid keeps nothing of the old one's walks.
    level->setGrid(Ovra::SmartPtr<Grid>(new Grid(6, 5, 10, 10)));
    grid().updateTraffic();
    EXPECT_EQ(weight(0, 4), 6);
    EXPECT_EQ(weight(1, 4), 2);
}

TEST_F(GridTrafficTest, TheBlockedCellsAreThoseOfTheLastUpdate)
{
    using Cells = std::vector<int>;
    const auto blocked = [this] {
        const std::span<const int> cells = grid().getBlockedCells();
        return Cells(cells.begin(), cells.end());
    };
    EXPECT_EQ(blocked(), Cells{});
    grid().getNode(5, 0)->lockCount = 1;
    grid().getNode(0, 4)->lockCount = 2;
    grid().getNode(2, 2)->positionLockCount = 1;
    EXPECT_EQ(blocked(), Cells{});
    grid().updateTraffic();
    EXPECT_EQ(blocked(), (Cells{5, 24}));
    grid().getNode(5, 0)->lockCount = 0;
    grid().updateTraffic();
    EXPECT_EQ(blocked(), Cells{24});
    // New cells drop the old list.
    grid().resize(3, 3, 10, 10);
    EXPECT_EQ(blocked(), Cells{});
}

} // namespace
} // namespace Cuv
