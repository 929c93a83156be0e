// Tests of the walk along a polygon: constant speed over segments of any length, corners
// written when passed, closed paths ending on their first point, repeated walks, and the walk
// held to the path for empty paths and for fractions outside 0..1.
#include "modifiers/ModifierLocationPolygonicPath.h"

#include "core/Formatting.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// Every location handed to the client, as "x,y".
struct WalkingNode : GameNode
{
    void setLocationSeen()
    {
        seen.push_back(doubleToShortString(getX()).bytes() + "," + doubleToShortString(getY()).bytes());
    }
    // Logs one entry per write of y, after the base setter so that getY() gives the new value. The
    // expected logs count on x being written before y: the other way round an entry would pair the
    // new y with the old x.
    void setY(float y) override
    {
        GameNode::setY(y);
        setLocationSeen();
    }
    Log seen;
};

std::shared_ptr<const PolygonF> polygon(std::initializer_list<PointF> points, bool closed)
{
    auto path = std::make_shared<PolygonF>();
    // The points are added in the order given, which is the order the walk visits them.
    for (const PointF& p : points)
        path->addVertex(p.x, p.y);
    path->setClosed(closed);
    return path;
}

class PathTest : public Testing::ModifierFixture
{
protected:
    // Builds a walk for the fixture's node and puts it into the running tree. The client is set
    // before the walk is added, and the returned pointer keeps the modifier readable after it has
    // finished.
    std::shared_ptr<ModifierLocationPolygonicPath> walk(std::shared_ptr<const PolygonF> path, int ms,
                                                        int repeatCount = 1, const EasingStyle& easing = {})
    {
        auto m = std::make_shared<ModifierLocationPolygonicPath>(ms, repeatCount, std::move(path), easing);
        m->setClient(node);
        m_tree->atEnd(m);
        return m;
    }

    void SetUp() override
    {
        ModifierFixture::SetUp();
        node = new WalkingNode();
    }
    // The node goes before the Lua state is checked.
    void TearDown() override
    {
        node.reset();
        ModifierFixture::TearDown();
    }

    SmartPtr<WalkingNode> node;
};

// Two sides of 10 make a length of 20, so 200 ms gives 0.1 units per ms: 100 ms reaches 10, 150 ms
// reaches 15 and 200 ms reaches 20.
TEST_F(PathTest, WalksAtConstantSpeedAndWritesTheCornersItPasses)
{
    auto m = walk(polygon({{0, 0}, {10, 0}, {10, 10}}, false), 200);
    EXPECT_FLOAT_EQ(m->getOriginX(), 0.0f);
    EXPECT_DOUBLE_EQ(m->getPathLength(), 20.0);
    step(100);
    EXPECT_EQ(node->seen, (Log{"10,0"}));
    step(50);
    // At 100 ms the walk stands exactly on the corner but has not left the first segment. The next
    // update therefore writes the corner once more as passed, then goes 5 up the second side.
    EXPECT_EQ(node->seen, (Log{"10,0", "10,0", "10,5"})) << "the corner again, then along";
    step(50);
    EXPECT_EQ(node->seen.back(), "10,10");
    EXPECT_TRUE(m->isFinished());
}

// A single step over the whole duration still writes the corner at 10 before the end at 20, so the
// client is not taken straight across from (0, 0) to (10, 10).
TEST_F(PathTest, OneLongUpdatePassesTheCornerOnItsWay)
{
    walk(polygon({{0, 0}, {10, 0}, {10, 10}}, false), 200);
    step(200);
    EXPECT_EQ(node->seen, (Log{"10,0", "10,10"}));
}

// The closing side from (0, 10) to (0, 0) counts towards the length: 4 x 10 = 40. After 350 of 400
// ms the walk is at 35, which is three full sides and 5 along the closing one.
TEST_F(PathTest, ClosedPathEndsOnItsFirstPoint)
{
    auto m = walk(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), 400);
    EXPECT_DOUBLE_EQ(m->getPathLength(), 40.0);
    step(350);
    EXPECT_EQ(node->seen.back(), "0,5");
    step(50);
    EXPECT_EQ(node->seen.back(), "0,0");
}

// The doubled first point makes a segment of length 0 and leaves the whole path at 10. Halfway, at
// 5, the second point has been passed at distance 0 and is written once before the location
// itself.
TEST_F(PathTest, ZeroLengthSegmentIsPassedAsACorner)
{
    walk(polygon({{0, 0}, {0, 0}, {10, 0}}, false), 200);
    step(100);
    EXPECT_EQ(node->seen, (Log{"0,0", "5,0"}));
}

// 80 ms gives 8. 40 ms more is 120 ms in all, 20 ms into the second cycle, so 2. That 2 lies
// behind the 8 already travelled and is written only because the walk is put back to the first
// point when a cycle ends.
TEST_F(PathTest, EachCycleWalksFromTheFirstPointAgain)
{
    auto m = walk(polygon({{0, 0}, {10, 0}}, false), 100, 2);
    step(80);
    EXPECT_EQ(node->seen.back(), "8,0");
    step(40);
    EXPECT_EQ(node->seen.back(), "2,0");
    step(80);
    EXPECT_EQ(node->seen.back(), "10,0");
    EXPECT_TRUE(m->isFinished());
}

