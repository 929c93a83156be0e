// Tests of the A* path finder: routes over open and walled grids, the price of turns and of
// other walkers' cells, the answers given without searching, the heap's choice between equal
// routes, and a finder reused across searches and across the wrap of its generation stamps.
#include "world/PathFinder.h"

#include "testing/ClassBridgeTesting.h"
#include "testing/GridWalkTesting.h"
#include "testing/LevelTesting.h"
#include "world/Grid.h"
#include "world/GridNodeLock.h"
#include "world/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::PointI;
using Cells = std::vector<PointI>;

class PathFinderTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
    }
    void TearDown() override
    {
        locks = {};
        currentLevel = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }
    // A grid of 10-pixel cells drawn by row strings ("#" blocked).
    Grid& map(const char* rows, int width, int height, PointI offset = {})
    {
        locks = {};
        level->setGrid(Ovra::SmartPtr<Grid>(new Grid(width, height, 10, 10, offset.x, offset.y)));
        Grid::applyCells(eval(rows), level->getGrid(), locks);
        return *level->getGrid();
    }
    GridNode* node(int column, int row) { return level->getGrid()->getNode(column, row); }
    Cells cellsOf(const Path& path)
    {
        Cells cells;
        for (const PointF& point : path)
            cells.push_back(level->getGrid()->cellAt(point));
        return cells;
    }
    // The route's cells, empty when there is none.
    Cells route(PathFinderAStar& finder, PointI from, PointI to)
    {
        Path path;
        const bool found = finder.find(level.get(), node(from.x, from.y), node(to.x, to.y), path);
        EXPECT_EQ(found, !path.empty());
        return cellsOf(path);
    }
    Cells route(PointI from, PointI to)
    {
        PathFinderAStar finder;
        return route(finder, from, to);
    }

    Ovra::SmartPtr<Testing::TestLevel> level;
    // Other walkers on the way, as the grid sees them.
    Testing::FakeWalks walks;
    Ovra::OvVector<GridNodeLock> locks;
};

TEST_F(PathFinderTest, AStraightCorridorYieldsTheCentreOfEveryCell)
{
    map("{ '######', '......', '######' }", 6, 3);
    PathFinderAStar finder;
    Path path;
    ASSERT_TRUE(finder.find(level.get(), node(0, 1), node(5, 1), path));
    ASSERT_EQ(path.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(path[i], (PointF{i * 10.0f + 5.0f, 15.0f})) << i;
    EXPECT_EQ(route({4, 1}, {1, 1}), (Cells{{4, 1}, {3, 1}, {2, 1}, {1, 1}}));
}

TEST_F(PathFinderTest, TheRouteWithFewerTurnsWinsBetweenEqualLengths)
{
    // Five steps either way; across the top and down the side turns once, the others more.
    map("{ '....', '..#.', '#...' }", 4, 3);
    EXPECT_EQ(route({0, 0}, {3, 2}), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}}));
    // Seven steps either way: along the top and down the side turns once, the stairs three times.
    map("{ '.....', '.###.', '...#.', '.#...' }", 5, 4);
    const Cells way = route({0, 0}, {4, 3});
    EXPECT_EQ(way, (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}}));
}

TEST_F(PathFinderTest, ABlockedGoalOrTheStartItselfAnswersFalseAndLeavesThePath)
{
    map("{ '...', '...' }", 3, 2);
    const GridNodeLock goalLock(GridNodeLock::Blocking, 1, 0);
    struct Case
    {
        PointI from, to;
    };
    for (const Case c : {Case{{0, 0}, {1, 0}}, Case{{2, 1}, {1, 0}}, Case{{2, 1}, {2, 1}}}) {
        PathFinderAStar finder;
        Path path{{-1.0f, -2.0f}};
        EXPECT_FALSE(finder.find(level.get(), node(c.from.x, c.from.y), node(c.to.x, c.to.y), path));
        EXPECT_EQ(cellsOf(path), (Cells{level->getGrid()->cellAt({-1.0f, -2.0f})}));
        // Nothing was searched: the next search still starts from the first stamps.
        EXPECT_EQ(finder.getOpenGeneration(), 1u);
    }
    // Nodes that are not the level's grid's, and no level at all.
    PathFinderAStar finder;
    Path path;
    Grid other(3, 2, 10, 10);
    EXPECT_FALSE(finder.find(level.get(), other.getNode(0, 0), node(2, 1), path));
    EXPECT_FALSE(finder.find(level.get(), node(0, 0), other.getNode(2, 1), path));
    EXPECT_FALSE(finder.find(nullptr, node(0, 0), node(2, 1), path));
    EXPECT_FALSE(finder.find(level.get(), nullptr, node(2, 1), path));
    EXPECT_TRUE(path.empty());
}

