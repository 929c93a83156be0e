// Tests of the circling move: the spiral to its end values, repetitions starting again, and
// the maker's one axis.
#include "modifiers/ModifierLocationWave.h"

#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Ovra {
namespace {

using ModifierLocationWaveTest = Testing::ModifierFixture;

constexpr float kTwoPi = 6.2831853f;

// Radius and angle run over the same 1000 ms. At 250 ms they are 25 and a quarter turn, giving
// (50, 85); at 500 ms 50 and a half turn, giving (0, 60); at the end 100 and a full turn, giving
// (150, 60).
TEST_F(ModifierLocationWaveTest, SpiralEndsAtTheEndAmplitudeAndAngle)
{
    SmartPtr<GameNode> node(new GameNode());
    auto wave =
        std::make_shared<ModifierLocationWave>(0.0f, 100.0f, 0.0f, kTwoPi, 1000, 1000, 1, PointF{50, 60});
    wave->setClient(node);
    m_tree->atEnd(wave);
    step(250);
    // A quarter turn at a quarter of the amplitude.
    EXPECT_NEAR(node->getX(), 50.0f, 1e-3f);
    EXPECT_NEAR(node->getY(), 60.0f + 25.0f, 1e-3f);
    step(250);
    EXPECT_NEAR(node->getX(), 50.0f - 50.0f, 1e-3f);
    EXPECT_NEAR(node->getY(), 60.0f, 1e-3f);
    step(500);
    EXPECT_TRUE(wave->isFinished());
    EXPECT_NEAR(node->getX(), 150.0f, 1e-3f);
    EXPECT_NEAR(node->getY(), 60.0f, 1e-3f);
}

// At 200 ms the angle is half a turn, so x is minus the radius. The radius must have stopped at
// 10; carried on at the same rate it would be 20.
TEST_F(ModifierLocationWaveTest, ShorterTimeHoldsItsEndWhileTheLongerRuns)
{
    SmartPtr<GameNode> node(new GameNode());
    // The radius is reached after 100 ms; the angle turns over 400.
    auto wave = std::make_shared<ModifierLocationWave>(0.0f, 10.0f, 0.0f, kTwoPi, 100, 400, 1, PointF{0, 0});
    EXPECT_EQ(wave->getDuration(), 400);
    wave->setClient(node);
    m_tree->atEnd(wave);
    step(200);
    EXPECT_NEAR(node->getX(), -10.0f, 1e-3f);
    EXPECT_NEAR(node->getY(), 0.0f, 1e-3f);
}

// The angle stays 0, so x is simply the radius: 15 halfway from 10 to 20. At 150 ms a wave that
// did not start again would be held at 20.
TEST_F(ModifierLocationWaveTest, EachRepetitionStartsFromTheStartValues)
{
    SmartPtr<GameNode> node(new GameNode());
    auto wave = std::make_shared<ModifierLocationWave>(10.0f, 20.0f, 0.0f, 0.0f, 100, 100, -1, PointF{0, 0});
    wave->setClient(node);
    m_tree->atEnd(wave);
    step(50);
    EXPECT_FLOAT_EQ(node->getX(), 15.0f);
    step(100);
    EXPECT_FLOAT_EQ(node->getX(), 15.0f) << "50 ms into the second cycle";
    // Twenty more whole cycles, enough to show that a count of -1 does not run out.
    steps(20, 100);
    EXPECT_FALSE(wave->isFinished()) << "a negative count repeats without end";
}

TEST_F(ModifierLocationWaveTest, MakerMovesOnlyXAroundAnOriginOnTheXAxis)
{
    SmartPtr<GameNode> node(new GameNode());
    // A y that the wave would not produce itself, so that the last check can tell an untouched y
    // from a written one.
    node->setY(7);
    auto wave = makeModifierLocationWave(node, 100.0f, 10.0f, 10.0f, 0.0f, kTwoPi / 2, 100, 100, 1);
    EXPECT_FLOAT_EQ(wave->getOriginY(), 0.0f);
    EXPECT_FALSE(wave->getApplyY());
    m_tree->atEnd(wave);
    step(100);
    // Half a turn at radius 10 around 100 ends at 100 - 10 = 90.
    EXPECT_NEAR(node->getX(), 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(node->getY(), 7.0f);
}

} // namespace
} // namespace Ovra
