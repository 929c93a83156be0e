// Tests of the object on the walk grid: the obstructed cells following position and
// visibility, the right edge, shared cells, the position lock and the node it stands on.
#include "objects/Object.h"

#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/Grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Checks an object's locks by reading the counters on the grid's nodes, so a test sees what the
// grid really holds. Scripts reach the objects through the globals o and p, while native calls use
// the pointers from make. The object finds its grid through currentLevel, so SetUp installs the
// level before making the object. TearDown drops the objects before the level, so their locks are
// given back while the grid still exists.
class ObjectGridTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        // 5 cells wide, 10 high, 32 pixels each.
        level->setGrid(Ovra::SmartPtr<Grid>(new Grid(5, 10, 32, 32)));
        currentLevel = level;
        object = make("o");
    }
    void TearDown() override
    {
        run("o = nil p = nil");
        kept.clear();
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    Object* make(const char* name)
    {
        SmartPtr<Object> made(new Object());
        // This reference keeps the returned raw pointer valid after the local one goes out of
        // scope.
        kept.push_back(made);
        m_state->getGlobal(name) = made->getLuaObject();
        return made.get();
    }
    // Puts the object inside the cell.
    static void standIn(Object* object, int column, int row)
    {
        // The point lies 5 pixels right of and 20 below the cell's corner, clear of its borders:
        // cell (2, 7) gives (69, 244), which divides by 32 back to column 2, row 7.
        object->setX(column * 32.0f + 5.0f);
        object->setY(row * 32.0f + 20.0f);
    }
    int blocks(int column, int row) { return level->getGrid()->getNode(column, row)->lockCount; }
    int claims(int column, int row) { return level->getGrid()->getNode(column, row)->positionLockCount; }
    // The cells with any obstruction, as {column, row, count}.
    std::vector<std::vector<int>> blocked()
    {
        // Cells are gathered row by row, left to right, so expected lists must use that order.
        std::vector<std::vector<int>> cells;
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 5; ++column)
                if (int count = blocks(column, row))
                    cells.push_back({column, row, count});
        return cells;
    }

    SmartPtr<Testing::TestLevel> level;
    std::vector<SmartPtr<Object>> kept;
    Object* object = nullptr;
};

using Cells = std::vector<std::vector<int>>;

TEST_F(ObjectGridTest, ObstructionsFollowTheObjectAndStopAtTheGridsEdge)
{
    standIn(object, 2, 7);
    run("o.obstructs = { { 0, 0 }, { 1, 0 } }");
    standIn(object, 1, 7);
    EXPECT_EQ(blocked(), (Cells{{1, 7, 1}, {2, 7, 1}}));
    standIn(object, 3, 7);
    EXPECT_EQ(blocked(), (Cells{{3, 7, 1}, {4, 7, 1}}));
    EXPECT_EQ(object->getGridLocks().size(), 2);
    // At the right edge only the object's own cell is inside.
    standIn(object, 4, 7);
    // The offset {1, 0} leads to column 5, past the last column 4, so onPositionChanged skips it.
    EXPECT_EQ(blocked(), (Cells{{4, 7, 1}}));
    EXPECT_EQ(object->getGridLocks().size(), 1);
    run("o.obstructs = false");
    EXPECT_EQ(blocked(), Cells{});
}

TEST_F(ObjectGridTest, TheSpecifiedMoveFromCellFourToSix)
{
    // A wider grid, so both cells of both places fit.
    level->setGrid(Ovra::SmartPtr<Grid>(new Grid(10, 10, 32, 32)));
    object->setup(eval("{ obstructs = { { 0, 0 }, { 1, 0 } } }"));
    standIn(object, 4, 7);
    EXPECT_EQ(blocks(4, 7), 1);
    EXPECT_EQ(blocks(5, 7), 1);
    // Old columns 4 and 5 and new columns 6 and 7 do not overlap, so a lock left behind would show
    // as a count of 1.
    standIn(object, 6, 7);
    EXPECT_EQ(blocks(4, 7), 0);
    EXPECT_EQ(blocks(5, 7), 0);
    EXPECT_EQ(blocks(6, 7), 1);
    EXPECT_EQ(blocks(7, 7), 1);
}