TEST_F(PathFinderTest, ABlockedStartIsStillLeftButAWalledOffGoalIsNeverReached)
{
    map("{ '#..', '...', '.##', '#.#' }", 3, 4);
    EXPECT_EQ(route({0, 0}, {0, 2}), (Cells{{0, 0}, {0, 1}, {0, 2}}));
    PathFinderAStar finder;
    EXPECT_TRUE(route(finder, {2, 1}, {1, 3}).empty());
    // The whole region on the start's side was searched.
    EXPECT_EQ(finder.getExpandedCount(), 6);
}

TEST_F(PathFinderTest, WalkersOnTheWayMakeTheOtherEqualRouteWin)
{
    map("{ '.....', '.....', '.....', '.....', '.....' }", 5, 5);
    const Cells alone = route({0, 0}, {4, 4});
    ASSERT_EQ(alone.size(), 9u);
    // Someone walking along that route now: the mirrored route turns as often and is cheaper.
    auto walker = walks.add();
    for (const PointI cell : alone)
        walker->getPath().pushBack(level->getGrid()->getCellCenter(cell.x, cell.y));
    walker->setMoving(true);
    const Cells aside = route({0, 0}, {4, 4});
    ASSERT_EQ(aside.size(), 9u);
    for (size_t i = 0; i < aside.size(); ++i)
        EXPECT_EQ(aside[i], (PointI{alone[i].y, alone[i].x})) << i;
    // Standing still, the walker is no obstacle.
    walker->setMoving(false);
    EXPECT_EQ(route({0, 0}, {4, 4}), alone);
}

TEST_F(PathFinderTest, CentresFollowTheGridsOffset)
{
    map("{}", 10, 10, {2, 3});
    PathFinderAStar finder;
    Path path;
    ASSERT_TRUE(finder.find(level.get(), node(2, 3), node(4, 3), path));
    EXPECT_EQ(path[0], (PointF{5.0f, 5.0f}));
    EXPECT_EQ(path[path.size() - 1], (PointF{25.0f, 5.0f}));
}

TEST_F(PathFinderTest, BetweenEqualRoutesTheRisingPushPicksTheWayDownFirst)
{
    // Across-then-down and down-then-across cost the same. The last cell before the goal on the
    // second way is pushed with the total of the first way's cell at the heap's top, and a
    // pushed cell rises above an equal ancestor, so it is taken first and reaches the goal.
    map("{}", 3, 3);
    EXPECT_EQ(route({0, 0}, {2, 2}), (Cells{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}));
}

TEST_F(PathFinderTest, OneFinderServesSearchAfterSearch)
{
    map("{ '........', '.####...', '....#.#.', '.##.#.#.', '....#...' }", 8, 5);
    const PointI queries[][2] = {{{0, 0}, {7, 4}}, {{3, 4}, {5, 2}}, {{0, 4}, {7, 0}}, {{7, 4}, {0, 0}}};
    // On a thread where no finder has been yet, so the first one starts at the first generation
    // (later ones take over the generations of the last finder gone).
    std::thread([&] {
        PathFinderAStar reused;
        for (int round = 0; round < 3; ++round)
            for (const auto& query : queries) {
                // The reused finder searches first: its first search takes its memory.
                const Cells found = route(reused, query[0], query[1]);
                EXPECT_EQ(found, route(query[0], query[1])) << round << ": " << query[0].x << "," << query[0].y;
            }
        EXPECT_EQ(reused.getOpenGeneration(), 1u + 2 * 12);
        EXPECT_EQ(reused.getClosedGeneration(), 2u + 2 * 12);
    }).join();
}

