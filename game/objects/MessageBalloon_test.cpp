// Tests of the message balloons an object places: any MessageBalloon among the values of its
// "messageDialogs" stands at the object's top centre, whatever layer made it, and other values
// are passed over.
#include "objects/MessageBalloon.h"

#include "objects/Object.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace Cuv {
namespace {

using Ovra::PointF;
using Ovra::SmartPtr;

// A balloon that only notes where it is put.
class RecordingBalloon : public SpriteExt, public MessageBalloon
{
public:
    struct Placed
    {
        PointF offset;
        PointF screen;
    };
    void setPosition(const PointF& offset, const PointF& screenPoint) override
    {
        placed.push_back({offset, screenPoint});
    }
    std::vector<Placed> placed;
};

class MessageBalloonTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        object = SmartPtr<Object>(new Object());
        object->setXYZ(100.0f, 200.0f, 0.0f);
        m_state->getGlobal("o") = object->getLuaObject();
        for (const char* name : {"b", "c"}) {
            balloons.push_back(SmartPtr<RecordingBalloon>(new RecordingBalloon()));
            m_state->getGlobal(name) = balloons.back()->getLuaObject();
        }
        plain = SmartPtr<SpriteExt>(new SpriteExt());
        m_state->getGlobal("plain") = plain->getLuaObject();
    }
    void TearDown() override
    {
        run("o = nil; b = nil; c = nil; plain = nil");
        object = nullptr;
        balloons.clear();
        plain = nullptr;
        ClassBridgeFixture::TearDown();
    }
    // The balloon was placed since it had been placed `before` times, last where the object
    // puts its balloons now: 6 units below its top, centred (no image: no width), from its
    // point on the screen.
    void expectPlacedAtTheTop(const RecordingBalloon& balloon, size_t before, const char* what) const
    {
        ASSERT_GT(balloon.placed.size(), before) << what;
        const PointF offset{-object->getAnchor().x, 6.0f - object->getAnchor().y};
        EXPECT_EQ(balloon.placed.back().offset, offset) << what;
        EXPECT_EQ(balloon.placed.back().screen, object->getScreenLocation()) << what;
    }

    SmartPtr<Object> object;
    std::vector<SmartPtr<RecordingBalloon>> balloons;
    SmartPtr<SpriteExt> plain;
};

TEST_F(MessageBalloonTest, EveryBalloonAmongTheValuesStandsAtTheTopAndFollowsTheObject)
{
    run("o.messageDialogs = { 'text', b, 7, plain, talk = c } o:calcMessagePosition()");
    expectPlacedAtTheTop(*balloons[0], 0, "listed");
    expectPlacedAtTheTop(*balloons[1], 0, "keyed");

    // Moving the object places its children, and the balloons with them.
    const size_t listed = balloons[0]->placed.size();
    const size_t keyed = balloons[1]->placed.size();
    object->setXYZ(150.0f, 260.0f, 0.0f);
    expectPlacedAtTheTop(*balloons[0], listed, "moved");
    expectPlacedAtTheTop(*balloons[1], keyed, "moved");

    // A field that is no table places nothing.
    run("o.messageDialogs = 'b'");
    const size_t moved = balloons[0]->placed.size();
    object->setXYZ(170.0f, 260.0f, 0.0f);
    run("o:calcMessagePosition()");
    EXPECT_EQ(balloons[0]->placed.size(), moved);
    EXPECT_EQ(balloons[1]->placed.size(), balloons[0]->placed.size());
}

} // namespace
} // namespace Cuv
