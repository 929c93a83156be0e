// Tests of the level's queries: areas, the walk queries, random points of masks and target
// conversion. The typed finders (names, the desk serving a character, collections) are tried
// with the game's classes in kitchen/LevelFinders_test.cpp.
#include "world/Level.h"

#include "core/Random.h"
#include "lua/ObjectFactory.h"
#include "resources/Mask.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "testing/TaskTesting.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// Runs the level's queries on a TestLevel, from C++ and through script calls. SetUp gives it only
// a game layer; a test that needs areas or a walking grid adds them with makeAreas or addGrid, so
// the answers without a grid can be tried as well. makeAreas also installs a factory in the scene
// host, which outlives the single test, and TearDown has to take it out again.
class LevelQueriesTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, because the class registration below needs its Lua state.
        ClassBridgeFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
    }
    void TearDown() override
    {
        Level::unloadCurrentLevel();
        // The stored function captures this fixture, so it is cleared before the factory it hands
        // out is destroyed.
        Ovra::sceneHost().objectFactory = nullptr;
        m_factory.reset();
        level = nullptr;
        tasks = nullptr;
        layer = nullptr;
        ClassBridgeFixture::TearDown();
    }

    template <typename T> T* add(Ovra::GameNode* parent, T* child, const char* name)
    {
        // The name is set so that scripts can refer to the child by text. The pointer comes back
        // with its own type, so the caller can go on to place the sprite.
        child->setName(name);
        Ovra::GameNode::linkAsLastChild(child, parent);
        return child;
    }

    // A level with a 10 x 10 grid of 10-pixel cells, all open.
    void addGrid()
    {
        tasks = SmartPtr<Testing::FakeTaskSystem>(new Testing::FakeTaskSystem());
        level->setTaskSystem(tasks);
        // The grid covers 0 up to 100 pixels each way, so a point such as (95, 95) lies in the
        // last cell, column 9 and row 9.
        level->setGrid(SmartPtr<Grid>(new Grid(10, 10, 10, 10)));
    }
    void makeAreas(const char* descriptions)
    {
        m_factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        // Registered under the same text that the descriptions give as their class.
        m_factory->registerFactory("Area", std::make_shared<Area::_Factory>());
        // Must be in place before createAreas is called below.
        Ovra::sceneHost().objectFactory = [this] { return m_factory.get(); };
        level->createAreas(eval(descriptions));
    }

    std::unique_ptr<Ovra::ObjectFactory> m_factory;
    SmartPtr<Testing::TestLevel> level;
    SmartPtr<Testing::FakeTaskSystem> tasks;
    SmartPtr<SpriteExt> layer;
};

TEST_F(LevelQueriesTest, AreasAreFoundByIdNameAndPlaceInTheMap)
{
    // Two areas share the name 'hall' on purpose, to show which one a search by name picks.
    makeAreas(
        "{ { class = 'Area', areaId = 1, name = 'hall' }, { class = 'Area', areaId = 2, name = 'yard' },"
        "  { class = 'Area', areaId = 3, name = 'hall' } }");
    ASSERT_EQ(level->getAreaCount(), 3);
    std::vector<Area*> byIndex;
    for (int index = 0; index < level->getAreaCount(); ++index)
        byIndex.push_back(level->getAreaByIndex(index));
    // Each id has to turn up exactly once among the indexes; the test does not demand a particular
    // order of the map.
    for (int id : {1, 2, 3})
        EXPECT_EQ(std::count(byIndex.begin(), byIndex.end(), level->getArea(id)), 1) << "area " << id;
    EXPECT_EQ(level->getAreaByIndex(3), nullptr) << "the count is past the end";
    EXPECT_EQ(level->getAreaByIndex(-1), nullptr);

    Area* hall = level->getAreaByName("hall");
    ASSERT_NE(hall, nullptr);
    // The expected area is worked out from the index order, so the check holds whichever 'hall'
    // the map puts first.
    EXPECT_EQ(hall,
              *std::find_if(byIndex.begin(), byIndex.end(), [](Area* a) { return a->getName() == "hall"; }))
        << "the first of two of that name in the map's order";
    EXPECT_EQ(level->getAreaByName("yard"), level->getArea(2));
    // Names are compared exactly, upper and lower case included.
    EXPECT_EQ(level->getAreaByName("Yard"), nullptr);
    EXPECT_EQ(level->getArea(4), nullptr);
}

