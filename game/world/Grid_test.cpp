// Tests of the walk grid: sizing from descriptions, clamped nodes, the cell under a world
// point and cell centres, the Lua class and node tables, and the counted node handles with
// their copy and destruction rules, including a grid replaced under them.
#include "world/Grid.h"

#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/GridNodeLock.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <optional>

namespace Cuv {
namespace {

// The first tests build grids directly and check clamping, sizes and the conversions between cells
// and world points. GridLuaTest builds its grid from an evaluated Lua description, publishes it as
// a global and compares what scripts see with the C++ object. GridNodeLockTest puts a grid into a
// level and makes that level current, because handles find their node through currentLevel; the
// scopes and assignments in its tests decide when counts are given back.
TEST(GridTest, NodesAreClampedToTheGridAndKnowTheirCell)
{
    Grid grid(5, 8, 32, 16);
    struct Case
    {
        int column, row, x, y;
    };
    // Each axis is clamped on its own: in a grid of 5 x 8, column 9 becomes 4 while row 3 stays,
    // and (-3, 12) becomes (0, 7).
    const Case cases[] = {{0, 0, 0, 0},   {4, 7, 4, 7},  {9, 3, 4, 3},
                          {-3, 12, 0, 7}, {2, -1, 2, 0}, {-5, 99, 0, 7}};
    for (const Case& c : cases) {
        const GridNode* node = grid.getNode(c.column, c.row);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(node->y, c.y) << c.column << "," << c.row;
        EXPECT_EQ(node->grid, &grid);
        EXPECT_EQ(node->lockCount, 0);
        EXPECT_EQ(node->positionLockCount, 0);
        EXPECT_EQ(node->height, 0);
        EXPECT_EQ(node->trafficWeight, 1);
        EXPECT_EQ(node->areaId, -1);
        EXPECT_EQ(node->speedFactor, 1.0f);
    }
    EXPECT_TRUE(grid.isValid(4, 7));
    EXPECT_FALSE(grid.isValid(5, 0));
    EXPECT_FALSE(grid.isValid(0, -1));
    Grid square(10, 10, 8, 8);
    EXPECT_EQ(square.getNode(-5, 99), square.getNode(0, 9));
}

TEST(GridTest, ASizeOfZeroOrLessLeavesAnEmptyGrid)
{
    struct Case
    {
        int width, height, cellWidth, cellHeight;
    };
    // One bad size is enough to empty the grid. The last case has positive sizes, but 100000 x
    // 100000 is 10^10 cells, more than a 32-bit int can count, and it must end up empty like the
    // others.
    for (const Case c : {Case{0, 3, 32, 32}, Case{3, -1, 32, 32}, Case{3, 3, 0, 32}, Case{3, 3, 32, -8},
                         Case{100000, 100000, 1, 1}}) {
        // Starts with 16 nodes and an offset, so the resize has something to clear and something
        // to keep.
        Grid grid(4, 4, 16, 16, 1, 2);
        grid.resize(c.width, c.height, c.cellWidth, c.cellHeight);
        EXPECT_EQ(grid.count(), 0);
        EXPECT_EQ(grid.getGridWidth(), 0);
        EXPECT_EQ(grid.getCellHeight(), 0);
        EXPECT_EQ(grid.getNode(0, 0), nullptr);
        EXPECT_EQ(grid.getNodeAt({5.0f, 5.0f}), nullptr);
        EXPECT_FALSE(grid.isValid(0, 0));
        EXPECT_EQ(grid.getSize(), Ovra::PointF());
        EXPECT_EQ(grid.getOffsetY(), 2); // clearing keeps the offset
    }
}

TEST(GridTest, CellCentresAndHeightsFollowTheOffset)
{
    struct Case
    {
        int offsetX, offsetY, column, row;
        float x, y;
    };
    // A centre is (column - offset) * cell size + half a cell. With offset (2, 3), cell (0, 0)
    // lies at x = -2 * 32 + 16 = -48 and y = -3 * 16 + 8 = -40.
    const Case cases[] = {
        {0, 0, 0, 0, 16.0f, 8.0f},
        {3, 1, 3, 1, 16.0f, 8.0f}, // the offset's cell has its corner at the origin
        {2, 3, 0, 0, -48.0f, -40.0f},
        {0, 0, 4, 2, 144.0f, 40.0f},
    };
    for (const Case& c : cases) {
        const Grid grid(10, 10, 32, 16, c.offsetX, c.offsetY);
        EXPECT_EQ(grid.getCellCenter(c.column, c.row), (Ovra::PointF{c.x, c.y})) << c.column << "," << c.row;
    }
    EXPECT_EQ(Grid(10, 10, 10, 10, 2, 3).getCellCenter(2, 3), (Ovra::PointF{5.0f, 5.0f}));
    Grid grid(4, 4, 10, 10);
    grid.getNode(1, 2)->height = 7;
    // With cells of 10 pixels, (15, 25) falls in column 1, row 2, the cell just raised.
    EXPECT_EQ(grid.getHeightAt(15.0f, 25.0f), 7.0f);
    EXPECT_EQ(grid.getHeightAt(500.0f, 25.0f), 0.0f);
    // Column -50 is clamped to 0 and 29 / 10 gives row 2, a cell that is still flat here; the same
    // point is asked again once that cell has a height.
    EXPECT_EQ(grid.getHeightAt(-500.0f, 29.0f), 0.0f);
    grid.getNode(0, 2)->height = 3;
    EXPECT_EQ(grid.getHeightAt(-500.0f, 29.0f), 3.0f); // clamped to the edge cell
}

TEST(GridTest, WorldPointsFallInTheirCellPlusTheOffsetTruncated)
{
    struct Case
    {
        int offsetX, offsetY;
        float x, y;
        int column, row;
    };
    // The division by the cell size is truncated and the offset added: 31.9 / 32 gives 0, plus 1
    // is column 1, and 16 / 16 plus 2 is row 3. In the last case -40 / 32 = -1.25 gives column -1,
    // and a row too large for an int stops at the largest one.
    const Case cases[] = {
        {0, 0, 95.0f, 0.0f, 2, 0}, // 2.97 is truncated
        {0, 0, 96.0f, 47.9f, 3, 2},
        {1, 2, 31.9f, 16.0f, 1, 3}, // the offsets are whole cells
        {0, 0, -20.0f, 0.0f, 0, 0}, // -0.6 truncates toward zero
        {0, 0, -16.0f, 0.0f, 0, 0}, // half a cell to the left is still column 0
        {0, 0, -40.0f, 1e30f, -1, 2147483647},
    };
    for (const Case& c : cases) {
        Grid grid(10, 10, 32, 16, c.offsetX, c.offsetY);
        EXPECT_EQ(grid.cellAt({c.x, c.y}), (Ovra::PointI{c.column, c.row})) << c.x << "," << c.y;
        // cellAt() may name a cell outside the grid, but getNodeAt() clamps as getNode() does, so
        // the last case reaches the node of column 0, row 9.
        EXPECT_EQ(grid.getNodeAt({c.x, c.y}), grid.getNode(c.column, c.row));
    }
}

class GridLuaTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Grid::registerLuaClass(m_state.get());
    }
    void TearDown() override
    {
        // The script's reference goes first, then the C++ one, and the base fixture is torn down
        // last, in the reverse order of the set-up.
        run("g = nil");
        grid = nullptr;
        ClassBridgeFixture::TearDown();
    }
    // A grid set up from the description, as the global "g".
    Grid& make(const char* desc)
    {
        grid = Ovra::SmartPtr<Grid>(new Grid());
        grid->setup(eval(desc));
        m_state->getGlobal("g") = grid->getLuaObject();
        return *grid;
    }
    // The userdata address an expression yields, for comparing with a C++ pointer. lua_touserdata
    // gives null for a value that is no userdata, and the pop leaves the stack as it was.
    void* pointerOf(const char* expression)
    {
        eval(expression).pushOnto(L());
        void* pointer = lua_touserdata(L(), -1);
        lua_pop(L(), 1);
        return pointer;
    }