TEST_F(PathFinderTest, LocksTakenOrReleasedBetweenSearchesOnOneFinderCount)
{
    // A corridor with one door; a reused finder must see the door close and open again, and a
    // cell released after the last search is walkable at once.
    map("{ '.....', '####.', '.....' }", 5, 3);
    PathFinderAStar reused;
    const Cells through = route(reused, {0, 0}, {0, 2});
    ASSERT_EQ(through.size(), 11u);
    {
        const GridNodeLock door(GridNodeLock::Blocking, 4, 1);
        EXPECT_TRUE(route(reused, {0, 0}, {0, 2}).empty());
        EXPECT_TRUE(route(reused, {0, 2}, {0, 0}).empty());
    }
    EXPECT_EQ(route(reused, {0, 0}, {0, 2}), through);
    node(0, 1)->lockCount = 0;
    EXPECT_EQ(route(reused, {0, 0}, {0, 2}), (Cells{{0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(PathFinderTest, TheStampsAreClearedWhenTheGenerationsWrap)
{
    map("{ '......', '.####.', '......' }", 6, 3);
    PathFinderAStar finder;
    const Cells first = route(finder, {0, 0}, {5, 2});
    ASSERT_FALSE(first.empty());
    // Two searches from the top: the second takes the counters past it.
    finder.setGenerations(0xFFFFFFFBu, 0xFFFFFFFCu);
    EXPECT_EQ(route(finder, {5, 0}, {0, 2}), route({5, 0}, {0, 2}));
    EXPECT_EQ(finder.getClosedGeneration(), 0xFFFFFFFEu);
    EXPECT_EQ(route(finder, {0, 2}, {5, 0}), route({0, 2}, {5, 0}));
    EXPECT_EQ(finder.getOpenGeneration(), 1u);
    EXPECT_EQ(finder.getClosedGeneration(), 2u);
    // The first generation's stamps are gone, so its cells are neither open nor closed now.
    EXPECT_EQ(route(finder, {0, 0}, {5, 2}), first);
    EXPECT_EQ(route(finder, {3, 0}, {3, 2}), route({3, 0}, {3, 2}));
}

// A finder made after another is gone, on the same thread, takes over its memory with its
// generations instead of clearing a grid's worth of records; the stale stamps of the searches
// before change no route, whatever grid they were made on.
TEST_F(PathFinderTest, ANewFinderTakesOverTheMemoryOfTheLastOneGone)
{
    map("{ '..........', '.########.', '..........', '.########.', '..........' }", 10, 5);
    const std::vector<std::pair<PointI, PointI>> queries = {
        {{0, 0}, {9, 4}}, {{9, 0}, {0, 4}}, {{4, 2}, {0, 0}}, {{9, 4}, {5, 0}}};
    // Each query on a thread of its own: a finder there starts with cleared memory.
    std::vector<Cells> fresh;
    for (const auto& [from, to] : queries) {
        std::thread([&, from = from, to = to] { fresh.push_back(route(from, to)); }).join();
        ASSERT_FALSE(fresh.back().empty());
    }
    uint32_t nextOpen = 0;
    {
        PathFinderAStar first;
        for (const auto& [from, to] : queries)
            route(first, from, to);
        nextOpen = first.getOpenGeneration();
    }
    PathFinderAStar second;
    EXPECT_EQ(route(second, queries[0].first, queries[0].second), fresh[0]);
    EXPECT_EQ(second.getOpenGeneration(), nextOpen + 2);
    // A smaller grid next, the memory of the larger one taken over all the same.
    map("{ '.....', '.###.', '.....' }", 5, 3);
    PathFinderAStar third;
    EXPECT_EQ(route(third, {0, 0}, {4, 2}), (Cells{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}));
    map("{ '..........', '.########.', '..........', '.########.', '..........' }", 10, 5);
    for (size_t i = 0; i < queries.size(); ++i) {
        PathFinderAStar finder;
        EXPECT_EQ(route(finder, queries[i].first, queries[i].second), fresh[i]) << i;
    }
}

TEST_F(PathFinderTest, ManySearchesKeepTheirRoutesAndTheirWork)
{
    // Rooms with doors, scattered blocks and two walkers; every route's cells and every
    // search's expanded count folded into one number. Any change to the costs, the estimate or
    // the heap's choice between equal totals changes it.
    std::string rows = "{";
    uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int y = 0; y < 30; ++y) {
        std::string row;
        for (int x = 0; x < 40; ++x) {
            const bool wall = (x % 13 == 12 && y % 10 != 5) || (y % 11 == 10 && x % 7 != 3);
            row += wall || next() % 100 < 12 ? '#' : '.';
        }
        rows += "'" + row + "',";
    }
    Grid& grid = map((rows + "}").c_str(), 40, 30);
    for (int k = 0; k < 2; ++k) {
        auto walker = walks.add();
        walker->getPath().pushBack(grid.getCellCenter(2 + k, 3));
        walker->getPath().pushBack(grid.getCellCenter(30 - k, 3));
        walker->getPath().pushBack(grid.getCellCenter(30 - k, 25));
        walker->setMoving(true);
    }
    PathFinderAStar reused;
    uint64_t sum = 1469598103934665603ull;
    const auto fold = [&sum](int64_t value) {
        sum = (sum ^ static_cast<uint64_t>(value)) * 1099511628211ull;
    };
    for (int query = 0; query < 300; ++query) {
        const int fromX = next() % 40, fromY = next() % 30, toX = next() % 40, toY = next() % 30;
        PathFinderAStar fresh;
        PathFinderAStar& finder = query % 2 ? reused : fresh;
        for (const PointI cell : route(finder, {fromX, fromY}, {toX, toY}))
            fold(cell.y * 40 + cell.x);
        fold(finder.getExpandedCount());
    }
    EXPECT_EQ(sum, 6187400918858855913ull);
}

TEST(PathFinderHeuristicTest, AlongAnAxisTheDistanceOffItOneTurnMore)
{
    struct Case
    {
        int goalX, goalY, x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {3, 3, 3, 0, 3}, {3, 3, 7, 3, 4}, {3, 3, 3, 3, 0}, {0, 0, 2, 5, 107}, {5, 1, 0, 4, 108}};
    for (const Case& c : cases) {
        GridNode goal;
        goal.x = c.goalX;
        goal.y = c.goalY;
        GridNode node;
        node.x = c.x;
        node.y = c.y;
        EXPECT_EQ(PathFinderAStar::heuristic(goal, node), c.expected) << c.x << "," << c.y;
    }
}

} // namespace
} // namespace Cuv