TEST_F(LevelQueriesTest, WalkingIsAskedOfTheGridFromTheValidPosition)
{
    const Target far = Target::atPoint({95, 95});
    EXPECT_TRUE(level->canWalkTo(far)) << "without a valid position nothing is searched (there is no grid)";
    EXPECT_FALSE(level->canWalkFromTo(Target::atPoint({5, 5}), far)) << "no grid, no route";

    addGrid();
    EXPECT_TRUE(level->canWalkFromTo(Target::atPoint({5, 5}), far));
    EXPECT_FALSE(level->canWalkFromTo(Target::atPoint({5, 5}), Target::atPoint({6, 6}))) << "the same cell";
    EXPECT_TRUE(level->canWalkFromTo(Target(), far)) << "the start is its world position, (0, 0) here";
    // The goal is rounded before its cell is taken: 9.5 rounds to 10, the next cell.
    EXPECT_TRUE(level->canWalkFromTo(Target::atPoint({5, 5}), Target::atPoint({9.5f, 5})));
    // 9.5 stays in the first cell, where the goal (5, 5) lies too, so this is again a walk within
    // one cell and is refused.
    EXPECT_FALSE(level->canWalkFromTo(Target::atPoint({9.5f, 5}), Target::atPoint({5, 5})))
        << "the start is not rounded";

    run("level.validPosition = { x = 95, y = 95 }");
    // The start now lies in the same last cell as the target, so the answer turns to false, while
    // (5, 5) is a real walk away.
    EXPECT_FALSE(level->canWalkTo(far));
    EXPECT_TRUE(level->canWalkTo(Target::atPoint({5, 5})));
    EXPECT_TRUE(
        eval("level:canWalkTo({ x = 5, y = 5 }) and not level:canWalkTo({ x = 90, y = 90 })").toBool());
    // The start is given here, so validPosition, still at (95, 95), plays no part.
    EXPECT_TRUE(eval("level:canWalkFromTo({ x = 5, y = 5 }, { x = 90, y = 90 })").toBool());
    // A false entry counts like a missing one: the search is skipped and the same target that was
    // refused above is accepted.
    run("level.validPosition = false");
    EXPECT_TRUE(level->canWalkTo(far));
}

TEST_F(LevelQueriesTest, APointInAMaskIsDrawnAtMost1000Times)
{
    using Ovra::Random;
    struct Case
    {
        const char* what;
        int width;
        int height;
        uint8_t fill;
        // Counts calls of getInt, two for each point tried: 1000 failed tries make 2000, a hit on
        // the first try makes 2, and an empty mask makes none.
        int draws;
        bool found;
    };
    const Case cases[] = {
        {"no set bit", 4, 3, 0x00, 2000, false},
        {"every bit set", 4, 3, 0xFF, 2, true},
        {"no width", 0, 5, 0xFF, 0, false},
        {"no height", 5, 0, 0xFF, 0, false},
    };
    for (const Case& c : cases) {
        const Ovra::Mask mask(c.width, c.height, std::vector<uint8_t>(c.width * c.height, c.fill));
        // Both generators start from the same seed. One goes to the query and the other is stepped
        // by hand, so equal states afterwards show that the query drew exactly the expected count.
        Random random(1234, 5);
        Random expected(1234, 5);
        int x = -1;
        int y = -1;
        // Each round draws one point, hence the step of two. After the loop x and y hold the last
        // point drawn, which is the expected result when the first try hits.
        for (int draw = 0; draw < c.draws; draw += 2) {
            x = expected.getInt(0, c.width);
            y = expected.getInt(0, c.height);
        }
        PointF point{-1, -1};
        EXPECT_EQ(Level::findPointInMask(mask, random, point), c.found) << c.what;
        EXPECT_EQ(random.state(), expected.state()) << c.what << ": the draws are counted by the generator";
        if (c.found) {
            EXPECT_EQ(point, (PointF{float(x), float(y)})) << c.what << ": the first draw, x before y";
        }
    }
    // A name without a mask gives nil to the script rather than an error.
    EXPECT_TRUE(eval("level:getPointInMask('no such mask') == nil").toBool());
}

TEST_F(LevelQueriesTest, TargetToWorldPosConvertsTheFirstValueOfTheCall)
{
    EXPECT_TRUE(eval("getClass('Level').targetToWorldPos({ x = 3, y = 4 }).y == 4").toBool());
    // A point may also be given by position, x at 1 and y at 2.
    EXPECT_TRUE(eval("level.targetToWorldPos({ 7, 8 }).x == 7").toBool());
    // With ':' the level itself is converted, and a level is no place: (0, 0).
    EXPECT_TRUE(eval("level:targetToWorldPos({ x = 3, y = 4 }).x == 0").toBool());
    // Hung under the game layer so that the text 'box' below has a sprite to name.
    SpriteExt* box = add(layer.get(), new SpriteExt(), "box");
    box->setLocation(30, 40);
    EXPECT_TRUE(eval("level.targetToWorldPos('box').y == 40").toBool());
}

} // namespace
} // namespace Cuv