TEST_F(ObjectGridTest, HidingGivesTheCellsBackUnlessAlwaysLock)
{
    standIn(object, 1, 2);
    run("o.obstructs = { { 0, 0 }, { 1, 0 } }");
    struct Case
    {
        bool alwaysLock;
        Cells hidden;
    };
    for (const Case& c : {Case{false, Cells{}}, Case{true, Cells{{1, 2, 1}, {2, 2, 1}}}}) {
        // Set before hiding, since the flag is read when the visibility changes.
        object->setAlwaysLock(c.alwaysLock);
        object->setVisible(false);
        EXPECT_EQ(blocked(), c.hidden) << c.alwaysLock;
        // Showing releases the held locks before taking them again, so the counts stay 1 even when
        // hiding kept them; without that release they would read 2.
        object->setVisible(true);
        EXPECT_EQ(blocked(), (Cells{{1, 2, 1}, {2, 2, 1}})) << c.alwaysLock;
    }
}

TEST_F(ObjectGridTest, TwoObjectsShareACellAndDestroyingOneLeavesTheOther)
{
    Object* other = make("p");
    for (Object* each : {object, other}) {
        standIn(each, 2, 2);
        each->setObstructs(eval("{ { 0, 0 } }"));
    }
    EXPECT_EQ(blocks(2, 2), 2);
    // The global p and the last entry of kept both refer to the second object, so both must let
    // go; other must not be used afterwards.
    run("p = nil");
    kept.pop_back();
    EXPECT_EQ(blocks(2, 2), 1);
}

TEST_F(ObjectGridTest, ThePositionLockClaimsTheCellUnderItsTargetOnly)
{
    struct Case
    {
        const char* target;
        int column, row; // -1: no claim anywhere
    };
    // Cells are 32 pixels, so (40, 70) is column 1, row 2 and (150, 300) is column 4, row 9. The
    // grid is 160 pixels wide: 170 and -40 lie outside and must not be claimed as the nearest edge
    // cell. The case {0, 0} stays last because its claim is checked again after the loop.
    const Case cases[] = {{"{ 40, 70 }", 1, 2},    {"{ x = 150, y = 300 }", 4, 9},
                          {"{ 170, 10 }", -1, -1}, {"{ -40, 10 }", -1, -1},
                          {"nil", -1, -1},         {"{ 0, 0 }", 0, 0}};
    for (const Case& c : cases) {
        run((std::string("o.positionLock = ") + c.target).c_str());
        // The sum over the whole grid also shows that the previous case's claim was given back.
        int total = 0;
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 5; ++column)
                total += claims(column, row);
        EXPECT_EQ(total, c.column < 0 ? 0 : 1) << c.target;
        if (c.column >= 0) {
            EXPECT_EQ(claims(c.column, c.row), 1) << c.target;
        }
        EXPECT_EQ(blocked(), Cells{});
    }
    // Moving the object leaves the claim where it is.
    standIn(object, 3, 3);
    EXPECT_EQ(claims(0, 0), 1);
}

TEST_F(ObjectGridTest, LocksOnAReplacedGridAreLeftAloneWhenGivenBack)
{
    standIn(object, 1, 1);
    run("o.obstructs = { { 0, 0 } } o.positionLock = { 40, 40 }");
    // The locks were counted on the old grid's nodes, so giving them back must leave the new
    // counters at 0 instead of taking them to -1.
    level->setGrid(Ovra::SmartPtr<Grid>(new Grid(5, 10, 32, 32)));
    run("o.positionLock = nil o.obstructs = {}");
    EXPECT_EQ(blocks(1, 1), 0);
    EXPECT_EQ(claims(1, 1), 0);
}

TEST_F(ObjectGridTest, TheGridNodeIsTheCellOfTheFloorPosition)
{
    object->setX(95.0f);
    object->setY(40.0f);
    EXPECT_EQ(object->getGridNode(), level->getGrid()->getNode(2, 1));
    // Held to the grid.
    object->setX(900.0f);
    // 900 / 32 would be column 28, which is held to the last column, 4.
    EXPECT_EQ(object->getGridNode(), level->getGrid()->getNode(4, 1));
    currentLevel = nullptr;
    EXPECT_EQ(object->getGridNode(), nullptr);
    currentLevel = level;
}

TEST_F(ObjectGridTest, WithoutALevelNothingIsLockedAndACopyHoldsNoLocks)
{
    currentLevel = nullptr;
    standIn(object, 1, 1);
    run("o.obstructs = { { 0, 0 } }");
    EXPECT_TRUE(object->getGridLocks().empty());
    currentLevel = level;
    // Installing a level does not notify the object, so its cells are taken at the next position
    // change, called by hand here.
    object->onPositionChanged();
    EXPECT_EQ(blocks(1, 1), 1);
    // The copy takes over the offsets but no locks, so the cell's count stays 1 until the copy
    // itself is moved or shown.
    SmartPtr<Object> copy(new Object(*object));
    EXPECT_TRUE(copy->getGridLocks().empty());
    EXPECT_EQ(blocks(1, 1), 1);
}

} // namespace
} // namespace Cuv
