// Tests of targets: what each kind of Lua value converts to, validity and world positions.
#include "level/world/Target.h"

#include "level/LevelTesting.h"
#include "objects/Object.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Checks how Lua values become targets and how targets go back to Lua. The fixture builds a level
// with a game layer and, under it, a sprite named counter that is also a Lua global, so scripts
// can reach it by table and by name. The tests evaluate Lua expressions, convert them and compare
// kind, validity and position; the last one sends targets the other way.
class TargetTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the class registration below needs its m_state.
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
        // Names are looked up in the current level, so without this line 'counter' would convert
        // to none.
        currentLevel = level;
        counter = SmartPtr<SpriteExt>(new SpriteExt(30.0f, 40.0f));
        counter->setName("counter");
        // Position (30, 40) with z 10 gives world y 30, that is 40 - 10, which the conversion
        // cases expect.
        counter->setZ(10.0f);
        layer->adoptChild(counter.get());
        m_state->getGlobal("counter") = counter->getLuaObject();
    }
    void TearDown() override
    {
        // The current level is unset before the level is released, and the test's own handles go
        // before the base fixture is torn down.
        currentLevel = nullptr;
        counter = nullptr;
        layer = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
    SmartPtr<SpriteExt> counter;
};

TEST_F(TargetTest, LuaValuesConvertByWhatTheyCarry)
{
    // A plain sprite is no target class: the conversion leaves the target as it started.
    SmartPtr<Ovra::Sprite> plain(new Ovra::Sprite());
    m_state->getGlobal("plain") = plain->getLuaObject();
    struct Case
    {
        const char* value;
        Target::eTargetKind kind;
        bool valid;
        float x;
        float y;
    };
    // A text x falls back to the first array entry, so the fourth table gives (4, 5), while a
    // coordinate with no value at all is 0. An unknown name sets the kind to none, but the
    // unsuitable sprite leaves the starting kind, which is sprite.
    const Case cases[] = {
        {"{ x = 12.5, y = 7 }", Target::point, true, 12.5f, 7.0f},
        {"{ 12.5, 7 }", Target::point, true, 12.5f, 7.0f},
        {"{ y = 3 }", Target::point, true, 0.0f, 3.0f},
        {"{ x = 'left', 4, 5 }", Target::point, true, 4.0f, 5.0f},
        // A sprite stands for its own position: the picture's, z included.
        {"counter", Target::sprite, true, 30.0f, 30.0f},
        {"'counter'", Target::sprite, true, 30.0f, 30.0f},
        {"'nobody'", Target::none, false, 0.0f, 0.0f},
        {"plain", Target::sprite, false, 0.0f, 0.0f},
        {"5", Target::none, false, 0.0f, 0.0f},
        {"nil", Target::none, false, 0.0f, 0.0f},
        {"true", Target::none, false, 0.0f, 0.0f},
        {"print", Target::none, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const Target target = Target::fromLua(eval(c.value));
        EXPECT_EQ(target.getKind(), c.kind) << c.value;
        EXPECT_EQ(target.isValid(), c.valid) << c.value;
        EXPECT_EQ(target.getWorldPos(), (Ovra::PointF{c.x, c.y})) << c.value;
    }
    EXPECT_EQ(Target::fromLua(eval("counter")).getSprite(), counter.get());

    // A native object of another class leaves a target as it was.
    Target kept = Target::atPoint({1.0f, 2.0f});
    // The form with two arguments writes into an existing target, which shows that nothing was
    // overwritten.
    Target::fromLua(eval("plain"), kept);
    EXPECT_EQ(kept.getKind(), Target::point);
    EXPECT_EQ(kept.getWorldPos(), (Ovra::PointF{1.0f, 2.0f}));
}

TEST_F(TargetTest, NamesNeedALevelAndAreFoundBelowItsGameLayer)
{
    SmartPtr<SpriteExt> shelf(new SpriteExt(5.0f, 6.0f));
    shelf->setName("shelf");
    // The shelf is a grandchild of the game layer, so finding it shows that the search goes deeper
    // than direct children.
    counter->adoptChild(shelf.get());
    EXPECT_EQ(Target::fromLua(eval("'shelf'")).getSprite(), shelf.get());
    shelf->setObsolete(true);
    EXPECT_EQ(Target::fromLua(eval("'shelf'")).getKind(), Target::none);
    currentLevel = nullptr;
    EXPECT_EQ(Target::fromLua(eval("'counter'")).getKind(), Target::none);
}

TEST_F(TargetTest, DestroyedSpritesTableIsAPlainTable)
{
    {
        SmartPtr<SpriteExt> gone(new SpriteExt(8.0f, 9.0f));
        // The table stays reachable as a global after the sprite's handle ends with the scope. It
        // then converts like a table without coordinates, to (0, 0) instead of (8, 9).
        m_state->getGlobal("gone") = gone->getLuaObject();
    }
    const Target target = Target::fromLua(eval("gone"));
    EXPECT_EQ(target.getKind(), Target::point);
    EXPECT_EQ(target.getWorldPos(), (Ovra::PointF{0.0f, 0.0f}));
}

TEST_F(TargetTest, ObjectsAreTargetsOfTheirOwnKind)
{
    SmartPtr<Object> stove(new Object());
    stove->setName("stove");
    stove->setLocation(70.0f, 80.0f);
    layer->adoptChild(stove.get());
    m_state->getGlobal("stove") = stove->getLuaObject();
    for (const char* value : {"stove", "'stove'"}) {
        const Target target = Target::fromLua(eval(value));
        EXPECT_EQ(target.getKind(), Target::object) << value;
        EXPECT_TRUE(target.isValid()) << value;
        EXPECT_EQ(target.getObject(), stove.get()) << value;
        EXPECT_EQ(target.getSprite(), stove.get()) << value;
        EXPECT_EQ(target.getWorldPos(), (Ovra::PointF{70.0f, 80.0f})) << value;
    }
    EXPECT_EQ(Target::ofSprite(counter.get()).getObject(), nullptr);
    EXPECT_EQ(Target::ofObject(nullptr).isValid(), false);
}

TEST_F(TargetTest, ScriptsSeeTheThingsTableOrAPoint)
{
    SmartPtr<Object> stove(new Object());
    m_state->getGlobal("stove") = stove->getLuaObject();
    struct Case
    {
        Target target;
        const char* expected;
    };
    const Case cases[] = {
        {Target::ofObject(stove.get()), "v == stove"},
        {Target::ofSprite(counter.get()), "v == counter"},
        {Target::ofSprite(nullptr), "v == nil"},
        {Target::nowhere(), "v == nil"},
        {Target::atPoint({3.5f, -2.0f}),
         "type(v) == 'table' and v.x == 3.5 and v.y == -2 and getmetatable(v) == nil"},
    };
    for (const Case& c : cases) {
        // The wrapper is left on the Lua stack for popAssign to store, so these two lines belong
        // together. Capturing c by reference works because cases outlives the calls.
        Ovra::pushWrapper(m_state.get(), std::function<Target()>([&c]() { return c.target; }));
        m_state->getGlobal("answer").popAssign();
        run("v = answer()");
        EXPECT_TRUE(eval(c.expected).toBool()) << c.expected;
    }
}

} // namespace
} // namespace Cuv