    Ovra::SmartPtr<Grid> grid;
};

TEST_F(GridLuaTest, TheDescriptionTakesNumbersOnlyAndTheOffsetAsAnIntPoint)
{
    struct Case
    {
        const char* desc;
        int width, height, cellWidth, cellHeight, offsetX, offsetY;
        bool visible;
    };
    // Fractions are cut toward zero, so 3.9 becomes 3 and -1.7 becomes -1. In the second offset
    // the named y = 6 wins over the positional 5.
    const Case cases[] = {
        {"{ gridWidth = 4, gridHeight = 3.9, cellWidth = 10, cellHeight = 20, offset = { 1, 2 } }", 4, 3, 10,
         20, 1, 2, false},
        {"{ gridWidth = 4, gridHeight = 3, cellWidth = 10, cellHeight = 20, offset = { x = -1.7, [2] = 5, y "
         "= 6 } }",
         4, 3, 10, 20, -1, 6, false},
        // The offset is read even when a size is missing; a numeric string is no number.
        {"{ gridWidth = '4', gridHeight = 3, cellWidth = 10, cellHeight = 20, offset = { 2 } }", 0, 0, 0, 0,
         2, 0, false},
        {"{ gridWidth = 2, gridHeight = 2, cellWidth = 8, cellHeight = 8, offset = false, visible = true }",
         2, 2, 8, 8, 0, 0, true},
    };
    for (const Case& c : cases) {
        const Grid& made = make(c.desc);
        EXPECT_EQ(made.getGridWidth(), c.width) << c.desc;
        EXPECT_EQ(made.getGridHeight(), c.height) << c.desc;
        EXPECT_EQ(made.getCellWidth(), c.cellWidth) << c.desc;
        EXPECT_EQ(made.getCellHeight(), c.cellHeight) << c.desc;
        EXPECT_EQ(made.getOffsetX(), c.offsetX) << c.desc;
        EXPECT_EQ(made.getOffsetY(), c.offsetY) << c.desc;
        EXPECT_EQ(made.isVisible(), c.visible) << c.desc;
        // The size in pixels is cells times cell size, 40 x 60 in the first case, and zero when a
        // missing size has emptied the grid.
        EXPECT_EQ(made.getSize(),
                  (Ovra::PointF{float(c.width * c.cellWidth), float(c.height * c.cellHeight)}));
    }
}

