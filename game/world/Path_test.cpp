// Tests of paths: finding one between two targets and smoothing it (straight runs, slants
// and rounded corners), with the settings read key by key from a character's table, the
// global "pathSettings" and the defaults.
#include "world/Path.h"

#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/TaskTesting.h"
#include "world/Grid.h"
#include "world/PathFinder.h"
#include "world/Target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Points = std::vector<PointF>;

// Builds a path by appending the points in order, so a case can state its input as a plain list of
// points.
Path pathOf(const Points& points)
{
    Path path;
    for (const PointF& point : points)
        path.pushBack(point);
    return path;
}

// Copies the path out as a vector, so one EXPECT_EQ checks the count, the order and every point
// together.
Points pointsOf(const Path& path)
{
    return Points(path.begin(), path.end());
}

// Sets only the two switches. The limits and the radius keep what a default PathSettings holds,
// and the numbers in the cases below depend on those values.
PathSettings switches(bool slanting, bool rounding)
{
    PathSettings settings;
    settings.doSlanting = slanting;
    settings.doRounding = rounding;
    return settings;
}

float distance(const PointF& a, const PointF& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(PathSmoothTest, StraightRunsShrinkToTheirCorners)
{
    struct Case
    {
        const char* what;
        Points in;
        Points out;
    };
    // With both switches off only the joining of runs is left. In the first case (30, 10) shares
    // its y with both neighbours and goes, while (50, 10) shares y with one and x with the other
    // and stays. An offset of 0.0001 is enough to break a run.
    const Case cases[] = {
        {"a run then a turn", {{10, 10}, {30, 10}, {50, 10}, {50, 30}}, {{10, 10}, {50, 10}, {50, 30}}},
        {"a vertical run", {{5, 0}, {5, 10}, {5, 20}, {5, 30}}, {{5, 0}, {5, 30}}},
        {"a staircase keeps every corner",
         {{0, 0}, {10, 0}, {10, 10}, {20, 10}},
         {{0, 0}, {10, 0}, {10, 10}, {20, 10}}},
        {"equality is exact", {{0, 0}, {10, 0.0001f}, {20, 0}}, {{0, 0}, {10, 0.0001f}, {20, 0}}},
        {"two points", {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        Path path = pathOf(c.in);
        path.smooth(switches(false, false));
        EXPECT_EQ(pointsOf(path), c.out) << c.what;
    }
}

TEST(PathSmoothTest, SlantingJoinsOnlySmallShallowJogs)
{
    struct Case
    {
        const char* what;
        Points in;
        Points out;
    };
    // The first case lies on two limits at once, a drift of 10 and a slope of 1/12, so both are
    // inclusive. With a drift of 11 over 160 the slope is only about 0.069, so it is the drift
    // that keeps the corners. In the last case (80, 10) is refused with a slope of 1/8, yet (130,
    // 10) after it passes with 1/13: the search for an end must go on past a refusal.
    const Case cases[] = {
        // A drift of 10 over 120: the slope is exactly 1/12 and every dropped point lies
        // within 12 pixels of the new segment.
        {"a shallow staircase becomes one segment",
         {{0, 0}, {60, 0}, {60, 10}, {120, 10}},
         {{0, 0}, {120, 10}}},
        {"a drift beyond 10 on both axes stays",
         {{0, 0}, {80, 0}, {80, 11}, {160, 11}},
         {{0, 0}, {80, 0}, {80, 11}, {160, 11}}},
        {"a slope above 1/12 stays",
         {{0, 0}, {50, 0}, {50, 10}, {100, 10}},
         {{0, 0}, {50, 0}, {50, 10}, {100, 10}}},
        // The end point passes, but the corner (200, 0) lies 13.3 pixels from the segment.
        {"a point dropped too far away stays",
         {{0, 0}, {200, 0}, {200, 20}, {300, 20}},
         {{0, 0}, {200, 0}, {200, 20}, {300, 20}}},
        {"the farthest acceptable end wins",
         {{0, 0}, {40, 0}, {40, 5}, {80, 5}, {80, 10}, {130, 10}, {130, 100}},
         {{0, 0}, {130, 10}, {130, 100}}},
    };
    for (const Case& c : cases) {
        Path path = pathOf(c.in);
        path.smooth(switches(true, false));
        EXPECT_EQ(pointsOf(path), c.out) << c.what;
    }
}

TEST(PathSmoothTest, ARightAngleBecomesAQuarterCircle)
{
    struct Case
    {
        float leg;
        float radius;
    };
    // A leg of 100 leaves room for the full radius of 25. A leg of 30 cuts it to half the leg, 15.
    for (const Case c : {Case{100, 25}, Case{30, 15}}) {
        const PointF corner{100, 0};
        Path path = pathOf({{100 - c.leg, 0}, corner, {100, c.leg}});
        path.smooth(switches(false, true));
        // A quarter turn of pi/2 in steps of pi/8 makes four steps and so five arc points. They
        // replace the corner, and the two ends stay.
        ASSERT_EQ(path.size(), 7) << "the ends and 5 arc points, leg " << c.leg;
        EXPECT_EQ(path[0], (PointF{100 - c.leg, 0}));
        EXPECT_EQ(path[6], (PointF{100, c.leg}));
        // The centre lies one radius from both legs: (75, 25) for the long leg, (85, 15) for the
        // short one.
        const PointF centre{100 - c.radius, c.radius};
        for (int i = 1; i <= 5; ++i)
            EXPECT_NEAR(distance(path[i], centre), c.radius, 1e-4) << "arc point " << i << ", leg " << c.leg;
        // The arc begins and ends where it touches the legs, for radius 25 at (75, 0) and (100,
        // 25).
        EXPECT_NEAR(path[1].x, 100 - c.radius, 1e-4);
        EXPECT_NEAR(path[1].y, 0, 1e-4);
        EXPECT_NEAR(path[5].x, 100, 1e-4);
        EXPECT_NEAR(path[5].y, c.radius, 1e-4);
        // Equal steps of pi/8 around the centre.
        EXPECT_NEAR(distance(path[2], corner), distance(path[4], corner), 1e-4);
    }
}

TEST(PathSmoothTest, CornersThatCannotBeRoundedAreKept)
{
    struct Case
    {
        const char* what;
        Points in;
        Points out;
    };
    // Each path must come out as it went in. The doubled first point stays, since a segment of no
    // length has no direction to build an arc from. The middle of the slanted line stays too: only
    // runs along an axis are shortened.
    const Case cases[] = {
        {"a corner on a segment of no length", {{0, 0}, {0, 0}, {40, 30}}, {{0, 0}, {0, 0}, {40, 30}}},
        // Parallel normals cross nowhere.
        {"a slanted straight line", {{0, 0}, {10, 10}, {20, 20}}, {{0, 0}, {10, 10}, {20, 20}}},
        {"a turn back on itself", {{0, 0}, {10, 10}, {0, 0}}, {{0, 0}, {10, 10}, {0, 0}}},
        {"two points", {{0, 0}, {40, 30}}, {{0, 0}, {40, 30}}},
    };
    for (const Case& c : cases) {
        Path path = pathOf(c.in);
        path.smooth(PathSettings());
        EXPECT_EQ(pointsOf(path), c.out) << c.what;
    }
}

TEST(PathSmoothTest, TheArcNeverUsesAlreadyRoundedNeighbours)
{
    // Two corners 40 apart: each arc has radius 20 and is built from the original corners.
    Path path = pathOf({{0, 0}, {100, 0}, {100, 40}, {200, 40}});
    path.smooth(switches(false, true));
    // Two ends and two arcs of five points each.
    ASSERT_EQ(path.size(), 12);
    EXPECT_NEAR(path[1].x, 80, 1e-4);
    // The arcs meet halfway along the shared segment, at y 20, and both keep their point there.
    // Had the second arc been built from the end of the first, its leg would be 20 and its radius
    // 10, and path[6].y would be 30.
    EXPECT_NEAR(path[5].y, 20, 1e-4);
    EXPECT_NEAR(path[6].y, 20, 1e-4);
    EXPECT_NEAR(path[10].x, 120, 1e-4);
}

class PathSettingsTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    Ovra::LuaVar table(const char* code) { return eval(code); }
    // Replaces the whole global table, so no key of an earlier call is left; "nil" removes it.
    void setGlobal(const char* code) { m_state->getGlobal("pathSettings") = eval(code); }
};

TEST_F(PathSettingsTest, EachKeyComesFromTheCharacterThenTheGlobalThenTheDefault)
{
    // No character table and no global set yet, so every value read here is a default. The last
    // one is pi/8, the step that gives a right angle its five arc points.
    const PathSettings defaults = PathSettings::read(Ovra::LuaVar());
    EXPECT_TRUE(defaults.doSlanting);
    EXPECT_TRUE(defaults.doRounding);
    EXPECT_EQ(defaults.maxAxisDelta, 10.0f);
    EXPECT_EQ(defaults.maxPointDelta, 12.0f);
    EXPECT_EQ(defaults.maxSlope, 0.083333336f);
    EXPECT_EQ(defaults.roundingRadius, 25.0f);
    EXPECT_EQ(defaults.anglePerArcPoint, 0.3926991f);

    // The three sources are told apart by key: doRounding is in both tables, maxAxisDelta only in
    // the character's, roundingRadius only in the global. The text in maxSlope counts as a missing
    // key, so the default shows through.
    setGlobal("{doRounding = true, roundingRadius = 40, maxSlope = 'steep'}");
    PathSettings settings = PathSettings::read(table("{doRounding = false, maxAxisDelta = 4}"));
    EXPECT_FALSE(settings.doRounding) << "the character's own false wins over the global true";
    EXPECT_EQ(settings.maxAxisDelta, 4.0f);
    EXPECT_EQ(settings.roundingRadius, 40.0f) << "a key the character lacks comes from the global";
    EXPECT_EQ(settings.maxSlope, 0.083333336f) << "a text is no number";

    // In Lua the text 'false' is true as a condition. The global is false here so that a plain
    // truth test on the character's value would give the wrong answer.
    setGlobal("{doRounding = false}");
    settings = PathSettings::read(table("{doRounding = 'false'}"));
    EXPECT_FALSE(settings.doRounding) << "the text 'false' is ignored, the global holds";
    setGlobal("nil");
    settings = PathSettings::read(table("{doRounding = 'false'}"));
    EXPECT_TRUE(settings.doRounding) << "and without a global the default";
    // A value that is no table at all is accepted too. The global is still nil from above, so the
    // default answers.
    settings = PathSettings::read(eval("false"));
    EXPECT_TRUE(settings.doRounding);
}

TEST_F(PathSettingsTest, ACharacterTurningRoundingOffKeepsItsCorners)
{
    setGlobal("{doRounding = true, doSlanting = true}");
    Path path = pathOf({{0, 0}, {100, 0}, {100, 100}});
    path.smooth(table("{doRounding = false}"));
    EXPECT_EQ(pointsOf(path), (Points{{0, 0}, {100, 0}, {100, 100}}));
    // The first smoothing left all three points, so this one starts from the same corner. The text
    // is ignored, the global turns rounding on, and the corner becomes five arc points between the
    // two ends.
    path.smooth(table("{doRounding = 'false'}"));
    EXPECT_EQ(path.size(), 7);
}

// Counts its searches and finds the straight line of cell centres it was given.
class FakeFinder : public PathFinder
{
public:
    // Ignores the level and the nodes, and reports success exactly when it was given a route. The
    // count shows whether a caller asked at all.
    bool find(Level*, GridNode*, GridNode*, Path& path) override
    {
        ++searches;
        for (const PointF& point : route)
            path.pushBack(point);
        return !route.empty();
    }
    int searches = 0;
    Points route;
};

class PathFindTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        tasks = Ovra::SmartPtr<Testing::FakeTaskSystem>(new Testing::FakeTaskSystem());
        level->setTaskSystem(tasks);
        // Ten by ten cells of 10 pixels, so the point (15, 5) is the centre of cell (1, 0).
        level->setGrid(Ovra::SmartPtr<Grid>(new Grid(10, 10, 10, 10)));
        currentLevel = level;
    }
    void TearDown() override
    {
        // The references are dropped before the base fixture is torn down; as members they would
        // otherwise last until the destructor, which runs after it.
        currentLevel = nullptr;
        level = nullptr;
        tasks = nullptr;
        ClassBridgeFixture::TearDown();
    }

    Ovra::SmartPtr<Testing::TestLevel> level;
    Ovra::SmartPtr<Testing::FakeTaskSystem> tasks;
};

