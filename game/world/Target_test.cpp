// Tests of targets on the level core's side alone: a sprite that is worked at and a thing
// that stands for a target are told apart by what they answer (SpriteExt::isWorkedAt,
// TargetStandIn), not by their classes. The real objects and queue spots, and that such a
// sprite or stand-in is no object or queue spot, are tried in actors/Targets_test.cpp.
#include "world/Target.h"

#include "core/Interface.h"
#include "lua/LuaObject.h"
#include "sprites/SpriteExt.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LevelTesting.h"
#include "world/Grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// Worked at a point of its own, as an object is.
class WorkedAtSprite : public SpriteExt
{
public:
    PointF work;
    bool isWorkedAt() const override { return true; }
    void getWorkTargetInto(Target& out) const override { out = Target::atPoint(work); }
};

// Stands for a point, followed or copied, as a queue spot or a queue position does.
class PointStandIn : public Ovra::BaseObject, public Ovra::LuaObject, public TargetStandIn
{
public:
    PointStandIn(const PointF& at, bool followed) : at(at), followed(followed) { setLuaClass("LuaObject"); }
    Target standInTarget() const override { return Target::atPoint(at); }
    bool isFollowed() const override { return followed; }
    PointF at;
    bool followed;
};

class TargetStandInTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        SpriteExt::registerLuaClass(m_state.get());
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        layer = SmartPtr<SpriteExt>(new SpriteExt());
        level->setGameLayer(layer);
        // 10 x 8 cells of 32 pixels.
        level->setGrid(SmartPtr<Grid>(new Grid(10, 8, 32, 32)));
        currentLevel = level;
        stove = SmartPtr<WorkedAtSprite>(new WorkedAtSprite());
        stove->setName("stove");
        stove->setLocation(70.0f, 80.0f);
        stove->work = {75.0f, 90.0f};
        layer->adoptChild(stove.get());
        m_state->getGlobal("stove") = stove->getLuaObject();
    }
    void TearDown() override
    {
        currentLevel = nullptr;
        stove = nullptr;
        layer = nullptr;
        level = nullptr;
        ClassBridgeFixture::TearDown();
    }
    // What the target hands to scripts, as the global "v".
    void pushAsV(const Target& target)
    {
        Ovra::pushWrapper(m_state.get(), std::function<Target()>([target]() { return target; }));
        m_state->getGlobal("answer").popAssign();
        run("v = answer()");
    }

    SmartPtr<Testing::TestLevel> level;
    SmartPtr<SpriteExt> layer;
    SmartPtr<WorkedAtSprite> stove;
};

TEST_F(TargetStandInTest, ASpriteWorkedAtIsAnObjectTargetAimedAtItsWorkPlace)
{
    for (const char* value : {"stove", "'stove'"}) {
        const Target target = Target::fromLua(eval(value));
        EXPECT_EQ(target.getKind(), Target::object) << value;
        EXPECT_TRUE(target.isValid()) << value;
        EXPECT_EQ(target.getSprite(), stove.get()) << value;
        EXPECT_EQ(target.getWorldPos(), (PointF{75.0f, 90.0f})) << value;
        EXPECT_EQ(target.getGridNode(), level->getGrid()->getNode(2, 2)) << value;
    }
    EXPECT_EQ(Target::ofSprite(stove.get()).getKind(), Target::object);
    SmartPtr<SpriteExt> plain(new SpriteExt(30.0f, 40.0f));
    EXPECT_EQ(Target::ofSprite(plain.get()).getKind(), Target::sprite);
    pushAsV(Target::ofSprite(stove.get()));
    EXPECT_TRUE(eval("v == stove").toBool());
}

TEST_F(TargetStandInTest, AFollowedStandInIsAskedEachTimeAndAnotherIsCopied)
{
    auto followed = std::make_shared<PointStandIn>(PointF{5.0f, 6.0f}, true);
    auto copied = std::make_shared<PointStandIn>(PointF{40.0f, 50.0f}, false);
    m_state->getGlobal("followed") = followed->getLuaObject();
    m_state->getGlobal("copied") = copied->getLuaObject();

    const Target spot = Target::fromLua(eval("followed"));
    EXPECT_EQ(spot.getKind(), Target::queueSpot);
    EXPECT_TRUE(spot.isValid());
    EXPECT_EQ(spot.getWorldPos(), (PointF{5.0f, 6.0f}));
    followed->at = {70.0f, 100.0f};
    EXPECT_EQ(spot.getWorldPos(), (PointF{70.0f, 100.0f}));
    EXPECT_EQ(spot.getGridNode(), level->getGrid()->getNode(2, 3));
    pushAsV(spot);
    EXPECT_TRUE(eval("v.x == 70 and v.y == 100").toBool());

    const Target position = Target::fromLua(eval("copied"));
    EXPECT_EQ(position.getKind(), Target::point);
    copied->at = {1.0f, 2.0f};
    EXPECT_EQ(position.getWorldPos(), (PointF{40.0f, 50.0f}));
}

} // namespace
} // namespace Cuv
