// Tests of the least queue: which line holds a position, and whether a character stands in
// one of its spots.
#include "actors/Queue.h"

#include "actors/Character.h"
#include "actors/QueuePosition.h"
#include "actors/QueueSpot.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace Cuv {
namespace {

using Ovra::PointF;

class QueueTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Character::registerLuaClass(m_state.get());
        Queue::registerLuaClass(m_state.get());
    }
};

TEST_F(QueueTest, LinesAreSearchedForPositionsAndTheCharactersOfTheirSpots)
{
    Ovra::SmartPtr<Character> first(new Character());
    Ovra::SmartPtr<Character> second(new Character());
    Queue queue;
    auto front = std::make_shared<QueuePosition>(PointF{0, 0}, &queue);
    auto back = std::make_shared<QueuePosition>(PointF{0, 40}, &queue);
    auto side = std::make_shared<QueuePosition>(PointF{40, 0}, &queue);
    auto elsewhere = std::make_shared<QueuePosition>(PointF{90, 0}, nullptr);
    queue.addLine({front, back});
    queue.addLine({});
    queue.addLine({side});

    EXPECT_EQ(queue.getNumLines(), 3);
    EXPECT_EQ(queue.findLine(back.get()), 0);
    EXPECT_EQ(queue.findLine(side.get()), 2) << "an empty line is still counted";
    EXPECT_EQ(queue.findLine(elsewhere.get()), -1);
    EXPECT_EQ(queue.findLine(nullptr), -1);
    EXPECT_TRUE(queue.containsPosition(front.get()));
    EXPECT_FALSE(queue.containsPosition(elsewhere.get()));

    EXPECT_FALSE(queue.holdsCharacter(first.get())) << "every position is free";
    auto spot = std::make_shared<QueueSpot>(side, second.get());
    side->setSpot(spot);
    auto outside = std::make_shared<QueueSpot>(elsewhere, first.get());
    elsewhere->setSpot(outside);
    EXPECT_TRUE(queue.holdsCharacter(second.get()));
    EXPECT_FALSE(queue.holdsCharacter(first.get())) << "a spot on a position of no line";
    EXPECT_FALSE(queue.holdsCharacter(nullptr));
    spot.reset();
    EXPECT_FALSE(queue.holdsCharacter(second.get())) << "the position does not keep its spot";
}

} // namespace
} // namespace Cuv
