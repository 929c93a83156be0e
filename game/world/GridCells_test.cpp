// Tests of the row strings of a level description: what each character marks, rows and columns
// counted by code point and entry, what lies beyond the grid, and the locks they leave.
#include "world/Grid.h"

#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/GridNodeLock.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

class GridCellsTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        level->setGrid(Ovra::SmartPtr<Grid>(new Grid(4, 3, 10, 10)));
        currentLevel = level;
    }
    void TearDown() override
    {
        locks = {};
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }
    Grid& grid() { return *level->getGrid(); }
    // Each cell as one character: the lock count when blocked, "*" slow, "O" area 0, "." none.
    std::string picture()
    {
        std::string rows;
        for (int row = 0; row < grid().getGridHeight(); ++row) {
            if (row > 0)
                rows += '/';
            for (int column = 0; column < grid().getGridWidth(); ++column) {
                const GridNode& node = *grid().getNode(column, row);
                if (node.lockCount > 0)
                    rows += char('0' + node.lockCount);
                else if (node.speedFactor == 0.5f)
                    rows += '*';
                else if (node.areaId == 0)
                    rows += 'O';
                else
                    rows += node.speedFactor == 1.0f && node.areaId == -1 ? '.' : '?';
            }
        }
        return rows;
    }

    Ovra::SmartPtr<Testing::TestLevel> level;
    Ovra::OvVector<GridNodeLock> locks;
};

TEST_F(GridCellsTest, EachCharacterMarksItsCell)
{
    struct Case
    {
        const char* cells;
        const char* picture;
        int locks;
    };
    const Case cases[] = {
        {"{ '#*O.' }", "1*O./..../....", 1},
        {"{ 'X', '.X', '..#X' }", "1.../.1../..11", 4},
        // Columns count code points, so the multi-byte letters take one column each.
        {"{ '\xC3\xA9\xE2\x82\xAC#XX#' }", "..11/..../....", 2},
        // A row that is no string still takes its place.
        {"{ '#', 5, '.#' }", "1.../..../.1..", 2},
        {"{ '#', {}, true, '####' }", "1.../..../....", 1},
        // Rows past the grid's height are ignored.
        {"{ '', '', '', '####' }", "..../..../....", 0},
        {"{ [1] = 'O', [2] = '*', [3] = '@ ?' }", "O.../*.../....", 0},
        {"'####'", "..../..../....", 0},
        {"nil", "..../..../....", 0},
    };
    for (const Case& c : cases) {
        level->setGrid(Ovra::SmartPtr<Grid>(new Grid(4, 3, 10, 10)));
        locks = {};
        Grid::applyCells(eval(c.cells), &grid(), locks);
        EXPECT_EQ(picture(), c.picture) << c.cells;
        EXPECT_EQ(locks.size(), c.locks) << c.cells;
    }
}

TEST_F(GridCellsTest, AnAreaIsSetOnlyOnCellsWithoutOne)
{
    grid().getNode(0, 0)->areaId = 3;
    Grid::applyCells(eval("{ 'OO' }"), &grid(), locks);
    EXPECT_EQ(grid().getNode(0, 0)->areaId, 3);
    EXPECT_EQ(grid().getNode(1, 0)->areaId, 0);
}

TEST_F(GridCellsTest, ABlockedCellOpensOnlyWhenEveryLockIsGiven)
{
    Grid::applyCells(eval("{ '.#' }"), &grid(), locks);
    ASSERT_EQ(locks.size(), 1);
    EXPECT_EQ(locks[0].node, grid().getNode(1, 0));
    EXPECT_EQ(locks[0].kind, GridNodeLock::Blocking);
    {
        // An object standing on the cell blocks it too.
        const GridNodeLock objectLock(GridNodeLock::Blocking, 1, 0);
        EXPECT_EQ(grid().getNode(1, 0)->lockCount, 2);
        locks = {};
        EXPECT_EQ(grid().getNode(1, 0)->lockCount, 1);
    }
    EXPECT_EQ(grid().getNode(1, 0)->lockCount, 0);
}

} // namespace
} // namespace Cuv