TEST_F(GridLuaTest, ScriptsReadTheSizesAndReachTheNodes)
{
    Grid& made = make("{ gridWidth = 5, gridHeight = 4, cellWidth = 16, cellHeight = 8 }");
    EXPECT_TRUE(eval("g.count == 20 and g.gridWidth == 5 and g.gridHeight == 4").toBool());
    EXPECT_TRUE(eval("g.cellWidth == 16 and g.cellHeight == 8").toBool());
    EXPECT_TRUE(eval("g:isValid(4, 3) and not g:isValid(5, 0) and not g:isValid(0, -1)").toBool());
    EXPECT_TRUE(eval("type(g:getNode(9, -2)) == 'userdata'").toBool());
    // Column 9 and row -2 are clamped to (4, 0), and the userdata holds the address of the node
    // itself.
    EXPECT_EQ(pointerOf("g:getNode(9, -2)"), made.getNode(4, 0));
    // The four sizes are read-only; "count" has no setter at all, so writing it stores a field.
    run("g.gridWidth = 50 g.cellHeight = 1");
    EXPECT_EQ(made.getGridWidth(), 5);
    EXPECT_EQ(made.getCellHeight(), 8);
    EXPECT_TRUE(eval("g.gridWidth == 5 and getClass('Grid').__setters.count == nil").toBool());
    EXPECT_TRUE(
        eval("getmetatable(g) == getClass('Grid') and getClass('Grid').__parent == getClass('Sprite')")
            .toBool());

    // The global g still refers to this grid, so scripts see the emptied state at once: isValid()
    // is false and getNode() has no node to clamp to.
    made.resize(0, 4, 16, 8);
    EXPECT_TRUE(eval("g:getNode(0, 0) == nil and g.count == 0 and not g:isValid(0, 0)").toBool());
}

TEST_F(GridLuaTest, ANodesTableCarriesItAndTheScriptsGridNodeClass)
{
    Grid& made = make("{ gridWidth = 2, gridHeight = 2, cellWidth = 8, cellHeight = 8 }");
    GridNode* node = made.getNode(1, 1);
    // pushToLua() leaves the node's table on the stack, and popAssign() moves it from there into
    // the global n.
    GridNode::pushToLua(L(), node);
    m_state->getGlobal("n").popAssign();
    EXPECT_TRUE(
        eval("type(n) == 'table' and type(n.__cpp) == 'userdata' and getmetatable(n) == nil").toBool());
    EXPECT_EQ(pointerOf("n.__cpp"), node);

    // No script class GridNode existed for the first table, so it has no metatable. The node is
    // pushed again after the class is created, and the new table gets it.
    run("local c = createClass('GridNode') function c:where() return 'cell' end");
    GridNode::pushToLua(L(), node);
    m_state->getGlobal("n").popAssign();
    EXPECT_TRUE(eval("getmetatable(n) == getClass('GridNode') and n:where() == 'cell'").toBool());
    run("n = nil");
}

class GridNodeLockTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        level->setGrid(Ovra::SmartPtr<Grid>(new Grid(5, 8, 32, 32)));
        currentLevel = level;
    }
    void TearDown() override
    {
        // The global is cleared before the level is dropped, so no later lookup reaches the level
        // through it.
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }
    GridNode& node(int column, int row) { return *level->getGrid()->getNode(column, row); }

    Ovra::SmartPtr<Testing::TestLevel> level;
};

TEST_F(GridNodeLockTest, HandlesCountOnTheCounterOfTheirKindWhileTheyLive)
{
    struct Case
    {
        int kind;
        bool blocking;
    };
    // Kind 1 has no named constant; it shows that every kind tried here other than 0 goes to
    // positionLockCount.
    for (const Case c : {Case{0, true}, Case{2, false}, Case{1, false}}) {
        {
            GridNodeLock lock(c.kind, 3, 6);
            EXPECT_EQ(lock.node, &node(3, 6));
            EXPECT_EQ(node(3, 6).lockCount, c.blocking ? 1 : 0) << c.kind;
            EXPECT_EQ(node(3, 6).positionLockCount, c.blocking ? 0 : 1) << c.kind;
            GridNodeLock copy(lock);
            EXPECT_EQ(copy.node, lock.node);
            // The handle and its copy share one kind, so one counter holds 2 and the other 0.
            EXPECT_EQ(node(3, 6).lockCount + node(3, 6).positionLockCount, 2);
        }
        // Both handles ended with the inner scope, each lowering the counter once.
        EXPECT_EQ(node(3, 6).lockCount, 0);
        EXPECT_EQ(node(3, 6).positionLockCount, 0);
    }
}

TEST_F(GridNodeLockTest, CellsOutsideTheGridOrWithoutAGridCountNothing)
{
    // One column past the right edge, one before the left, and one row past the bottom of the 5 x
    // 8 grid. getNode() would clamp these to edge cells, so the handle has to check isValid()
    // first.
    for (const Ovra::PointI cell : {Ovra::PointI{5, 0}, Ovra::PointI{-1, 3}, Ovra::PointI{0, 8}}) {
        GridNodeLock lock(0, cell.x, cell.y);
        EXPECT_EQ(lock.node, nullptr);
        EXPECT_EQ(lock.x, cell.x);
        // The source holds no node, so the copy takes none either.
        GridNodeLock copy(lock);
        EXPECT_EQ(copy.node, nullptr);
    }
    currentLevel = nullptr;
    GridNodeLock lock(0, 1, 1);
    EXPECT_EQ(lock.node, nullptr);
    // The level is current again while the handle made without it still lives. It does not count
    // afterwards, and its end lowers nothing because its node is null.
    currentLevel = level;
    EXPECT_EQ(node(1, 1).lockCount, 0);
}

TEST_F(GridNodeLockTest, AssignmentMovesTheCountToTheNewCell)
{
    GridNodeLock lock(0, 1, 1);
    // The temporary counts on (2, 2) first, then the assignment gives (1, 1) back and counts on
    // (2, 2) too. When the temporary ends, the 2 there drops to 1.
    lock = GridNodeLock(0, 2, 2);
    EXPECT_EQ(node(1, 1).lockCount, 0);
    EXPECT_EQ(node(2, 2).lockCount, 1);
    const GridNodeLock& same = lock; // a self-assignment the compiler does not see as one
    // Without the check for itself, operator= would release the count, find its own node cleared
    // and not take it again, leaving 0.
    lock = same;
    EXPECT_EQ(node(2, 2).lockCount, 1);
}

TEST_F(GridNodeLockTest, AHandleOutlivingItsGridLeavesTheNewGridAlone)
{
    // The optional lets the test end this handle at a chosen moment, after the grid has been
    // replaced.
    std::optional<GridNodeLock> lock(std::in_place, 0, 2, 3);
    // The new grid has the same size, so (2, 3) is valid in it as well; the remembered serial is
    // what shows that the old count was taken elsewhere.
    level->setGrid(Ovra::SmartPtr<Grid>(new Grid(5, 8, 32, 32)));
    GridNodeLock fresh(0, 2, 3);
    EXPECT_EQ(node(2, 3).lockCount, 1);
    // Lowering by cell alone would take away the count that belongs to the fresh handle and leave
    // 0.
    lock.reset();
    EXPECT_EQ(node(2, 3).lockCount, 1);
    // A copy counts once more on the grid that is current now.
    GridNodeLock copy(fresh);
    EXPECT_EQ(node(2, 3).lockCount, 2);
}

} // namespace
} // namespace Cuv
