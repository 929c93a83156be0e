// Tests of the walk grid: clamped nodes, the cell under a world point, and the counted node
// handles with their copy and destruction rules, including a grid replaced under them.
#include "level/Grid.h"

#include "level/GridNodeLock.h"
#include "level/LevelTesting.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Cuv {
namespace {

// Asks for cells inside and outside a grid of 5 x 8. Column 9 is held to 4, and cell (-3, 12)
// becomes (0, 7), so a caller gets the nearest edge cell and has to use contains() to learn that
// it was outside.
TEST(GridTest, NodesAreClampedToTheGridAndKnowTheirCell)
{
    Grid grid(5, 8, 32, 16);
    struct Case
    {
        int column, row, x, y;
    };
    const Case cases[] = {{0, 0, 0, 0}, {4, 7, 4, 7}, {9, 3, 4, 3}, {-3, 12, 0, 7}, {2, -1, 2, 0}};
    for (const Case& c : cases) {
        const GridNode* node = grid.getNode(c.column, c.row);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(node->y, c.y) << c.column << "," << c.row;
        EXPECT_EQ(node->lockCount, 0);
        EXPECT_EQ(node->positionLockCount, 0);
    }
    // A width of 0 leaves no nodes whatever the height. getNode has to return before clamping,
    // because the range 0 to -1 is not a valid one for std::clamp.
    EXPECT_EQ(Grid(0, 3, 32, 32).getNode(0, 0), nullptr);
}

TEST(GridTest, WorldPointsFallInTheirCellPlusTheOffsetTruncated)
{
    struct Case
    {
        int offsetX, offsetY;
        float x, y;
        int column, row;
    };
    // Cells are 32 wide and 16 high. In the third case 31.9 / 32 + 1 is 1.997, giving column 1,
    // and 16 / 16 + 2 gives row 3. In the last, -40 / 32 is -1.25, giving column -1, and the huge
    // y is held to the largest int.
    const Case cases[] = {
        {0, 0, 95.0f, 0.0f, 2, 0}, // 2.97 is truncated
        {0, 0, 96.0f, 47.9f, 3, 2},
        {1, 2, 31.9f, 16.0f, 1, 3}, // the offsets are whole cells
        {0, 0, -20.0f, 0.0f, 0, 0}, // -0.6 truncates toward zero
        {0, 0, -40.0f, 1e30f, -1, 2147483647},
    };
    for (const Case& c : cases) {
        Grid grid(10, 10, 32, 16, c.offsetX, c.offsetY);
        EXPECT_EQ(grid.cellAt({c.x, c.y}), (Ovra::PointI{c.column, c.row})) << c.x << "," << c.y;
        // cellAt may answer a cell outside the grid, while getNodeAt clamps it: the last case,
        // (-1, 2147483647), ends at the node (0, 9).
        EXPECT_EQ(grid.getNodeAt({c.x, c.y}), grid.getNode(c.column, c.row));
    }
}

// The handles find their grid through currentLevel, so it must point to a level with a grid before
// one is made. TearDown clears that global before dropping the level.
class GridNodeLockTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        level->setGrid(std::make_unique<Grid>(5, 8, 32, 32));
        currentLevel = level;
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }
    // Looks the grid up on each call, so after setGrid it answers from the new grid. It clamps
    // like getNode, so an outside cell would silently give an edge node.
    GridNode& node(int column, int row) { return *level->getGrid()->getNode(column, row); }

    Ovra::SmartPtr<Testing::TestLevel> level;
};

// Kind 0 counts as an obstruction in lockCount, while kinds 1 and 2 count as claims in
// positionLockCount. A copy adds a count of its own, so the two handles make 2, and the inner
// block ends both before the counters are checked for 0.
TEST_F(GridNodeLockTest, HandlesCountOnTheCounterOfTheirKindWhileTheyLive)
{
    struct Case
    {
        int kind;
        bool blocking;
    };
    for (const Case c : {Case{0, true}, Case{2, false}, Case{1, false}}) {
        {
            GridNodeLock lock(c.kind, 3, 6);
            EXPECT_EQ(lock.node, &node(3, 6));
            EXPECT_EQ(node(3, 6).lockCount, c.blocking ? 1 : 0) << c.kind;
            EXPECT_EQ(node(3, 6).positionLockCount, c.blocking ? 0 : 1) << c.kind;
            GridNodeLock copy(lock);
            EXPECT_EQ(copy.node, lock.node);
            EXPECT_EQ(node(3, 6).lockCount + node(3, 6).positionLockCount, 2);
        }
        EXPECT_EQ(node(3, 6).lockCount, 0);
        EXPECT_EQ(node(3, 6).positionLockCount, 0);
    }
}

// Unlike getNode, a handle does not clamp: columns end at 4 and rows at 7 here, so each of these
// cells gives a null node, though the handle still keeps the coordinates it was asked for.
TEST_F(GridNodeLockTest, CellsOutsideTheGridOrWithoutAGridCountNothing)
{
    for (const Ovra::PointI cell : {Ovra::PointI{5, 0}, Ovra::PointI{-1, 3}, Ovra::PointI{0, 8}}) {
        GridNodeLock lock(0, cell.x, cell.y);
        EXPECT_EQ(lock.node, nullptr);
        EXPECT_EQ(lock.x, cell.x);
        GridNodeLock copy(lock);
        EXPECT_EQ(copy.node, nullptr);
    }
    currentLevel = nullptr;
    GridNodeLock lock(0, 1, 1);
    EXPECT_EQ(lock.node, nullptr);
    // The handle was made while no level was current. Bringing the level back must not make it
    // count afterwards.
    currentLevel = level;
    EXPECT_EQ(node(1, 1).lockCount, 0);
}

TEST_F(GridNodeLockTest, AssignmentMovesTheCountToTheNewCell)
{
    GridNodeLock lock(0, 1, 1);
    // The temporary holds a count on (2, 2) until the end of this statement, so the assigned
    // handle must take its own. Once the temporary is gone, exactly 1 remains there and (1, 1) is
    // back at 0.
    lock = GridNodeLock(0, 2, 2);
    EXPECT_EQ(node(1, 1).lockCount, 0);
    EXPECT_EQ(node(2, 2).lockCount, 1);
    // Self-assignment must neither lose the count nor add a second one.
    lock = lock;
    EXPECT_EQ(node(2, 2).lockCount, 1);
}

TEST_F(GridNodeLockTest, AHandleOutlivingItsGridLeavesTheNewGridAlone)
{
    // The optional lets the test end this handle at a chosen moment, after its grid has been
    // replaced.
    std::optional<GridNodeLock> lock(std::in_place, 0, 2, 3);
    level->setGrid(std::make_unique<Grid>(5, 8, 32, 32));
    GridNodeLock fresh(0, 2, 3);
    EXPECT_EQ(node(2, 3).lockCount, 1);
    // Both handles name cell (2, 3), but on different grids. If the old one gave its count back by
    // cell alone, the new grid would drop to 0 and the cell would look free while fresh still
    // holds it.
    lock.reset();
    EXPECT_EQ(node(2, 3).lockCount, 1);
    // A copy counts once more on the grid that is current now.
    GridNodeLock copy(fresh);
    EXPECT_EQ(node(2, 3).lockCount, 2);
}

} // namespace
} // namespace Cuv