TEST_F(PathFindTest, NothingIsSearchedWithoutALevelOrAValidTarget)
{
    FakeFinder finder;
    // With a route ready, this finder would answer true if it were asked, so each false below
    // comes from the checks made before the search.
    finder.route = {{5, 5}, {15, 5}};
    const Target here = Target::atPoint({5, 5});
    Path path;
    EXPECT_FALSE(path.find(finder, level.get(), Target(), here));
    EXPECT_FALSE(path.find(finder, level.get(), here, Target::nowhere()));
    EXPECT_FALSE(path.find(finder, nullptr, here, here));
    EXPECT_EQ(finder.searches, 0);
    EXPECT_TRUE(path.empty());

    // Now both targets and the level are valid: the finder is asked once, and its failure is
    // passed on.
    finder.route.clear();
    EXPECT_FALSE(path.find(finder, level.get(), here, Target::atPoint({15, 5})));
    EXPECT_EQ(finder.searches, 1);
}

TEST_F(PathFindTest, AFoundPathStartsExactlyAndEndsRounded)
{
    PathFinderAStar finder;
    // The targets lie in cells (0, 0) and (4, 2), both away from the cell centres, so the ends can
    // be told from the points between.
    Path path;
    ASSERT_TRUE(
        path.find(finder, level.get(), Target::atPoint({3.25f, 4.75f}), Target::atPoint({42.5f, 27.5f})));
    ASSERT_GE(path.size(), 2);
    EXPECT_EQ(path.front(), (PointF{3.25f, 4.75f}));
    // Only x tells the rounding rule: 42.5 would become 43 if halves went up, while 27.5 becomes
    // 28 either way.
    EXPECT_EQ(path.back(), (PointF{42, 28})) << "halves round to even";
    // The route has to turn at least once, and a rounded corner would put arc points off the
    // centres, so this also shows that finding alone rounds no corner.
    for (int i = 1; i + 1 < path.size(); ++i) {
        EXPECT_EQ(std::fmod(path[i].x, 10.0f), 5.0f) << "cell centres between the ends";
        EXPECT_EQ(std::fmod(path[i].y, 10.0f), 5.0f) << "cell centres between the ends";
    }
}

} // namespace
} // namespace Cuv
