// Tests of the least queue spot and position: the target a spot leads to as its position
// changes or goes, and their Lua classes.
#include "actors/QueueSpot.h"

#include "actors/Character.h"
#include "actors/QueuePosition.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace Cuv {
namespace {

using Ovra::PointF;

// Checks spots and positions on their own, linked by hand without a queue, so a dying spot has
// nothing to sort. The links run both ways but are weak: the tests move a spot, then drop each
// side in turn to see the other one let go. The last test reads the same objects from Lua, which
// needs the classes that the setup registers.
class QueueSpotTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Character::registerLuaClass(m_state.get());
        QueueSpot::registerLuaClass(m_state.get());
        QueuePosition::registerLuaClass(m_state.get());
    }
};

TEST_F(QueueSpotTest, ASpotLeadsToThePositionItStandsOn)
{
    EXPECT_EQ(QueueSpot().getTarget().getKind(), Target::none);
    // A position made without a target holds a default one: its kind is sprite, not none, so only
    // isValid tells that it leads nowhere.
    EXPECT_EQ(QueuePosition().getTarget().getKind(), Target::sprite);
    EXPECT_FALSE(QueuePosition().getTarget().isValid());

    auto front = std::make_shared<QueuePosition>(PointF{10.0f, 20.0f}, nullptr);
    auto back = std::make_shared<QueuePosition>(PointF{10.0f, 60.0f}, nullptr);
    auto spot = std::make_shared<QueueSpot>(back, nullptr);
    // The spot's constructor sets only its own side of the link; the position has to be told
    // separately.
    back->setSpot(spot);
    EXPECT_EQ(spot->getTarget().getWorldPos(), (PointF{10.0f, 60.0f}));
    EXPECT_EQ(back->getSpot(), spot);
    EXPECT_EQ(front->getSpot(), nullptr);

    // Only the spot's side changes, so the second position still names the spot until the spot
    // dies below.
    spot->setQueuePosition(front);
    EXPECT_EQ(spot->getQueuePosition(), front);
    EXPECT_EQ(spot->getTarget().getWorldPos(), (PointF{10.0f, 20.0f}));
    // The position does not keep the spot alive, nor the spot its position.
    front.reset();
    EXPECT_EQ(spot->getQueuePosition(), nullptr);
    EXPECT_EQ(spot->getTarget().getKind(), Target::none);
    spot.reset();
    // The spot's own position was gone by then, so its destructor returned early; this position is
    // free because its weak pointer expired.
    EXPECT_EQ(back->getSpot(), nullptr);
}

TEST_F(QueueSpotTest, ScriptsSeeTheSpotsCharacter)
{
    Ovra::SmartPtr<Character> walker(new Character());
    auto position = std::make_shared<QueuePosition>(PointF{}, nullptr);
    auto spot = std::make_shared<QueueSpot>(position, walker.get());
    auto empty = std::make_shared<QueueSpot>();
    m_state->getGlobal("walker") = walker->getLuaObject();
    m_state->getGlobal("spot") = spot->getLuaObject();
    m_state->getGlobal("empty") = empty->getLuaObject();
    m_state->getGlobal("position") = position->getLuaObject();
    EXPECT_TRUE(eval("spot.inQueueCharacter == walker and empty.inQueueCharacter == nil").toBool());
    EXPECT_TRUE(eval("getmetatable(spot) == getClass('QueueSpot')").toBool());
    EXPECT_TRUE(eval("getClass('QueueSpot').__parent == getClass('LuaObject')").toBool());
    EXPECT_TRUE(eval("getClass('QueuePosition').__parent == getClass('LuaObject')").toBool());
    EXPECT_TRUE(eval("getmetatable(position) == getClass('QueuePosition')").toBool());
}

} // namespace
} // namespace Cuv