TEST_F(PathTest, PathsWithoutLengthWriteNothing)
{
    const std::shared_ptr<const PolygonF> paths[] = {
        polygon({}, false),
        polygon({}, true),
        polygon({{3, 4}}, false),
        polygon({{3, 4}, {3, 4}}, true),
        nullptr,
    };
    for (const auto& path : paths) {
        node->seen.clear();
        auto m = walk(path, 100);
        // The origin is checked only where there is no first point to take it from.
        if (!path || path->size() == 0) {
            EXPECT_FLOAT_EQ(m->getOriginX(), 0.0f);
            EXPECT_FLOAT_EQ(m->getOriginY(), 0.0f);
        }
        EXPECT_DOUBLE_EQ(m->getPathLength(), 0.0);
        // 150 ms against a duration of 100: the running updates and the finishing one are both
        // covered, and neither may write.
        steps(3, 50);
        EXPECT_TRUE(m->isFinished());
        // In the message -1 stands for the null path, which has no size to print.
        EXPECT_TRUE(node->seen.empty()) << (path ? path->size() : -1);
    }
}

// A Lua function replaces the fraction, so the walk is asked for distances far past its length,
// below 0, or for no number at all. An empty last location means that nothing may be written.
TEST_F(PathTest, OvershootingFractionsStopOnTheLastPoint)
{
    struct Case
    {
        const char* what;
        const char* calcFraction;
        bool closed;
        const char* last;
    };
    const Case cases[] = {
        {"open, 1.5", "return 1.5", false, "10,10"},  {"open, huge", "return 1e30", false, "10,10"},
        {"closed, huge", "return 1e30", true, "0,0"}, {"not a number", "return 0/0", false, ""},
        {"below 0", "return -1", false, ""},
    };
    for (const Case& c : cases) {
        node->seen.clear();
        auto m = walk(polygon({{0, 0}, {10, 0}, {10, 10}}, c.closed), 200);
        run((std::string("function calc(self, f) ") + c.calcFraction + " end").c_str());
        m->setCalcFraction(eval("calc"));
        // A quarter of the duration: only the fraction from Lua can bring the walk to its end this
        // early.
        step(50);
        if (*c.last)
            EXPECT_EQ(node->seen.back(), c.last) << c.what;
        else
            EXPECT_TRUE(node->seen.empty()) << c.what;
        // The closed path has the most to write: 10,0, then 10,10, then 0,0. A fourth entry would
        // mean that the walk had gone round again.
        EXPECT_LE(node->seen.size(), 3u) << c.what << ": at most each corner once";
        // The Lua function is dropped and the walk finished, so that it no longer competes with
        // the next case's walk for the same node. Whatever finish() writes is thrown away by the
        // clear at the top of the loop.
        m->setCalcFraction(LuaVar());
        m->finish();
    }
    // The global goes too, before TearDown has the Lua state checked.
    run("calc = nil");
}

// On a length of 10 the fractions ask for 5, 2.5, 4 and 7.5. Both 2.5 and 4 lie behind the 5
// already travelled, so only the first and the last are written. Four steps of 50 ms use up the
// four fractions and stay inside the 400 ms.
TEST_F(PathTest, FractionThatGoesDownMovesNothingUntilItIsLargerAgain)
{
    auto m = walk(polygon({{0, 0}, {10, 0}}, false), 400);
    run("fractions = { 0.5, 0.25, 0.4, 0.75 } function calc(self) return table.remove(fractions, 1) end");
    m->setCalcFraction(eval("calc"));
    steps(4, 50);
    EXPECT_EQ(node->seen, (Log{"5,0", "7.5,0"}));
    m->setCalcFraction(LuaVar());
    run("calc = nil fractions = nil");
}

TEST_F(PathTest, BackEasingNeverWalksIntoTheClosingSegment)
{
    // Style 5 overshoots above 1 before it settles.
    walk(polygon({{0, 0}, {10, 0}, {10, 10}}, false), 1000, 1, makeEasingStyle(5));
    for (int i = 0; i < 20; ++i) {
        step(50);
        // An assertion that stops the test, because back() below needs at least one entry.
        ASSERT_FALSE(node->seen.empty());
        const float x = node->getX();
        const float y = node->getY();
        // Each location must lie on one of the two sides of the open path. A point on the line
        // from the last corner back to the first, such as (9, 9), meets neither condition.
        EXPECT_TRUE((y == 0.0f && x >= 0.0f && x <= 10.0f) || (x == 10.0f && y >= 0.0f && y <= 10.0f))
            << node->seen.back();
    }
    EXPECT_EQ(node->seen.back(), "10,10");
}

} // namespace
} // namespace Ovra
